// How the names of one folder are reached from drive paths: exact first, then
// blind to the case of A-Z, and twins that differ only in case under aliases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_case_blind_names.h"

namespace parlivo {
namespace {

using Names = std::vector<std::string>;

// What a listing of the names shows, in listing order.
Names Shown(const CaseBlindNames& names) {
  Names shown;
  for (std::size_t i = 0; i < names.Size(); ++i) shown.emplace_back(names.ShownName(i));
  return shown;
}

// The host name that a drive path's name reaches, or "" for none.
std::string Reached(const CaseBlindNames& names, std::string_view name) {
  const auto found = names.Find(name);
  return found ? std::string(names.HostName(*found)) : "";
}

TEST(CaseBlindNames, FindsTheExactNameFirstThenTheFirstInListingOrder) {
  const CaseBlindNames names(Names{"LETTERS", "Old.TXT", "Sub", "old.txt", "z\xc3\xa9"});
  const struct {
    const char* asked;
    const char* reached;
  } cases[] = {
      {"old.txt", "old.txt"}, {"Old.TXT", "Old.TXT"},
      {"OLD.TXT", "Old.TXT"}, {"letters", "LETTERS"},
      {"SUB", "Sub"},         {"Z\xc3\xa9", "z\xc3\xa9"},
      {"z\xc3\x89", ""},  // bytes above 127 keep their case
      {"old.tx", ""},         {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Reached(names, c.asked), c.reached) << c.asked;
}

// Of each group of twins, the one that the lower-cased name reaches keeps its
// name; the others are shown as the lower-cased name with ~2, ~3 ... before
// the extension, and each alias leads back to its own twin.
TEST(CaseBlindNames, TwinsAreShownUnderAliasesThatLeadBackToThem) {
  const struct {
    const char* what;
    Names names;  // in byte order
    Names shown;
  } cases[] = {
      {"a lower-case twin keeps its name", {"NOTES", "Notes", "notes"}, {"notes~2", "notes~3", "notes"}},
      {"else the first in listing order", {"NOTES", "Notes"}, {"NOTES", "notes~2"}},
      {"the extension stays last", {"Cat.TXT", "cat.txt"}, {"cat~2.txt", "cat.txt"}},
      {"a leading dot is no extension", {".Profile", ".profile"}, {".profile~2", ".profile"}},
      {"an alias that a name has in any case is passed over",
       {"NOTES~2", "Notes", "notes"},
       {"NOTES~2", "notes~3", "notes"}},
      {"groups are numbered apart", {"A.doc", "B", "a.doc", "b"}, {"a~2.doc", "b~2", "a.doc", "b"}},
      {"no twins, no aliases", {"Letters", "Notes", "old.txt"}, {"Letters", "Notes", "old.txt"}},
  };
  for (const auto& c : cases) {
    const CaseBlindNames names(c.names);
    EXPECT_EQ(Shown(names), c.shown) << c.what;
    for (std::size_t i = 0; i < names.Size(); ++i) {
      EXPECT_EQ(Reached(names, names.ShownName(i)), c.names[i]) << c.what << ": " << c.shown[i];
      std::string upper(names.ShownName(i));
      for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      if (names.ShownName(i) != names.HostName(i)) {
        EXPECT_EQ(Reached(names, upper), c.names[i]) << c.what;
      }
    }
  }
}

TEST(CaseBlindNames, TheSameNamesGiveTheSameAliases) {
  const Names folder = {"DOCS", "Docs", "dOCS", "docs.txt"};
  EXPECT_EQ(Shown(CaseBlindNames(folder)), Shown(CaseBlindNames(folder)));
  EXPECT_EQ(Shown(CaseBlindNames(folder)), (Names{"DOCS", "docs~2", "docs~3", "docs.txt"}));
}

// Case is folded eight bytes at a time: every byte is checked against the one-byte rule.
TEST(CaseBlindNames, FoldsOnlyTheLettersAToZ) {
  for (int b = 1; b < 256; ++b) {
    if (b == '/' || b == '\\') continue;
    const char c = static_cast<char>(b);
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::string name = std::string("abcdefgh") + c + "ij";  // the byte in the second word
    const CaseBlindNames names(Names{name});
    std::string asked = name;
    asked[8] = lower;
    EXPECT_TRUE(names.Find(asked).has_value()) << b;
    if (lower == c) {
      for (int other = 1; other < 256; ++other) {
        if (other == b) continue;
        asked[8] = static_cast<char>(other);
        const char otherLower =
            (other >= 'A' && other <= 'Z') ? static_cast<char>(other - 'A' + 'a') : static_cast<char>(other);
        EXPECT_EQ(names.Find(asked).has_value(), otherLower == lower) << b << " " << other;
      }
    }
  }
}

TEST(CaseBlindNames, ALargeFolderIsFoundByEveryName) {
  Names many;
  for (int i = 0; i < 5000; ++i) many.push_back("IMG_" + std::to_string(10000 + i) + ".JPG");
  const CaseBlindNames names(many);
  for (int i = 0; i < 5000; i += 7) {
    EXPECT_EQ(Reached(names, "img_" + std::to_string(10000 + i) + ".jpg"), many[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(Reached(names, "img_99999.jpg"), "");
}

}  // namespace
}  // namespace parlivo

// How the names of one host folder are reached from drive paths, which are
// blind to the case of A-Z: the exact name first, else the first name in
// listing order that differs only in case. Host folders may hold names that
// differ only in case (Notes and notes); of such twins the one that a
// lower-cased name reaches keeps its name, and every other one is shown under
// an alias in the DOS manner (notes~2) that no name of the folder has in any
// case and that leads back to it. Aliases depend on the folder's names alone,
// so an unchanged folder gives the same aliases on every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlivo {

class CaseBlindNames {
 public:
  CaseBlindNames() = default;
  // `names` in listing order (byte order), each once.
  explicit CaseBlindNames(const std::vector<std::string>& names);
  // Where the name of entry i lies in `text`: places[i] is its start and length.
  struct Place {
    std::uint32_t start = 0, length = 0;
  };
  CaseBlindNames(std::string text, std::vector<Place> places);

  std::size_t Size() const { return places_.size(); }
  // The bytes of all names together.
  std::size_t TextSize() const { return text_.size(); }
  // The host name of entry `i`.
  std::string_view HostName(std::size_t i) const {
    return std::string_view(text_).substr(places_[i].start, places_[i].length);
  }
  // The name a listing shows for entry `i`: its alias, or its host name.
  std::string_view ShownName(std::size_t i) const;
  // The entry that a drive path's name reaches: exact, then case-blind, then an alias.
  std::optional<std::size_t> Find(std::string_view name) const;
  // The same, trying entry `likely` and the few after it first: a walk asks
  // for the entries of a folder one after another, and the table of a large
  // folder lies all over memory.
  std::optional<std::size_t> Find(std::string_view name, std::size_t likely) const;

 private:
  std::optional<std::size_t> FindExact(std::string_view name) const;
  std::optional<std::size_t> FindFolded(std::string_view name) const;
  void NameTwins();

  void IndexFolded();

  std::string text_;
  std::vector<Place> places_;
  // Open addressing over the names by their folded form: entry + 1, 0 for an
  // empty slot; only the first name of each folded form in listing order.
  std::vector<std::uint32_t> slots_;
  // (alias, entry), sorted by alias; empty in a folder without twins.
  std::vector<std::pair<std::string, std::uint32_t>> aliases_;
  std::vector<std::int32_t> aliasOf_;  // entry -> place in aliases_, or -1; empty without twins
};

}  // namespace parlivo

/*
 * Writes a folder tree of made-up prose, bitmaps and random binary files to disk and counts what
 * it wrote. GenerateDriveTree has MakeFolders build the list of folders, writes three fixed files
 * into the root, then draws each file's contents, picks a folder and takes a name from FreshName.
 * Each Folder remembers the names used in it, which keeps them unique and later tells how large
 * the folder grew. One Draws runs through all of this, so adding, removing or moving a draw
 * changes whatever is made after it. A failed write ends the run with an exception.
 */
#include "bench/drive_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace parlivo::bench {
namespace {

// Common English words of letters, notes and reports.
constexpr std::string_view kWords[] = {
    "the",      "of",        "and",      "to",       "in",      "is",        "you",       "that",
    "it",       "he",        "was",      "for",      "on",      "are",       "as",        "with",
    "his",      "they",      "at",       "be",       "this",    "have",      "from",      "or",
    "one",      "had",       "by",       "word",     "but",     "not",       "what",      "all",
    "were",     "we",        "when",     "your",     "can",     "said",      "there",     "use",
    "an",       "each",      "which",    "she",      "do",      "how",       "their",     "if",
    "will",     "up",        "other",    "about",    "out",     "many",      "then",      "them",
    "these",    "so",        "some",     "her",      "would",   "make",      "like",      "him",
    "into",     "time",      "has",      "look",     "two",     "more",      "write",     "go",
    "see",      "number",    "no",       "way",      "could",   "people",    "my",        "than",
    "first",    "water",     "been",     "call",     "who",     "oil",       "its",       "now",
    "find",     "long",      "down",     "day",      "did",     "get",       "come",      "made",
    "may",      "part",      "over",     "new",      "sound",   "take",      "only",      "little",
    "work",     "know",      "place",    "year",     "live",    "me",        "back",      "give",
    "most",     "very",      "after",    "thing",    "our",     "just",      "name",      "good",
    "sentence", "man",       "think",    "say",      "great",   "where",     "help",      "through",
    "much",     "before",    "line",     "right",    "too",     "mean",      "old",       "any",
    "same",     "tell",      "boy",      "follow",   "came",    "want",      "show",      "also",
    "around",   "form",      "three",    "small",    "set",     "put",       "end",       "does",
    "another",  "well",      "large",    "must",     "big",     "even",      "such",      "because",
    "turn",     "here",      "why",      "ask",      "went",    "men",       "read",      "need",
    "land",     "different", "home",     "us",       "move",    "try",       "kind",      "hand",
    "picture",  "again",     "change",   "off",      "play",    "spell",     "air",       "away",
    "animal",   "house",     "point",    "page",     "letter",  "mother",    "answer",    "found",
    "study",    "still",     "learn",    "should",   "america", "world",     "high",      "every",
    "near",     "add",       "food",     "between",  "own",     "below",     "country",   "plant",
    "last",     "school",    "father",   "keep",     "tree",    "never",     "start",     "city",
    "earth",    "eye",       "light",    "thought",  "head",    "under",     "story",     "saw",
    "left",     "few",       "while",    "along",    "might",   "close",     "something", "seem",
    "next",     "hard",      "open",     "example",  "begin",   "life",      "always",    "those",
    "both",     "paper",     "together", "got",      "group",   "often",     "run",       "important",
    "until",    "children",  "side",     "feet",     "car",     "mile",      "night",     "walk",
    "white",    "sea",       "began",    "grow",     "took",    "river",     "four",      "carry",
    "state",    "once",      "book",     "hear",     "stop",    "without",   "second",    "later",
    "miss",     "idea",      "enough",   "eat",      "face",    "watch",     "far",       "indian",
    "really",   "almost",    "let",      "above",    "girl",    "sometimes", "mountain",  "cut",
    "young",    "talk",      "soon",     "list",     "song",    "being",     "leave",     "family",
    "meeting",  "garden",    "holiday",  "invoice",  "recipe",  "kitchen",   "computer",  "printer",
    "drive",    "weekend",   "morning",  "evening",  "friday",  "monday",    "january",   "october",
    "cat",      "cats",      "dog",      "dogs",     "budget",  "minutes",   "agenda",    "report",
    "project",  "travel",    "weather",  "birthday", "dinner",  "office"};
// Below takes a draw modulo this count, so one word more or fewer changes what a seed produces.
constexpr std::size_t kWordCount = std::size(kWords);

constexpr std::string_view kFolderNames[] = {"letters", "notes",  "work",   "misc",    "projects", "recipes",
                                             "travel",  "school", "old",    "backup",  "reports",  "family",
                                             "music",   "games",  "docs",   "archive", "private",  "club",
                                             "taxes",   "house",  "garden", "photos",  "essays",   "minutes",
                                             "drafts",  "mail",   "news",   "stories", "poems",    "manuals"};

// None of these is txt, doc or bmp, so such files count neither as texts nor as pictures; the
// benchmark compares the number of text files opened with the count kept here.
constexpr std::string_view kOtherExtensions[] = {"dat", "exe", "dll", "ini", "jpg",
                                                 "zip", "wav", "com", "sys"};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// The root's first entry in name order: a file, since the walk passes over
// the first entry of the root's listing unexamined.
constexpr const char* kFirstRootEntry = "AUTOEXEC.BAT";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// A folder already on disk. Its names cover files and subfolders alike, so their number is the
// folder's entry count.
struct Folder {
  std::string hostPath;
  int level = 0;                // 0 is the root
  std::set<std::string> names;  // lower-cased
};

// A name of at most eight characters and an extension, not yet used in the
// folder in any case (the drive is blind to the case of A-Z); in the root,
// none sorts before the first entry (which the walk passes over).
std::string FreshName(Draws& draws, Folder& folder, std::string_view stem, std::string_view extension) {
  // Attempt 0 tries the plain stem; later ones append 2, 3 and so on, cutting the stem to keep
  // within eight characters: "sentence" becomes "sentenc2", and at 10 "senten10".
  for (int attempt = 0;; ++attempt) {
    std::string base(stem.substr(0, 8));
    if (attempt > 0) {
      const std::string digits = std::to_string(attempt + 1);
      base = base.substr(0, 8 - digits.size()) + digits;
    }
    std::string name = extension.empty() ? base : base + "." + std::string(extension);
    // Capitals sort before small letters in ASCII: "ARCHIVE" would come before "AUTOEXEC.BAT",
    // while "archive" comes after it.
    if (folder.level == 0 && name <= kFirstRootEntry) name = Lower(name);
    if (folder.names.insert(Lower(name)).second) return name;
    // Once 52 names have been refused, each further try starts from a newly drawn word, while the
    // number goes on counting.
    if (attempt > 50) stem = kWords[draws.Below(kWordCount)];
  }
}

// Binary mode keeps the drawn line ends unchanged. An existing file of that name would be emptied,
// so callers must bring a fresh name.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; it also reports a
  // failure to write data still buffered.
  if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

// Prose of exactly `size` bytes: sentences of common words, in paragraphs of
// typed lines or, as a word processor saves them, of one long line each.
std::string Prose(Draws& draws, std::size_t size, std::string_view lineEnd, bool longLines) {
  std::string text;
  text.reserve(size + 1000);
  if (draws.Percent(40)) {  // a heading
    text += Upper(kWords[draws.Below(kWordCount)]) + " " + Upper(kWords[draws.Below(kWordCount)]);
    text += lineEnd;
    text += lineEnd;
  }
  // Drawn anew for each line: 150 to 899 bytes for long lines, 40 to 95 for typed ones. A line
  // ends only after the word that reaches its width, so it may run over.
  auto drawWidth = [&] { return longLines ? 150 + draws.Below(750) : 40 + draws.Below(56); };
  std::size_t lineStart = text.size();
  std::size_t lineWidth = drawWidth();
  int linesInParagraph = 0;
  int wordsLeftInSentence = 0;
  while (text.size() < size) {
    const bool startsSentence = wordsLeftInSentence == 0;
    // 5 to 18 words, counted across line breaks, so a sentence may span several typed lines.
    if (startsSentence) wordsLeftInSentence = 5 + static_cast<int>(draws.Below(14));
    std::string word(kWords[draws.Below(kWordCount)]);
    if (draws.Percent(2)) word = std::to_string(draws.Below(2000));
    if (startsSentence && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    text += word;
    if (--wordsLeftInSentence == 0) {
      const std::uint64_t mark = draws.Below(10);
      text += mark == 0 ? "?" : mark == 1 ? "!" : ".";
    } else if (draws.Percent(8)) {
      text += ",";
    }
    // A long line ends with its last sentence, as a paragraph does.
    if (text.size() - lineStart >= lineWidth && (!longLines || wordsLeftInSentence == 0)) {
      text += lineEnd;
      // The limit is drawn again at each line end, so a paragraph of typed lines has 3 to 8 of
      // them. The draw stands left of longLines and is therefore made in both modes.
      if (++linesInParagraph >= 3 + static_cast<int>(draws.Below(6)) || longLines) {
        text += lineEnd;  // an empty line between paragraphs
        linesInParagraph = 0;
      }
      lineStart = text.size();
      lineWidth = drawWidth();
    } else {
      text += ' ';
    }
  }
  // The loop stops at or past the size, so this cuts off the surplus, possibly in the middle of a
  // word.
  text.resize(size);
  return text;
}

// Picks the line end and layout, then returns bare prose or, for a word processor's file, prose
// between random bytes. Either way the result has exactly the size asked for.
std::string TextFile(Draws& draws, std::size_t size, bool wordProcessor) {
  const std::uint64_t style = draws.Below(100);
  const std::string_view lineEnd = style < 45 ? "\r\n" : style < 85 ? "\n" : "\r";
  const bool longLines = draws.Percent(30);
  if (!wordProcessor) return Prose(draws, size, lineEnd, longLines);
  // An old word processor's file: a binary header, the text, and control bytes at the end.
  const std::size_t header = std::min<std::size_t>(size / 4, 128 + draws.Below(384));
  const std::size_t trailer = std::min<std::size_t>(size / 8, draws.Below(200));
  std::string bytes;
  bytes.reserve(size);
  for (std::size_t i = 0; i < header; ++i) bytes += static_cast<char>(draws.Below(256));
  bytes += Prose(draws, size - header - trailer, lineEnd, longLines);
  for (std::size_t i = 0; i < trailer; ++i) bytes += static_cast<char>(draws.Below(32));
  return bytes;
}

// Lowest byte first, as bitmap headers need it: 300 in four bytes becomes 2C 01 00 00. It
// overwrites bytes that must already exist.
void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A small 24-bit bitmap that a picture loader can decode.
std::string Bitmap(Draws& draws) {
  const std::uint32_t width = 8 + static_cast<std::uint32_t>(draws.Below(57));
  const std::uint32_t height = 8 + static_cast<std::uint32_t>(draws.Below(57));
  // Bitmap rows are padded to a multiple of four bytes: 10 pixels take 30 bytes, so their row
  // takes 32.
  const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * height;
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below stay zero,
  // among them the compression, where zero means plain pixels.
  std::string bytes(54 + pixelBytes, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittleEndian(bytes, 2, 54 + pixelBytes, 4);
  PutLittleEndian(bytes, 10, 54, 4);
  PutLittleEndian(bytes, 14, 40, 4);
  PutLittleEndian(bytes, 18, width, 4);
  PutLittleEndian(bytes, 22, height, 4);
  PutLittleEndian(bytes, 26, 1, 2);
  PutLittleEndian(bytes, 28, 24, 2);
  PutLittleEndian(bytes, 34, pixelBytes, 4);
  for (std::size_t i = 54; i < bytes.size(); ++i) bytes[i] = static_cast<char>(draws.Below(256));
  return bytes;
}

std::string BinaryFile(Draws& draws) {
  std::string bytes(draws.Skewed(200, 60000), '\0');
  for (char& c : bytes) c = static_cast<char>(draws.Next());
  return bytes;
}

// Element 0 is the root, which must exist already. Every other folder is created after its parent,
// so create_directory has a single level to make.
std::vector<Folder> MakeFolders(Draws& draws, const std::string& root, long count) {
  std::vector<Folder> folders;
  folders.push_back({root, 0, {}});
  // For 2000 text files the caller asks for 250 folders, and 10 of them go into the root. The
  // minimum of four makes sure that later folders find a parent.
  const long topLevel = std::max(4L, count / 25);
  for (long i = 0; i < count; ++i) {
    // The first folders go into the root; each later one below a folder
    // already made, so that the tree grows deeper where it is already deep.
    std::size_t parent = 0;
    if (i >= topLevel) {
      // Index 0 is left out, so the root gets no more folders here. Parents at level 4 are
      // refused, which bounds the depth; the loop can end because the top-level folders, at level
      // 1, qualify.
      do parent = 1 + draws.Below(folders.size() - 1);
      while (folders[parent].level >= 4);
    }
    std::string stem(kFolderNames[draws.Below(std::size(kFolderNames))]);
    if (draws.Percent(25)) stem = Upper(stem);
    const std::string name = FreshName(draws, folders[parent], stem, "");
    // Built completely before push_back, which may move the elements and end references into the
    // vector.
    Folder folder{folders[parent].hostPath + "/" + name, folders[parent].level + 1, {}};
    std::filesystem::create_directory(folder.hostPath);
    folders.push_back(std::move(folder));
  }
  return folders;
}

// A camera's folder: numbered photographs in upper or lower case, a few
// bytes each, none of them a text file or a bitmap.
long MakeLargeFolder(Draws& draws, Folder& root, long entries) {
  // The name is marked as used in the root, but the folder does not join the list of folders, so
  // no other files land in it.
  const std::string name = FreshName(draws, root, "dcim", "");
  const std::string folder = root.hostPath + "/" + name;
  std::filesystem::create_directory(folder);
  std::string bytes(64, '\0');
  for (long i = 0; i < entries; ++i) {
    char photo[32];
    // The running number alone keeps these names apart, even with case ignored, so they need no
    // FreshName.
    std::snprintf(photo, sizeof photo, draws.Percent(50) ? "IMG_%05ld.JPG" : "img_%05ld.jpg", i + 1);
    for (char& c : bytes) c = static_cast<char>(draws.Next());
    WriteFile(folder + "/" + photo, bytes);
  }
  return entries;
}

// An export's folder: numbered notes of a few hundred bytes each, every one a text file.
std::uint64_t MakeOneFolderOfTexts(Draws& draws, Folder& root, long files) {
  const std::string name = FreshName(draws, root, "export", "");
  const std::string folder = root.hostPath + "/" + name;
  std::filesystem::create_directory(folder);
  std::uint64_t bytes = 0;
  for (long i = 0; i < files; ++i) {
    char note[32];
    std::snprintf(note, sizeof note, draws.Percent(35) ? "NOTE%06ld.TXT" : "note%06ld.txt", i + 1);
    const std::string text = Prose(draws, draws.Skewed(200, 2000), "\r\n", false);
    WriteFile(folder + "/" + note, text);
    bytes += text.size();
  }
  return bytes;
}

}  // namespace

// Uses the same chances as Prose for numbers, commas and closing marks, but breaks no lines.
std::string Sentence(Draws& draws) {
  std::string sentence;
  const int words = 5 + static_cast<int>(draws.Below(14));
  for (int i = 0; i < words; ++i) {
    std::string word(kWords[draws.Below(kWordCount)]);
    if (draws.Percent(2)) word = std::to_string(draws.Below(2000));
    if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    if (i > 0) sentence += ' ';
    sentence += word;
    if (i + 1 < words && draws.Percent(8)) sentence += ',';
  }
  const std::uint64_t mark = draws.Below(10);
  sentence += mark == 0 ? "?" : mark == 1 ? "!" : ".";
  return sentence;
}

// The view points into the constant word list, so it stays valid for the whole run.
std::string_view Word(Draws& draws) { return kWords[draws.Below(kWordCount)]; }

DriveTreeStats GenerateDriveTree(const std::string& root, const DriveTreeSize& size) {
  Draws draws(size.seed);
  DriveTreeStats stats;
  std::vector<Folder> folders = MakeFolders(draws, root, std::max(8L, size.textFiles / 8));
  stats.folders = static_cast<long>(folders.size()) - 1;

  // The root begins as a DOS drive does; its first entry is not a folder.
  for (const char* name : {kFirstRootEntry, "CONFIG.SYS", "COMMAND.COM"}) {
    // These names bypass FreshName, so they are entered by hand; otherwise a later file in the
    // root could take one of them.
    folders[0].names.insert(Lower(name));
    const std::string bytes = "@ECHO OFF\r\nPROMPT $P$G\r\n";
    WriteFile(root + "/" + name, bytes);
    ++stats.otherFiles;
    stats.allBytes += bytes.size();
  }

  // Chooses among all folders alike, the root included. It counts only the bytes; the loop below
  // counts the files by kind.
  auto place = [&](std::string_view stem, std::string_view extension, const std::string& bytes) {
    Folder& folder = folders[draws.Below(folders.size())];
    WriteFile(folder.hostPath + "/" + FreshName(draws, folder, stem, extension), bytes);
    stats.allBytes += bytes.size();
  };

  for (long i = 0; i < size.textFiles; ++i) {
    const std::string_view stem = kWords[draws.Below(kWordCount)];
    const bool upperCaseName = draws.Percent(35);
    // About 35 in 100 names end in .TXT, 29 in .doc and 36 in .txt.
    const bool doc = !upperCaseName && draws.Percent(45);
    // About half of the texts stay under 4200 bytes, because Skewed cubes its draw: one half
    // becomes an eighth, and 500 + 29500 / 8 is 4187. Two in five .doc files get the binary
    // wrapping; the others are plain prose.
    const std::string bytes = TextFile(draws, draws.Skewed(500, 30000), doc && draws.Percent(40));
    place(upperCaseName ? Upper(stem) : std::string(stem),
          upperCaseName ? "TXT"
          : doc         ? "doc"
                        : "txt",
          bytes);
    ++stats.textFiles;
    stats.textBytes += bytes.size();

    if (i % 10 == 0) {
      const std::string_view picture = kWords[draws.Below(kWordCount)];
      place(draws.Percent(35) ? Upper(picture) : std::string(picture), "bmp", Bitmap(draws));
      ++stats.pictures;
    }
    // Three other files and one picture for every ten texts: 2000 texts bring 600 and 200, besides
    // the three files in the root.
    if (i % 10 < 3) {
      const std::string_view extension = kOtherExtensions[draws.Below(std::size(kOtherExtensions))];
      place(kWords[draws.Below(kWordCount)], extension, BinaryFile(draws));
      ++stats.otherFiles;
    }
  }
  // Made after the loop, so the files above are the same with or without this folder. As it is not
  // in the list, it is added to the statistics by hand.
  if (size.largeFolderEntries > 0) {
    stats.otherFiles += MakeLargeFolder(draws, folders[0], size.largeFolderEntries);
    stats.allBytes += 64 * static_cast<std::uint64_t>(size.largeFolderEntries);
    ++stats.folders;
  }
  if (size.oneFolderTextFiles > 0) {
    const std::uint64_t bytes = MakeOneFolderOfTexts(draws, folders[0], size.oneFolderTextFiles);
    stats.textFiles += size.oneFolderTextFiles;
    stats.textBytes += bytes;
    stats.allBytes += bytes;
    ++stats.folders;
  }
  for (const Folder& folder : folders)
    stats.largestFolder = std::max(stats.largestFolder, static_cast<long>(folder.names.size()));
  // The two special folders are not in the list, so their entry counts come from the sizes asked
  // for.
  stats.largestFolder = std::max({stats.largestFolder, size.largeFolderEntries, size.oneFolderTextFiles});
  return stats;
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in the string itself, so pattern then holds the real path. An
  // empty TMPDIR was treated above as unset.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder from " + pattern);
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // With an error code, a failed removal does not throw, which in a destructor would end the
  // program; what cannot be removed stays behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace parlivo::bench

// What the program asks of the machine it runs on, in the program's own terms:
// the drive's listings and files, the message pump, the random generator, the
// dialogs, the printer and the program's own folder. The Qt and POSIX
// implementations live beside this header; tests put fakes in their place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parlivo {

// Result codes of file operations: 0 is success, anything else a failure.
enum IoCode : int {
  kIoOk = 0,
  kIoNotFound = 2,
  kIoPathNotFound = 3,
  kIoAccessDenied = 5,
  kIoInvalid = 13,  // not a regular file, or a name that cannot be mapped
  kIoReadFault = 100,
  kIoWriteFault = 101,
  kIoGivenUp = 102,  // the caller stopped waiting for it (End Chat): nothing is known of the file
  kIoNoMoreFiles = 18,
};

// Attribute bits of a directory entry, as the DOS directory search has them.
enum FileAttr : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrAnyFile = 0x3F,
};

struct DirEntry {
  std::string name;  // as the drive holds it: no backslash, no control character
  std::uint8_t attributes = 0;
};

// Entries that a drive hands out from a listing it holds, by their places in
// it, rather than as a copy of each: a folder may hold 200,000.
class ListedEntries {
 public:
  virtual ~ListedEntries() = default;
  virtual std::size_t Count() const = 0;
  virtual std::string_view Name(std::size_t i) const = 0;
  virtual std::uint8_t Attributes(std::size_t i) const = 0;
};

// The state of one find-first/find-next listing: its entries, or the same
// from a listing the drive holds (`listed`, which then keeps it).
struct SearchRec {
  std::vector<DirEntry> entries;
  std::shared_ptr<const ListedEntries> listed;
  std::size_t next = 0;
  DirEntry current;
  std::size_t Count() const { return listed ? listed->Count() : entries.size(); }
  std::string_view NameAt(std::size_t i) const { return listed ? listed->Name(i) : entries[i].name; }
  // Makes entry i the current one.
  void Take(std::size_t i) {
    if (!listed) {
      current = entries[i];
      return;
    }
    current.name.assign(listed->Name(i));
    current.attributes = listed->Attributes(i);
  }
};

class EventPump;

// How a caller waits while the drive reads a file or a document for it: the
// pump that serves the window system meanwhile (none on a thread of the
// drive's own), and the test, asked after every pump, that ends the wait at once.
struct ReadWait {
  EventPump* pump = nullptr;
  std::function<bool()> givesUp;
  bool GivesUp() const { return givesUp && givesUp(); }
};

// What a test of a file's first bytes found, run as the drive read them ahead.
struct AheadFinding {
  // No line of these bytes can answer, whatever the cleaning makes of them.
  bool passOver = false;
  // Where the line loop would have stopped in them, when they are passed over.
  std::int32_t lineAfterLastTested = 0;
};

// A test that the drive layer runs on the first bytes of a file it reads
// ahead, on a thread of its own. Made by the logic on the main thread from
// the query as it stood, never changed after, and safe to call from any
// thread; the logic alone knows what it found, and when that still holds.
class AheadTest {
 public:
  virtual ~AheadTest() = default;
  // `name` is the file's last name as the drive path has it; for a document,
  // `bytes` is its text, as OpenDocument serves it.
  virtual AheadFinding Run(std::string_view name, std::string_view bytes) const = 0;
  // Whether the walk opens a file of this name as a document
  // (OpenDocument): the drive then reads its text ahead, not its bytes.
  virtual bool ReadsAsDocument(std::string_view name) const {
    (void)name;
    return false;
  }
  // Whether it reads any name as a document.
  virtual bool ReadsDocuments() const { return false; }
  // Whether the walk of this round may go into a folder of this name at
  // `depth` (the root is at 1), or, with `folder` false, open a file of this
  // name in a folder at `depth`: the drive may list such folders and read
  // such files ahead meanwhile, which changes nothing but how soon they are there.
  virtual bool MayReach(std::string_view name, int depth, bool folder) const {
    (void)name, (void)depth, (void)folder;
    return false;
  }
};

// A file of the drive, open for reading only.
class ReadFile {
 public:
  virtual ~ReadFile() = default;
  virtual int Size(std::int64_t& size) = 0;
  virtual int Seek(std::int64_t offset) = 0;
  // Reads up to `count` bytes; `got` is how many arrived.
  virtual int Read(void* into, std::size_t count, std::size_t& got) = 0;
  virtual int Close() = 0;
  // For a file that already holds its first `count` bytes in memory, before
  // any read: hands over the block that holds them, with room for one byte
  // more, as a Read of them would give them, and stands after them. False
  // when it holds no such block; then Read as usual.
  virtual bool TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) {
    (void)count, (void)block;
    return false;
  }
};

// The user's drives, in drive-path form: C:\LETTERS\OLD.TXT (any case).
class DriveFiles {
 public:
  struct Drive {
    char letter = 'c';  // lower case
    std::string label;  // short name shown in the chooser, such as "home"
  };
  virtual ~DriveFiles() = default;
  virtual std::vector<Drive> Drives() = 0;
  // Lists `pattern` (a folder path, a backslash and a wildcard name such as
  // "c:\letters\*.*") with an attribute mask; fills the first entry into rec.current.
  // A folder too large to be read in one piece lets `pump`, when one is given,
  // run between its pieces. Only the search round gives it, since its loops
  // read everything afresh after a pump; every other listing runs no handler.
  virtual int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) = 0;
  // From now on a FindFirst given a pump stops waiting for a listing being
  // made apart from the walk (a folder whose file system does not answer)
  // once `givesUp` says so, and fails as for a folder that cannot be listed;
  // an empty function waits as long as the listing takes. Asked only inside
  // FindFirst, on the main thread: the search round gives it for its length.
  virtual void GiveUpListingsWhen(std::function<bool()> givesUp) { (void)givesUp; }
  // Moves to the next entry; kIoNoMoreFiles when there is none.
  virtual int FindNext(SearchRec& rec) = 0;
  virtual int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) = 0;
  // As OpenForReading, but where the drive waits for the file (its first
  // bytes still being read ahead), `wait`'s pump serves the window system
  // meanwhile; kIoGivenUp when `wait` gave up first.
  virtual int OpenWithWait(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) {
    (void)wait;
    return OpenForReading(path, file);
  }
  // Opens a document (a name that document::FormatOfName reads as one) as its
  // text: the file is opened by every rule of OpenForReading, read by a
  // reading program apart from the chat, and its text (UTF-8, LF line ends,
  // a PDF's pages after the first behind a form feed, at most 30000 bytes)
  // served as the file's bytes. A document that yields no text does not
  // open (kIoInvalid); kIoGivenUp when `wait` gave up first. Any other drive
  // holds no documents.
  virtual int OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) {
    (void)path, (void)file, (void)wait;
    return kIoInvalid;
  }
  // Ends the reading programs of documents: nothing of them is left running or open.
  virtual void EndDocuments() {}

  // The file loop's next opens: `folder` (a drive path without a closing
  // backslash), just listed for its files, and the names in it that it will
  // open next, in that order (none, too). The drive may open them and read
  // their first `firstBytes` ahead, on threads of its own, running `test`
  // (when one is given) on what it read, and go on ahead of the walk as
  // `test` says it may go; OpenForReading of folder\name then serves those
  // bytes as they were read moments before, and FindFirst a listing made
  // moments before the visit. A new announcement replaces the one before.
  // Where KnowsWhatFollows(folder) is true, the drive knows the names
  // already (it listed the folder ahead for this visit) and is given none.
  virtual bool KnowsWhatFollows(std::string_view folder) {
    (void)folder;
    return false;
  }
  virtual void ReadAhead(std::string_view folder, const std::vector<std::string_view>& names,
                         std::size_t firstBytes, std::shared_ptr<const AheadTest> test) {
    (void)folder, (void)names, (void)firstBytes, (void)test;
  }
  // Drops whatever was read ahead and not opened, and closes all that the
  // read-ahead held: nothing of the drive stays open or queued after it.
  virtual void EndReadAhead() {}
  // A block that the file of the last open handed over (TakeFirstBytes) and
  // that its caller is done with: the drive may read into it again. Any
  // other block is simply freed.
  virtual void GiveBackFirstBytes(std::unique_ptr<std::uint8_t[]> block) { (void)block; }
  // The test that ran on exactly the `length` bytes that the last open,
  // of `path`, served, and what it found; null when none did.
  virtual const AheadTest* FindingOfLastOpen(std::string_view path, std::size_t length,
                                             AheadFinding& finding) {
    (void)path, (void)length, (void)finding;
    return nullptr;
  }
};

// The message pump and the waits. One door, so that its cost is decided here.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // Lets the window system process what is pending and returns at once.
  virtual void Pump() = 0;
  // Blocks until at least one event arrives, then processes what is pending.
  virtual void WaitForEvents() = 0;
  // Blocks until at least one event arrives or `milliseconds` have passed,
  // then processes what is pending; gives what is left of the time (0 once it
  // has run out). A pump that cannot wait for a time ends the wait at once.
  virtual int WaitForEventsUpTo(int milliseconds) {
    (void)milliseconds;
    Pump();
    return 0;
  }
};

// The program's one pseudo-random generator.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void SeedFromClock() = 0;
  // A whole number from 0 to n - 1, each with the same chance.
  virtual int Draw(int n) = 0;
};

// Message boxes of the main window.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void ShowMessage(std::string_view text) = 0;
  // A confirmation with Yes and Cancel, its top-left corner at x, y on the screen.
  virtual bool ConfirmYesCancel(std::string_view text, int x, int y) = 0;
  // The input/output error report for a failed printer or file step.
  virtual void ShowIoError(int code) = 0;
};

// The printer as a text device.
class PrinterOutput {
 public:
  struct Font {
    std::string family;
    int pixelSize = 13;
    bool bold = false;
    bool utf8 = false;  // the lines are UTF-8 (today's text), not one character a byte
  };
  virtual ~PrinterOutput() = default;
  virtual int Open(const Font& font) = 0;  // starts a print job
  virtual int WriteLine(std::string_view line) = 0;
  virtual int Close() = 0;  // ends the job
};

// The program's own folder on the host, where index.dat lives.
class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  virtual std::string CurrentDirectory() = 0;
  virtual char Separator() = 0;
  // Reads at most `limit` bytes of a file, opened for reading only.
  virtual int ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& into) = 0;
  // Replaces the file's contents as a whole: written aside, then renamed over
  // it, so a failure leaves the old file as it was; where its folder lets no
  // file be made beside it, written in place.
  // A link is followed: the file it points to is replaced, in its own folder,
  // and keeps its mode.
  virtual int ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) = 0;
  // Deletes the file; a missing file is no error. Where its folder keeps the
  // name, the file is emptied instead.
  // A link is followed: the file it points to goes, the link stays.
  virtual int DeleteFile(const std::string& path) = 0;
  // Whether a save may replace or delete the file: not when it stands there
  // read-only (its mode gives its owner no write permission, whoever runs the
  // program), when this process cannot read or write it, or when it is no
  // plain file. A link is judged by the file it points to.
  virtual bool MayReplace(const std::string& path) = 0;
};

// Pictures, decoded by the platform with a memory limit.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Loads a bitmap of the drive into the picture control; false when it cannot.
  virtual bool LoadPicture(std::string_view path) = 0;
};

// Where a file of the drive stands on the host, for the desktop to open.
class HostPaths {
 public:
  virtual ~HostPaths() = default;
  // The host path of a drive path such as c:\notes\cafe.txt; empty when it has none.
  virtual std::string HostPathOf(std::string_view drivePath) = 0;
};

// What the desktop does for the user with an answer's file and text.
class Desktop {
 public:
  // Called once when the desktop could not do what it was asked, perhaps
  // later, from the pump; never when it did.
  using Failed = std::function<void()>;
  virtual ~Desktop() = default;
  // Opens the file (an absolute host path) in the desktop's default program for it.
  virtual void OpenFile(const std::string& hostPath, Failed failed) = 0;
  // Shows the file in the file manager, or opens its folder where none answers.
  virtual void ShowInFolder(const std::string& hostPath, Failed failed) = 0;
  // Puts the text on the clipboard.
  virtual void CopyText(std::string_view text) = 0;
};

// The parts of the machine. Every one is set before the main window is
// created (the tests' chats wire fakes for all of them), so the program uses
// them without testing for null.
struct Host {
  DriveFiles* drives = nullptr;
  EventPump* pump = nullptr;
  RandomSource* random = nullptr;
  Dialogs* dialogs = nullptr;
  PrinterOutput* printer = nullptr;
  ProgramFiles* programFiles = nullptr;
  PictureLoader* pictures = nullptr;
  // Where an answer came from and what the desktop does with it: beside the
  // described program, so they may be missing (the answer's menu then says less).
  HostPaths* hostPaths = nullptr;
  Desktop* desktop = nullptr;
};

// Stops the program at start-up, in every build, when a part is missing.
inline void AssertHostComplete(const Host& host) {
  if (host.drives && host.pump && host.random && host.dialogs && host.printer && host.programFiles &&
      host.pictures) {
    return;
  }
  std::fputs("parlivo: a part of the machine was not set up before the main window\n", stderr);
  std::abort();
}

}  // namespace parlivo

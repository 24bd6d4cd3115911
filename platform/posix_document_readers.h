// The reading programs that documents are read by, never the chat's own
// process: each a process of the project's document reader, started with
// one end of a socket pair as its descriptor 3, /dev/null as its input and
// output, its error output as ours, and no other descriptor. A document goes
// to an idle reader as its open descriptor (extract/document_protocol.h);
// its reply is awaited with a deadline, a bound on the reader's memory and
// the caller's wait. A reader past either, or given up on, is killed; one
// that crashed is reaped; its next document goes to a fresh one.
//
// Safe to use from any thread: each reading works on a reader of its own,
// and only the lists of idle and busy readers are shared. A reader's process
// is killed and reaped only with the lists' lock held, so that no thread
// signals a process id that another has reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extract/document_protocol.h"
#include "platform/host.h"

namespace parlivo {

// As many readers as the machine has processors beside the chat's.
int DefaultDocumentReaders();

// The reader as installed beside the program (`<bin>/../libexec/parlivo/`),
// or in the build tree (`<build>/libexec/parlivo/`); empty when neither is there.
std::string LocateDocumentReader();

class DocumentReaders {
 public:
  struct Limits {
    std::string program;  // the reader's path; empty: no document is read
    int readers = DefaultDocumentReaders();
    // The work one document may take, and the memory its reader may hold.
    std::chrono::milliseconds deadline{5000};
    std::size_t residentBytes = std::size_t{1} << 30;
  };

  enum class Result {
    kText,      // it yielded a text (never empty)
    kNoText,    // it yields none: by its reader's word, or its reader crashed or ran past its bounds on it
    kGivenUp,   // the caller's wait gave up first
    kNoReader,  // no reader read it: none starts, none is free, or the reader refused to work
  };

  struct Counts {
    long started = 0;       // readers started
    long asked = 0;         // documents handed to a reader
    long finished = 0;      // of those, read to their end (a text, or none)
    long killed = 0;        // readers killed: past their bounds, or given up on
    long overMemory = 0;    // of those, for the memory they held
    long pastDeadline = 0;  // of those, for the time they took
    long mostAtOnce = 0;    // the most documents read at one time
  };

  // Whose reading it is: the read-ahead's readers keep to `readers` reading
  // programs; the walk's own reading, which the chat waits for, may start a
  // few beyond them, so that it never finds none to be had.
  enum class For { kWalk, kReadAhead };

  explicit DocumentReaders(Limits limits);
  // Kills and reaps every reader (End).
  ~DocumentReaders();
  DocumentReaders(const DocumentReaders&) = delete;
  DocumentReaders& operator=(const DocumentReaders&) = delete;

  // Reads the document open as `fd` (which stays the caller's), into `text`.
  // The wait pumps `wait.pump` at least every few milliseconds when it has
  // one; without, it looks at `wait.givesUp` every few milliseconds.
  Result Read(int fd, document::Format format, const ReadWait& wait, std::string& text,
              For reading = For::kWalk);
  // Ends the readers that are idle: none of them is left running.
  void EndIdle();
  // Ends every reader, idle or reading: each is killed and reaped (a reader
  // being started meanwhile too), and the readings under way are given up,
  // their callers told so as soon as they look. Nothing is left running.
  void End();
  Counts Totals() const;

 private:
  struct Reader {
    pid_t pid = -1;  // -1 once reaped; changed only with mutex_ held
    int socket = -1;
    bool ended = false;  // killed by End while it read: its reading is given up
  };
  enum class Reply { kText, kNoText, kNothing, kGone, kBroken, kGivenUp, kPastDeadline, kOverMemory };

  // An idle reader or a new one, noted as busy; null when none is to be had,
  // and with `givenUp` when End came since `generation`.
  std::unique_ptr<Reader> Take(For reading, std::uint64_t generation, bool& givenUp);
  std::unique_ptr<Reader> Start();
  // Hands the document over: false when the reader is gone.
  static bool Send(const Reader& reader, int fd, document::Format format);
  // `pid` is the reader's process as it was when the document was handed over.
  Reply Await(Reader& reader, pid_t pid, const ReadWait& wait, std::string& text);
  static Reply Receive(const Reader& reader, std::string& text);
  // How a reader that closed its socket ended: crashed (kGone) or refused to work (kBroken).
  Reply Ended(Reader& reader, const ReadWait& wait);
  // Kills the reader, reaping it or keeping it to be reaped.
  void EndReader(std::unique_ptr<Reader> reader);
  // With mutex_ held: kills the reader's process unless it was reaped, and
  // reaps it or keeps it to be reaped.
  void Kill(Reader& reader);
  void ReapDying();  // with mutex_ held
  // Waits a moment for the killed readers to be reaped and for the readers
  // being started to be there (and killed, when End came meanwhile).
  void AwaitTheEnded();

  const Limits limits_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Reader>> idle_;
  std::vector<Reader*> busy_;  // reading, each owned by its reading's caller
  int live_ = 0;               // idle and reading
  int starting_ = 0;           // being started, outside the lock
  int reading_ = 0;            // documents being read now
  // Raised by End: a reading begun before it starts no reader after it.
  std::uint64_t generation_ = 0;
  std::vector<pid_t> dying_;
  std::chrono::steady_clock::time_point noStartBefore_{};
  Counts counts_;
};

}  // namespace parlivo

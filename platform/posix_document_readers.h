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
// and only the list of idle readers is shared.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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
    long started = 0;     // readers started
    long asked = 0;       // documents handed to a reader
    long killed = 0;      // readers killed: past their bounds, or given up on
    long overMemory = 0;  // of those, for the memory they held
  };

  explicit DocumentReaders(Limits limits);
  // Kills and reaps every reader.
  ~DocumentReaders();
  DocumentReaders(const DocumentReaders&) = delete;
  DocumentReaders& operator=(const DocumentReaders&) = delete;

  // Reads the document open as `fd` (which stays the caller's), into `text`.
  // The wait pumps `wait.pump` at least every few milliseconds when it has one.
  Result Read(int fd, document::Format format, const DocumentWait& wait, std::string& text);
  // Ends the readers that are idle: none of them is left running.
  void EndIdle();
  Counts Totals() const;

 private:
  struct Reader {
    pid_t pid = -1;
    int socket = -1;
  };
  enum class Reply { kText, kNoText, kNothing, kGone, kBroken, kGivenUp, kPastDeadline, kOverMemory };

  std::unique_ptr<Reader> Take();
  std::unique_ptr<Reader> Start();
  // Hands the document over: false when the reader is gone.
  static bool Send(const Reader& reader, int fd, document::Format format);
  Reply Await(Reader& reader, const DocumentWait& wait, std::string& text);
  static Reply Receive(const Reader& reader, std::string& text);
  // How a reader that closed its socket ended: crashed (kGone) or refused to work (kBroken).
  Reply Ended(Reader& reader, const DocumentWait& wait);
  // Kills the reader, reaping it or keeping it to be reaped.
  void End(std::unique_ptr<Reader> reader);
  void ReapDying();  // with mutex_ held

  const Limits limits_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Reader>> idle_;
  int live_ = 0;  // idle and reading
  std::vector<pid_t> dying_;
  std::chrono::steady_clock::time_point noStartBefore_{};
  Counts counts_;
};

}  // namespace parlivo

// A print scheduler of the test's own: a CUPS daemon with its own settings,
// socket and spool in a temporary folder, so that tests that print neither
// touch the machine's scheduler nor meet each other's jobs. The process is
// pointed at it through CUPS_SERVER (see UsePrivateScheduler), which Qt's
// printing and the lp tools both follow.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace parlivo::testing {

// Points this process and its children at the socket of this process's own
// scheduler. With no TestScheduler running there is no scheduler at all there.
// Call it before the first print; the printing library keeps the address.
std::string UsePrivateScheduler();

class TestScheduler {
 public:
  enum class Printers {
    kPdfDefault,  // a PDF printer "PDF" as the default destination
    kNone,        // a running scheduler without any printer
  };
  explicit TestScheduler(Printers printers = Printers::kPdfDefault);
  ~TestScheduler();  // stops the daemon by its process id and removes its folder
  TestScheduler(const TestScheduler&) = delete;
  TestScheduler& operator=(const TestScheduler&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }  // why it could not start

  // Waits until no job is pending or printing.
  bool WaitForJobsDone(std::chrono::seconds limit = std::chrono::seconds(30));
  // The documents as they were submitted (the spool's d*-001 files), oldest first.
  std::vector<std::string> SpooledDocuments() const;
  // The PDF files the PDF printer wrote for this scheduler's jobs, in PDF/
  // under the home folder of the user printing; waits up to `limit` for `count`.
  // They are removed with the scheduler.
  std::vector<std::string> WaitForOutputs(std::size_t count,
                                          std::chrono::seconds limit = std::chrono::seconds(15)) const;

 private:
  void Start(Printers printers);
  std::string folder_;
  pid_t daemon_ = -1;
  std::string error_;
  std::filesystem::file_time_type started_;   // outputs older than this are not ours
  mutable std::vector<std::string> outputs_;  // found, and removed at the end
};

// Page count of a PDF (pdfinfo), or -1.
int PdfPageCount(const std::string& path);
// The text of one page (pdftotext -layout), 1-based.
std::string PdfPageText(const std::string& path, int page);

}  // namespace parlivo::testing

/*
 * Runs a private CUPS daemon for a test and reads back what was printed through it. The
 * constructor writes a configuration under a folder named after the process, forks the daemon,
 * polls until it answers and, if asked, adds a default PDF queue; a failure on the way is kept as
 * text in error_. Tests then print, wait for the queue to empty, and look at the spooled documents
 * or the PDFs written to the user's home. The destructor ends the daemon and deletes those files.
 * The command line tools find the daemon through CUPS_SERVER, which child processes inherit.
 */
#include "support/cups_printer.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kDaemon = "/usr/sbin/cupsd";
const char* const kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// One folder per test process: its socket is the address the printing library
// keeps for the whole process, so every scheduler of this process uses it.
std::string ProcessFolder() { return "/tmp/parlivo-cups-" + std::to_string(getpid()); }
// The socket lies beside the scheduler folder, not in it, so clearing that folder does not remove
// a stale socket; Start deletes it separately.
std::string SocketPath() { return ProcessFolder() + "/cups.sock"; }

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// Goes by the printed text, since "scheduler is not running" does not contain the phrase looked
// for. The timeout keeps a hanging lpstat from stalling the start loop.
bool SchedulerAnswers() {
  return RunCommand("timeout 5 lpstat -r 2>/dev/null").output.find("scheduler is running") !=
         std::string::npos;
}

std::string HomeOfThisUser() {
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

bool IsPdfName(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  return extension == ".pdf";
}

}  // namespace

std::string UsePrivateScheduler() {
  setenv("CUPS_SERVER", SocketPath().c_str(), 1);
  return SocketPath();
}

TestScheduler::TestScheduler(Printers printers) {
  // Taken from the file clock, so that WaitForOutputs can compare it directly with modification
  // times, and before Start, so that no output of this scheduler can be older.
  started_ = fs::file_time_type::clock::now();
  Start(printers);
}

void TestScheduler::Start(Printers printers) {
  if (getuid() != 0) {
    error_ = "a scheduler of the test's own needs root";
    return;
  }
  if (access(kDaemon, X_OK) != 0) {
    error_ = std::string(kDaemon) + " is not installed (apt-get install cups printer-driver-cups-pdf)";
    return;
  }
  if (printers == Printers::kPdfDefault && access(kPdfPpd, R_OK) != 0) {
    error_ = std::string(kPdfPpd) + " is missing (apt-get install printer-driver-cups-pdf)";
    return;
  }
  UsePrivateScheduler();
  folder_ = ProcessFolder() + "/scheduler";
  std::error_code ignored;
  // An earlier scheduler of this process used the same folder; its spooled jobs would otherwise be
  // counted as this one's.
  fs::remove_all(folder_, ignored);
  fs::remove(SocketPath(), ignored);
  for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "log"})
    fs::create_directories(folder_ + "/" + sub);
  // The filters run as the daemon's user and write their temporary files here.
  fs::permissions(folder_ + "/tmp", fs::perms::all | fs::perms::sticky_bit);

  const std::string conf = folder_ + "/conf/cupsd.conf";
  const std::string files = folder_ + "/conf/cups-files.conf";
  // PreserveJobFiles keeps the document files in the spool after a job completes; without it
  // SpooledDocuments could find nothing once WaitForJobsDone has returned.
  WriteText(conf, "Listen " + SocketPath() +
                      "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                      "PreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  WriteText(files, "ServerRoot " + folder_ + "/conf\nRequestRoot " + folder_ + "/spool\nTempDir " + folder_ +
                       "/tmp\nCacheDir " + folder_ + "/cache\nStateDir " + folder_ + "/state\nErrorLog " +
                       folder_ + "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " +
                       folder_ + "/log/page_log\nSystemGroup root\nUser lp\nGroup lp\n");

  const std::string daemonLog = folder_ + "/log/daemon.out";
  daemon_ = fork();
  if (daemon_ == 0) {
    // File descriptors only: the parent's unwritten stdio buffers must not be written twice.
    const int log = open(daemonLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    // With -f the daemon stays in the foreground, so the forked pid remains the daemon's own and
    // can be waited for and signalled.
    execl(kDaemon, kDaemon, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and stdio flushing inherited from
    // the test process.
    _exit(127);
  }
  if (daemon_ < 0) {
    error_ = "could not start " + std::string(kDaemon);
    return;
  }
  bool running = false;
  for (int tries = 0; tries < 100 && !running; ++tries) {
    std::this_thread::sleep_for(100ms);
    // A match means the daemon has already ended and been reaped. Its pid may be reused, so
    // daemon_ becomes -1 and the destructor sends it no signal.
    if (waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
      daemon_ = -1;
      break;
    }
    running = SchedulerAnswers();
  }
  if (!running) {
    std::ifstream log(folder_ + "/log/error_log");
    std::string why((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    error_ = "the scheduler did not start: " + why.substr(0, 500);
    return;
  }
  if (printers == Printers::kPdfDefault) {
    // The second lpadmin runs only if the first succeeded. Their error output is joined to
    // standard output so that it ends up in error_.
    const CommandResult added = RunCommand("lpadmin -p PDF -v cups-pdf:/ -P " + std::string(kPdfPpd) +
                                           " -E 2>&1 && lpadmin -d PDF 2>&1");
    if (added.status != 0) error_ = "could not add the PDF printer: " + added.output;
  }
}

TestScheduler::~TestScheduler() {
  // The test also keeps out -1, left by a failed fork or an early exit: kill(-1, ...) would signal
  // every process it may reach.
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    bool ended = false;
    // Allows about 5 seconds (50 waits of 100 ms) for an orderly end before SIGKILL; the blocking
    // waitpid after that leaves no zombie.
    for (int tries = 0; tries < 50 && !ended; ++tries) {
      if (waitpid(daemon_, nullptr, WNOHANG) == daemon_)
        ended = true;
      else
        std::this_thread::sleep_for(100ms);
    }
    if (!ended) {
      kill(daemon_, SIGKILL);
      waitpid(daemon_, nullptr, 0);
    }
  }
  std::error_code ignored;
  // These PDFs lie outside the process folder, so they are removed one by one, and only those the
  // last WaitForOutputs scan found.
  for (const std::string& output : outputs_) fs::remove(output, ignored);
  if (!folder_.empty()) fs::remove_all(ProcessFolder(), ignored);
}

bool TestScheduler::WaitForJobsDone(std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const CommandResult pending = RunCommand("timeout 5 lpstat -W not-completed -o 2>/dev/null");
    // Blank output counts only with status 0, so a failed or timed out lpstat is not taken for an
    // empty queue. A queue that never had a job also passes, so print first.
    if (pending.status == 0 && pending.output.find_first_not_of(" \n") == std::string::npos) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

std::vector<std::string> TestScheduler::SpooledDocuments() const {
  std::vector<std::string> documents;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_ + "/spool", error)) {
    const std::string name = entry.path().filename().string();
    // Picks the first document of each job, such as d00002-001, and passes over control files such
    // as c00002.
    if (name.size() > 4 && name[0] == 'd' && name.ends_with("-001"))
      documents.push_back(entry.path().string());
  }
  std::sort(documents.begin(), documents.end());  // d00001-001, d00002-001, ...: job order
  return documents;
}

// Returns the PDFs oldest first. There may be more than count, or fewer if the limit runs out, so
// callers check the size.
std::vector<std::string> TestScheduler::WaitForOutputs(std::size_t count, std::chrono::seconds limit) const {
  const fs::path folder = fs::path(HomeOfThisUser()) / "PDF";
  const auto until = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> outputs;
  while (true) {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      // Skips PDFs from before this scheduler. If the time cannot be read, the call yields the
      // earliest possible time, so that file is skipped too.
      if (!IsPdfName(entry.path()) || entry.last_write_time(error) < started_) continue;
      found.emplace_back(entry.last_write_time(error), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    outputs.clear();
    for (auto& [time, path] : found) outputs.push_back(path);
    outputs_ = outputs;
    // Checked after the scan, so even a zero limit looks once.
    if (outputs.size() >= count || std::chrono::steady_clock::now() >= until) return outputs;
    std::this_thread::sleep_for(200ms);
  }
}

// Gives -1 if pdfinfo fails or prints no page count. The 6 is the length of "Pages:", and atoi
// skips the blanks after it: "Pages:   3" gives 3.
int PdfPageCount(const std::string& path) {
  const CommandResult info = RunCommand("pdfinfo " + ShellQuote(path) + " 2>/dev/null");
  const std::size_t at = info.output.find("Pages:");
  if (info.status != 0 || at == std::string::npos) return -1;
  return std::atoi(info.output.c_str() + at + 6);
}

// Pages count from 1; the same number as first and last limits the text to one page. A failed
// command is not reported apart from its output.
std::string PdfPageText(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  return RunCommand("pdftotext -layout -f " + n + " -l " + n + " " + ShellQuote(path) + " - 2>/dev/null")
      .output;
}

}  // namespace parlivo::testing

/*
 * Runs shell commands, and through them drives a child program on an X display. XDisplay settles
 * the display's name first; RunningProgram copies it, forks the program with it, and puts it
 * before each xdotool or import command. What a window shows is read by adding the window's origin
 * to the caller's coordinates and cropping the root window there. The waits poll until a deadline
 * and stop early once Running() has reaped the child. An XDisplay should outlive its programs,
 * since its destructor stops an Xvfb it started.
 */
#include "support/x_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace parlivo::testing {
namespace {

using namespace std::chrono_literals;

// A server that hangs counts as not answering, because timeout then exits with 124 instead of 0.
bool DisplayAnswers(const std::string& name) {
  return RunCommand("DISPLAY=" + ShellQuote(name) + " timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1").status ==
         0;
}

}  // namespace

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  // A shell ended by a signal gives -1, the same status as a popen that failed.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: a'b becomes 'a'\''b'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

std::string ArtifactsDir() {
  const char* build = std::getenv("PARLIVO_ARTIFACTS");
  const std::string dir = build ? build : std::filesystem::current_path().string() + "/artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

XDisplay::XDisplay() {
  // An empty DISPLAY counts as unset. When the given display is used, xvfb_ stays -1, so the
  // destructor leaves that server running.
  if (const char* given = std::getenv("DISPLAY"); given && *given && DisplayAnswers(given)) {
    name_ = given;
    return;
  }
  // Tries :140 to :199, passing over numbers whose socket or lock file exists. If none comes up,
  // name_ stays empty and Ok() is false.
  for (int n = 140; n < 200; ++n) {
    if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
        std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
      continue;
    }
    const std::string name = ":" + std::to_string(n);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      // In a process group of its own, the server does not get a Ctrl+C typed at the test's
      // terminal.
      setpgid(0, 0);
      freopen("/dev/null", "w", stderr);
      // No reset when its last client leaves: a program connecting then would be refused.
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
             nullptr);
      // _exit keeps the child from running the test process's exit handlers or flushing its copied
      // output buffers.
      _exit(127);
    }
    for (int tries = 0; tries < 100; ++tries) {
      if (DisplayAnswers(name)) {
        name_ = name;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
    kill(xvfb_, SIGTERM);
    // Reaped before the next number is tried, so no zombie is left behind.
    waitpid(xvfb_, nullptr, 0);
    xvfb_ = -1;
  }
}

XDisplay::~XDisplay() {
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }
}

RunningProgram::RunningProgram(const XDisplay& display, const std::string& home, const std::string& workDir)
    : display_(display.Name()) {
  const std::string runtime = "/tmp/parlivo-test-runtime-" + std::to_string(getuid());
  std::filesystem::create_directories(runtime);
  // The runtime folder must be open to its owner alone, which create_directories does not ensure
  // under an ordinary umask.
  chmod(runtime.c_str(), 0700);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // WaitForExit gives 126 when the working folder could not be entered and 127 when the program
    // could not be started.
    if (chdir(workDir.c_str()) != 0) _exit(126);
    setenv("HOME", home.c_str(), 1);
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    execl(PARLIVO_BINARY, PARLIVO_BINARY, nullptr);
    _exit(127);
  }
}

RunningProgram::~RunningProgram() {
  // Running() comes first because a reaped child's pid may already belong to another process.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// waitpid hands over an exit status only once, so it is kept in exitStatus_ and later calls answer
// from there.
bool RunningProgram::Running() {
  if (pid_ <= 0 || exitStatus_ != -1) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // Death by a signal is told as a shell does: SIGKILL, 9, gives 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int RunningProgram::WaitForExit(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(50ms);
  }
  return exitStatus_;
}

// The arguments reach the shell as they are, so callers must quote titles and text with
// ShellQuote.
CommandResult RunningProgram::Xdo(const std::string& arguments) {
  return RunCommand("DISPLAY=" + ShellQuote(display_) + " timeout 20 xdotool " + arguments + " 2>/dev/null");
}

std::string RunningProgram::FindWindow(const std::string& title, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && Running()) {
    // xdotool takes the name as a regular expression. The anchors make "Help" miss a window called
    // "Help index", but special characters in the title keep their meaning.
    const CommandResult found = Xdo("search --onlyvisible --name " + ShellQuote("^" + title + "$"));
    // When several windows match, the first id printed is taken.
    if (found.status == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

namespace {

// Where the window's client area lies on the screen.
std::pair<int, int> WindowOrigin(RunningProgram& program, const std::string& window) {
  const std::string geometry = program.Xdo("getwindowgeometry --shell " + window).output;
  int left = 0, top = 0;
  if (const auto x = geometry.find("X="); x != std::string::npos) left = std::atoi(geometry.c_str() + x + 2);
  if (const auto y = geometry.find("Y="); y != std::string::npos) top = std::atoi(geometry.c_str() + y + 2);
  return {left, top};
}

// The import command that writes a rectangle of the window as raw 8-bit RGB.
std::string RegionAsRgb(RunningProgram& program, const std::string& display, const std::string& window, int x,
                        int y, int width, int height) {
  const auto [left, top] = WindowOrigin(program, window);
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left + x) +
                           "+" + std::to_string(top + y);
  return "DISPLAY=" + ShellQuote(display) + " timeout 20 import -window root -crop " + crop +
         " -depth 8 rgb:- 2>/dev/null";
}

}  // namespace

std::string RunningProgram::RegionDigest(const std::string& window, int x, int y, int width, int height) {
  return RunCommand(RegionAsRgb(*this, display_, window, x, y, width, height) + " | md5sum").output;
}

Pixels RunningProgram::RegionPixels(const std::string& window, int x, int y, int width, int height) {
  Pixels pixels{width, height, RunCommand(RegionAsRgb(*this, display_, window, x, y, width, height)).output};
  // A capture of the wrong size is dropped whole, so nobody counts misplaced pixels: 10 by 4 must
  // give 120 bytes. Width and height stay as asked.
  if (pixels.rgb.size() != static_cast<std::size_t>(width) * height * 3) pixels.rgb.clear();
  return pixels;
}

std::string RunningProgram::PixelAt(const std::string& window, int x, int y) {
  const auto [left, top] = WindowOrigin(*this, window);
  const std::string crop = "1x1+" + std::to_string(left + x) + "+" + std::to_string(top + y);
  return RunCommand("DISPLAY=" + ShellQuote(display_) + " timeout 20 import -window root -crop " + crop +
                    " -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info: 2>/dev/null")
      .output;
}

// The colours are compared as text, so rgb must be written as PixelAt gives it, such as "255,0,0"
// without spaces.
bool RunningProgram::WaitForPixel(const std::string& window, int x, int y, const std::string& rgb, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && Running()) {
    if (PixelAt(window, x, y) == rgb) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

// Pass as from an earlier RegionDigest of the same rectangle; a change made before this call then
// counts too.
bool RunningProgram::WaitForRegionChange(const std::string& window, int x, int y, int width, int height,
                                         const std::string& from, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && Running()) {
    if (RegionDigest(window, x, y, width, height) != from) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

std::string RunningProgram::Screenshot(const std::string& name) {
  const std::string path = ArtifactsDir() + "/" + name + ".png";
  RunCommand("DISPLAY=" + ShellQuote(display_) + " timeout 20 import -window root " + ShellQuote(path) +
             " 2>/dev/null");
  return path;
}

}  // namespace parlivo::testing

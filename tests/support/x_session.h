// Running the real program in a real X server, as a person would: a display
// (the one given, or an Xvfb of the test's own), the program started with a
// home folder and a working folder of the test's choosing, xdotool for keys
// and clicks, and screenshots kept as test artifacts.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace parlivo::testing {

// The pixels of a rectangle of the screen, row by row, three bytes (r, g, b) each.
struct Pixels {
  int width = 0;
  int height = 0;
  std::string rgb;
  // How many pixels satisfy `test`, given r, g and b.
  template <typename Test>
  int Count(Test test) const {
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      if (test(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
               static_cast<unsigned char>(rgb[i + 2]))) {
        ++count;
      }
    }
    return count;
  }
};

// Output of a shell command (its standard output), and its exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult RunCommand(const std::string& command);
std::string ShellQuote(const std::string& text);

class XDisplay {
 public:
  XDisplay();  // uses $DISPLAY, or starts an Xvfb of its own
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  const std::string& Name() const { return name_; }
  bool Ok() const { return !name_.empty(); }

 private:
  std::string name_;
  pid_t xvfb_ = -1;
};

class RunningProgram {
 public:
  // Starts the program with HOME = home and the current folder = workDir.
  RunningProgram(const XDisplay& display, const std::string& home, const std::string& workDir);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The id of the window titled `title`, found within a few seconds; empty if not.
  std::string FindWindow(const std::string& title, int seconds = 15);
  // Runs xdotool with these arguments on the program's display.
  CommandResult Xdo(const std::string& arguments);
  // Takes a screenshot of the whole screen into the artifacts folder; gives its path.
  std::string Screenshot(const std::string& name);
  // The colour of a pixel of the window's client area, as "r,g,b".
  std::string PixelAt(const std::string& window, int x, int y);
  bool WaitForPixel(const std::string& window, int x, int y, const std::string& rgb, int seconds);
  // A digest of what a rectangle of the window shows, to see it change.
  std::string RegionDigest(const std::string& window, int x, int y, int width, int height);
  // What a rectangle of the window shows, pixel by pixel.
  Pixels RegionPixels(const std::string& window, int x, int y, int width, int height);
  bool WaitForRegionChange(const std::string& window, int x, int y, int width, int height,
                           const std::string& from, int seconds);
  // Waits for the program to end; its exit status, or -1 when it did not end in time.
  int WaitForExit(int seconds);
  bool Running();
  pid_t Pid() const { return pid_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

// Where screenshots and other artifacts of the tests go.
std::string ArtifactsDir();

}  // namespace parlivo::testing

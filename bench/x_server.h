// An X server of the benchmark's own for its measuring processes, so that the
// rounds run in the main window on X as the program does: each pump that asks
// the window system reads from the X connection, and what it paints is
// flushed to the server, which costs several times what Qt's offscreen
// platform costs.
#pragma once

#include <sys/types.h>

#include <string>

namespace parlivo::bench {

class XServer {
 public:
  // Starts Xvfb on the first display from :141 to :190 that no other holds;
  // Display() is empty when there was none, or no Xvfb.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace parlivo::bench

// Watches the real program's search rounds from outside, as its user gets
// them: the bytes the process has read (rchar of /proc/PID/io, all its
// threads) every 150 microseconds, cut into rounds where the reading pauses
// (bench/read_rounds.h); and with --ping WINDOW, how long the window goes
// unserved: _NET_WM_PING is sent to it one ping after the other, each as soon
// as the last was answered, so that each waits for the next moment the
// program serves its window (Qt answers pings from its event loop). While
// it pings, the probe stands in for the window manager that the Xvfb lacks.
//
//   window_probe PID STRETCHES [--ping WINDOW] [--timeout SECONDS]
//
// prints "ready" once it watches, then waits for STRETCHES stretches of
// reading (the first round of a message and the round that follows it at
// once make one) and prints a line for each round found in them:
//   round=N ms=... bytes=... main_run_ms=... main_wait_ms=... unserved_ms=...
// (the main thread's time on a processor and waiting for one, from its
// schedstat; unserved_ms: the longest wait for a ping's answer sent during
// the round, -1 without --ping) and the longest wait outside the rounds.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/read_rounds.h"

namespace parlivo::bench {
namespace {

constexpr long kSampleEveryNs = 150'000;
// Fruitless rounds are half a second apart and more; a round never stops reading this long.
constexpr double kPauseMs = 200;
// Less than this is the window's own reading (a picture, a font), no round.
constexpr std::uint64_t kFewestRoundBytes = 1 << 20;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The process's rchar, or false once it has gone.
bool ReadBytes(int io, std::uint64_t& bytes) {
  char text[512];
  const ssize_t n = pread(io, text, sizeof text - 1, 0);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* field = std::strstr(text, "rchar:");
  if (!field) return false;
  bytes = std::strtoull(field + 6, nullptr, 10);
  return true;
}

// The main thread's time on a processor and waiting for one, from its schedstat.
bool ReadSchedule(int schedstat, double& runMs, double& waitMs) {
  char text[128];
  const ssize_t n = pread(schedstat, text, sizeof text - 1, 0);
  if (n <= 0) return false;
  text[n] = '\0';
  char* end = nullptr;
  runMs = std::strtoull(text, &end, 10) / 1e6;
  waitMs = std::strtoull(end, nullptr, 10) / 1e6;
  return true;
}

// Pings one window, one ping at a time, and keeps each one's wait.
class WindowPinger {
 public:
  struct Ping {
    double sentMs, waitedMs;
  };

  explicit WindowPinger(xcb_window_t window) : window_(window) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
      std::fprintf(stderr, "window_probe: no X connection\n");
      std::exit(1);
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    protocols_ = Atom("WM_PROTOCOLS");
    ping_ = Atom("_NET_WM_PING");
    // The answers go to the root window, to the one who redirects its
    // children: the window manager, which an Xvfb of its own has none of.
    // So the probe is one meanwhile, and does as each window asks (Serve).
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~WindowPinger() { xcb_disconnect(connection_); }

  int Descriptor() const { return xcb_get_file_descriptor(connection_); }

  // Takes the answers that came and sends the next ping when none waits.
  void Serve(double nowMs) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const std::uint8_t type = event->response_type & 0x7f;
      if (type == XCB_MAP_REQUEST)
        xcb_map_window(connection_, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
      if (type == XCB_CONFIGURE_REQUEST) PassOn(*reinterpret_cast<xcb_configure_request_event_t*>(event));
      if (type == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == protocols_ && message->data.data32[0] == ping_ &&
            message->data.data32[1] == sequence_ && waiting_) {
          pings.push_back({sentMs_, nowMs - sentMs_});
          waiting_ = false;
        }
      }
      std::free(event);
    }
    if (waiting_) {
      xcb_flush(connection_);
      return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = protocols_;
    message.data.data32[0] = ping_;
    message.data.data32[1] = ++sequence_;
    message.data.data32[2] = window_;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    sentMs_ = nowMs;
    waiting_ = true;
  }

  std::vector<Ping> pings;

 private:
  void PassOn(const xcb_configure_request_event_t& request) {
    std::uint32_t values[7];
    int n = 0;
    const std::uint16_t mask = request.value_mask;
    if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<std::uint32_t>(request.x);
    if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<std::uint32_t>(request.y);
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = request.width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = request.height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = request.border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = request.sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = request.stack_mode;
    xcb_configure_window(connection_, request.window, mask, values);
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_, root_ = 0;
  xcb_atom_t protocols_ = XCB_NONE, ping_ = XCB_NONE;
  std::uint32_t sequence_ = 0;
  bool waiting_ = false;
  double sentMs_ = 0;
};

// The samples kept: each change of the bytes, and the last sample before it.
class SampleLog {
 public:
  void Add(ReadSample sample) {
    if (!kept_.empty() && sample.bytes == kept_.back().bytes) {
      pending_ = sample;
      hasPending_ = true;
      return;
    }
    if (hasPending_) kept_.push_back(pending_);
    hasPending_ = false;
    kept_.push_back(sample);
  }
  std::vector<ReadSample> All() const {
    std::vector<ReadSample> all = kept_;
    if (hasPending_) all.push_back(pending_);
    return all;
  }
  double LastChangeMs() const { return kept_.empty() ? 0 : kept_.back().ms; }

 private:
  std::vector<ReadSample> kept_;
  ReadSample pending_;
  bool hasPending_ = false;
};

// The longest wait of a ping sent from `fromMs` to `toMs`; -1 for none.
double LongestWait(const std::vector<WindowPinger::Ping>& pings, double fromMs, double toMs) {
  double longest = -1;
  for (const auto& ping : pings)
    if (ping.sentMs >= fromMs && ping.sentMs <= toMs) longest = std::max(longest, ping.waitedMs);
  return longest;
}

int Watch(int pid, std::size_t stretchesWanted, xcb_window_t window, double timeoutMs) {
  const std::string path = "/proc/" + std::to_string(pid) + "/io";
  const std::string schedule = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat";
  const int io = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int schedstat = open(schedule.c_str(), O_RDONLY | O_CLOEXEC);
  if (io < 0 || schedstat < 0) {
    std::perror(path.c_str());
    return 1;
  }
  const auto sample = [&](double ms, ReadSample& s) {
    s.ms = ms;
    return ReadBytes(io, s.bytes) && ReadSchedule(schedstat, s.mainRunMs, s.mainWaitMs);
  };
  prctl(PR_SET_TIMERSLACK, 1UL);  // wake on time, not up to 50 microseconds late
  std::unique_ptr<WindowPinger> pinger;
  if (window != 0) pinger = std::make_unique<WindowPinger>(window);

  const double start = NowMs();
  SampleLog log;
  ReadSample now{};
  if (!sample(0, now)) return 1;
  log.Add(now);
  std::printf("ready\n");
  std::fflush(stdout);
  bool gone = false;
  for (;;) {
    if (pinger) {
      pollfd wait{pinger->Descriptor(), POLLIN, 0};
      const timespec step{0, kSampleEveryNs};
      ppoll(&wait, 1, &step, nullptr);
    } else {
      const timespec step{0, kSampleEveryNs};
      clock_nanosleep(CLOCK_MONOTONIC, 0, &step, nullptr);
    }
    if (!sample(NowMs() - start, now)) {
      gone = true;
      break;
    }
    log.Add(now);
    if (pinger) pinger->Serve(now.ms);
    if (now.ms > timeoutMs) break;
    if (now.ms - log.LastChangeMs() >= kPauseMs &&
        StretchesOfReading(log.All(), kPauseMs, kFewestRoundBytes).size() >= stretchesWanted)
      break;
  }
  const std::vector<ReadSample> samples = log.All();
  const std::vector<ReadStretch> stretches = StretchesOfReading(samples, kPauseMs, kFewestRoundBytes);
  const std::vector<MeasuredRound> rounds = RoundsOf(samples, stretches);
  const std::vector<WindowPinger::Ping> none;
  const auto& pings = pinger ? pinger->pings : none;
  int n = 0;
  for (const MeasuredRound& round : rounds) {
    std::printf("round=%d ms=%.2f bytes=%llu main_run_ms=%.2f main_wait_ms=%.2f unserved_ms=%.2f\n", ++n,
                round.ms, static_cast<unsigned long long>(round.bytes), round.mainRunMs, round.mainWaitMs,
                LongestWait(pings, round.startMs, round.startMs + round.ms));
  }
  double outside = -1;
  for (const auto& ping : pings) {
    bool inRound = false;
    for (const ReadStretch& s : stretches)
      inRound = inRound || (ping.sentMs >= samples[s.first].ms && ping.sentMs <= samples[s.last].ms);
    if (!inRound) outside = std::max(outside, ping.waitedMs);
  }
  std::printf("stretches=%zu pings=%zu unserved_outside_rounds_ms=%.2f\n", stretches.size(), pings.size(),
              outside);
  if (gone) std::fprintf(stderr, "window_probe: the program ended\n");
  if (stretches.size() < stretchesWanted) {
    std::fprintf(stderr, "window_probe: %zu of %zu stretches of reading seen\n", stretches.size(),
                 stretchesWanted);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace parlivo::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PID STRETCHES [--ping WINDOW] [--timeout SECONDS]\n", argv[0]);
    return 2;
  }
  xcb_window_t window = 0;
  double timeoutMs = 120'000;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--ping") == 0)
      window = static_cast<xcb_window_t>(std::strtoul(argv[i + 1], nullptr, 0));
    if (std::strcmp(argv[i], "--timeout") == 0) timeoutMs = std::atof(argv[i + 1]) * 1e3;
  }
  return parlivo::bench::Watch(std::atoi(argv[1]), static_cast<std::size_t>(std::atol(argv[2])), window,
                               timeoutMs);
}

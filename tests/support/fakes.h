// Stand-ins for the machine in tests that need no window: a pump that runs the
// test's own "user" at every pump, a random source that gives scripted draws,
// dialogs and a printer that record what they were asked.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host.h"
#include "shell/chat_state.h"
#include "support/memory_drive.h"
#include "support/memory_program_files.h"

namespace parlivo::testing {

class FakePump : public EventPump {
 public:
  std::function<void()> onPump;  // runs inside every pump and wait
  long pumps = 0;
  long waits = 0;
  void Pump() override {
    ++pumps;
    if (onPump) onPump();
  }
  void WaitForEvents() override {
    ++waits;
    if (onPump) onPump();
  }
  // The length of every timed wait asked for, in order, and how much of it
  // each call lets pass (0: all of it, as if no event came).
  std::vector<int> timedWaits;
  int timedWaitStepMs = 0;
  int WaitForEventsUpTo(int milliseconds) override {
    timedWaits.push_back(milliseconds);
    if (onPump) onPump();
    return timedWaitStepMs > 0 ? std::max(0, milliseconds - timedWaitStepMs) : 0;
  }
};

// Gives the queued draws first (each taken modulo n), then a seeded generator's.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(unsigned seed = 1) : engine_(seed) {}
  std::deque<int> script;
  std::vector<int> bounds;  // the n of every draw, in order
  int reseeds = 0;
  void SeedFromClock() override { ++reseeds; }
  int Draw(int n) override {
    bounds.push_back(n);
    if (!script.empty()) {
      const int value = script.front();
      script.pop_front();
      return value % n;
    }
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
  }

 private:
  std::mt19937 engine_;
};

class RecordingDialogs : public Dialogs {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::pair<int, int>> questionPositions;
  std::vector<int> ioErrors;
  bool answerYes = false;
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool ConfirmYesCancel(std::string_view text, int x, int y) override {
    questions.emplace_back(text);
    questionPositions.emplace_back(x, y);
    return answerYes;
  }
  void ShowIoError(int code) override { ioErrors.push_back(code); }
};

class MemoryPrinter : public PrinterOutput {
 public:
  std::vector<std::string> lines;
  Font font;
  bool open = false;
  int jobs = 0;
  int failOpen = 0, failWrite = 0, failClose = 0;  // result codes to give
  int Open(const Font& f) override {
    if (failOpen) return failOpen;
    font = f;
    open = true;
    ++jobs;
    return 0;
  }
  int WriteLine(std::string_view line) override {
    if (failWrite) return failWrite;
    lines.emplace_back(line);
    return 0;
  }
  int Close() override {
    open = false;
    return failClose;
  }
};

class RecordingPictures : public PictureLoader {
 public:
  std::vector<std::string> loaded;
  bool succeed = true;
  bool LoadPicture(std::string_view path) override {
    loaded.emplace_back(path);
    return succeed;
  }
};

// What a chat state needs beside its drive, pump and random source when a
// test makes a real window of it (the window brings its own message boxes and
// picture loader): an empty program folder in memory and a recording printer.
struct WindowHostParts {
  MemoryProgramFiles programFiles;
  MemoryPrinter printer;
  // Wires these and the given parts into the state, and starts its query engine.
  void Wire(ChatState& state, DriveFiles& drive, EventPump& pump, RandomSource& random);
};

// A chat state wired to the fakes, with its blocks allocated and the query
// engine started, as at program start. The drive and the program folder are
// empty ones held in memory; tests fill them, or put others in their place.
struct TestChat {
  TestChat();
  ChatState state;
  MemoryDrive drive;
  MemoryProgramFiles programFiles;
  FakePump pump;
  ScriptedRandom random;
  RecordingDialogs dialogs;
  MemoryPrinter printer;
  RecordingPictures pictures;
  // Makes every typing delay end at its first pump, as if its timer had fired.
  void EndDelaysAtOnce();
};

}  // namespace parlivo::testing

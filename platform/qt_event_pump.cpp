#include "platform/qt_event_pump.h"

#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace parlivo {
namespace {

constexpr std::int64_t kPumpIntervalNanoseconds = 1'000'000;

// The coarse monotonic clock is read from memory without a system call (a few
// nanoseconds); its steps of 1 to 4 ms are fine enough for the pump.
std::int64_t CoarseNowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

QtEventPump::QtEventPump() : lastPumpNanoseconds_(CoarseNowNanoseconds() - kPumpIntervalNanoseconds) {
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
}

void QtEventPump::Pump() {
  const std::int64_t now = CoarseNowNanoseconds();
  if (now - lastPumpNanoseconds_ < kPumpIntervalNanoseconds) return;
  ++realPumps_;
  QCoreApplication::processEvents();
  lastPumpNanoseconds_ = CoarseNowNanoseconds();
}

void QtEventPump::WaitForEvents() {
  ++realPumps_;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  lastPumpNanoseconds_ = CoarseNowNanoseconds();
}

// The timer's own event wakes the blocked wait when nothing else has come.
int QtEventPump::WaitForEventsUpTo(int milliseconds) {
  if (milliseconds <= 0) {
    Pump();
    return 0;
  }
  QElapsedTimer clock;
  clock.start();
  wake_.start(milliseconds);
  WaitForEvents();
  wake_.stop();
  const qint64 left = milliseconds - clock.elapsed();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace parlivo

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/qt_event_pump.h"
#include "platform_test_support.h"

namespace parlivo {
namespace {

class QtEventPumpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
};

TEST_F(QtEventPumpTest, PendingWorkRunsWithinAFewMillisecondsOfPumping) {
  QtEventPump pump;
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  QElapsedTimer clock;
  clock.start();
  while (!ran && clock.elapsed() < 1000) pump.Pump();
  EXPECT_TRUE(ran);
  EXPECT_LT(clock.elapsed(), 50);
}

TEST_F(QtEventPumpTest, ManyPumpsInARowAskTheWindowSystemRarely) {
  QtEventPump pump;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 1'000'000; ++i) pump.Pump();
  const qint64 elapsedMs = clock.elapsed();
  // At most one real pump per millisecond (plus the first).
  EXPECT_LE(pump.RealPumps(), elapsedMs + 2);
}

TEST_F(QtEventPumpTest, WaitReturnsWhenAnEventArrives) {
  QtEventPump pump;
  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  QElapsedTimer clock;
  clock.start();
  while (!fired && clock.elapsed() < 2000) pump.WaitForEvents();
  EXPECT_TRUE(fired);
  EXPECT_GE(clock.elapsed(), 25);
}

// With nothing to do the timed wait sleeps its time through in a call or two
// rather than spinning; an event that comes ends it with the rest left over.
TEST_F(QtEventPumpTest, TimedWaitSleepsUntilItsTimeOrAnEvent) {
  QtEventPump pump;
  QElapsedTimer clock;
  clock.start();
  int calls = 0;
  for (int left = 200; left > 0; ++calls) left = pump.WaitForEventsUpTo(left);
  EXPECT_GE(clock.elapsed(), 195);
  EXPECT_LE(calls, 5) << "a wait without events should not come back again and again";

  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  clock.restart();
  int left = 5000;
  while (!fired && left > 0) left = pump.WaitForEventsUpTo(left);
  EXPECT_TRUE(fired);
  EXPECT_GT(left, 4000);
  EXPECT_EQ(pump.WaitForEventsUpTo(0), 0);
}

}  // namespace
}  // namespace parlivo

// The message pump of the program's long loops. The search pumps after every
// line it tests, so a pump with nothing to do has to cost next to nothing:
// the window system is asked only when a millisecond has passed since it was
// last asked, which still lets End Chat take effect within a few milliseconds.
#pragma once

#include <QTimer>
#include <cstdint>

#include "platform/host.h"

namespace parlivo {

class QtEventPump : public EventPump {
 public:
  QtEventPump();
  void Pump() override;
  void WaitForEvents() override;
  int WaitForEventsUpTo(int milliseconds) override;
  long RealPumps() const { return realPumps_; }  // how often the window system was asked

 private:
  std::int64_t lastPumpNanoseconds_ = 0;
  long realPumps_ = 0;
  QTimer wake_;  // ends a timed wait when no event has come
};

}  // namespace parlivo

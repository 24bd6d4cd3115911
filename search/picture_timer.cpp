/*
 * Ends a picture's display; the timer stays off until ShowPicture restarts it.
 */
#include "search/picture_timer.h"

namespace parlivo {

void imagetimerTimer(ChatState& state) {
  state.Form1.imagetimer.SetEnabled(false);
  state.Form1.Image1.SetVisible(false);
}

}  // namespace parlivo

// A ring round the control that has the keyboard focus, in every window of
// the program, drawn by the program's style (platform/qt_contrast_style.h)
// so that it stands out from the ground round the control. It follows the
// focus wherever Tab, a click, an accelerator or the program moves it; it
// takes no focus and no clicks, and leaves the tab order as it is.
#pragma once

namespace parlivo {

// Starts the ring following the focus; once, after the application is made.
void FollowFocusWithRing();

}  // namespace parlivo

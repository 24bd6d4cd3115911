// The keys of a scroll bar as the layout's toolkit gives them: Right and Down
// move towards the maximum, Left and Up towards the minimum, one step at a
// time; a page is one step too (the focus slider has only four positions);
// Home and End go to the ends.
#pragma once

namespace parlivo {

enum class SliderKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The position after the key, kept within minimum..maximum.
int SliderPositionAfter(SliderKey key, int position, int minimum, int maximum);

}  // namespace parlivo

// Gives a scroll bar the keys of the layout's toolkit (shell/slider_keys.h)
// instead of Qt's, where Right lowers a horizontal bar's value.
#pragma once

class QScrollBar;

namespace parlivo {

void UseToolkitSliderKeys(QScrollBar* bar);

}  // namespace parlivo

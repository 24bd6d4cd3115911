// A label whose caption changes far more often than a screen shows frames:
// the progress dots change with every file the search takes up, hundreds of
// thousands of times a second on a warm drive. Each new caption set in the
// widget costs Qt a restyle of its size, a posted layout request, a region
// marked dirty and a paint flushed to the X server; so the caption goes to
// the widget, and is painted, at most once a frame, and always the last one:
// a caption that comes within the frame after the last paint is shown when
// the frame is over (from the next pump). Anything else the label shows
// (place, colours, visibility) goes to the widget at once, with the caption
// as it stands.
#pragma once

#include "shell/controls.h"

class QLabel;

namespace parlivo {

// Binds `model` to `label` as BindLabel does, captions paced at one every
// `frameMs` milliseconds. The model's Repaint paints at once when the last
// paint is a frame old, else the paint comes at the frame's end.
void BindPacedLabel(LabelModel& model, QLabel* label, const TextCodec& codec, int frameMs);

}  // namespace parlivo

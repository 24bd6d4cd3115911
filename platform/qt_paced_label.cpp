#include "platform/qt_paced_label.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "platform/qt_control_binders.h"

namespace parlivo {
namespace {

// What the widget was last given of its model, but the caption.
struct Shown {
  int left = 0, top = 0;
  Rgb color, fontColor;
  bool visible = false, enabled = false;

  static Shown Of(const LabelModel& model) {
    return {model.Left(), model.Top(), model.Color(), model.FontColor(), model.Visible(), model.Enabled()};
  }
  bool operator==(const Shown&) const = default;
};

// The label's pace: owned by the widget, so that it goes with it.
class Pacing : public QObject {
 public:
  Pacing(LabelModel& model, QLabel* label, const TextCodec& codec, int frameMs)
      : QObject(label), model_(model), label_(label), codec_(codec), frameMs_(frameMs) {
    frameEnd_.setSingleShot(true);
    frameEnd_.setTimerType(Qt::PreciseTimer);
    connect(&frameEnd_, &QTimer::timeout, this, [this] {
      ShowNow();
      Paint();
    });
  }

  void Changed() {
    if (Shown::Of(model_) == shown_) {
      if (held_) return;  // the frame's end shows it
      if (InFrame()) {
        held_ = true;
        frameEnd_.start(std::max<qint64>(0, frameMs_ - lastPaint_.elapsed()));
        return;
      }
    }
    ShowNow();
  }

  void Repaint() {
    if (held_) return;  // painted as the frame ends
    if (InFrame()) {
      label_->update();
      return;
    }
    Paint();
  }

  void ShowNow() {
    MirrorLabel(model_, label_, codec_);
    shown_ = Shown::Of(model_);
    held_ = false;
    frameEnd_.stop();
  }

 private:
  bool InFrame() const { return lastPaint_.isValid() && lastPaint_.elapsed() < frameMs_; }
  void Paint() {
    label_->repaint();
    lastPaint_.start();
  }

  LabelModel& model_;
  QLabel* label_;
  const TextCodec& codec_;
  const int frameMs_;
  Shown shown_;
  bool held_ = false;  // a caption waits for the frame's end
  QElapsedTimer lastPaint_;
  QTimer frameEnd_;
};

}  // namespace

void BindPacedLabel(LabelModel& model, QLabel* label, const TextCodec& codec, int frameMs) {
  auto* pacing = new Pacing(model, label, codec, frameMs);
  model.onChange = [pacing] { pacing->Changed(); };
  model.onRepaint = [pacing] { pacing->Repaint(); };
  pacing->ShowNow();
}

}  // namespace parlivo

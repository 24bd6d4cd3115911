// A word-wrapped banner that lies partly beneath another one (Label11 beneath
// Label16): what the upper banner covers stays hidden, as the layout means,
// but a word that the upper banner's right edge would cut in two moves right
// of that edge, with the rest of its line after it, so that it is read whole.
#pragma once

#include <QLabel>
#include <QRect>

namespace parlivo {

class CoveredBanner : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
  // The upper banner's rectangle in this banner's coordinates.
  void SetCover(const QRect& cover) {
    cover_ = cover;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect cover_;
};

}  // namespace parlivo

// A valid uncompressed bitmap file of a given size, made by Qt, for the
// tests that show pictures or damage them.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace parlivo::testing {

inline QByteArray BitmapBytes(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "BMP");
  return bytes;
}

}  // namespace parlivo::testing

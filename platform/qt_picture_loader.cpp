#include "platform/qt_picture_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace parlivo {
namespace {

std::uint32_t Little(const QByteArray& bytes, int at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

bool BitmapHeaderIsSane(const QByteArray& bytes, std::int64_t maxDecodedBytes) {
  // File header of 14 bytes, then the size of the info header at 14.
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t pixelOffset = Little(bytes, 10, 4);
  const std::uint32_t infoSize = Little(bytes, 14, 4);
  std::int64_t width = 0, height = 0, bitCount = 0, compression = 0;
  if (infoSize == 12) {  // the old core header: 16-bit sizes
    width = Little(bytes, 18, 2);
    height = Little(bytes, 20, 2);
    bitCount = Little(bytes, 24, 2);
  } else if (infoSize >= 40 && bytes.size() >= 34) {
    width = static_cast<std::int32_t>(Little(bytes, 18, 4));
    height = std::llabs(static_cast<std::int32_t>(Little(bytes, 22, 4)));  // negative: drawn top down
    bitCount = Little(bytes, 28, 2);
    compression = Little(bytes, 30, 4);
  } else {
    return false;
  }
  // Divided rather than multiplied: a header may claim 2^31 by 2^31 pixels.
  if (width <= 0 || height <= 0 || width > maxDecodedBytes / 4 / height) return false;
  // The decoder stops quietly at the end of a file cut short and leaves the
  // missing rows as the memory held them, so every row must be in the file.
  // Run-length coded rows cannot be counted in advance: those are refused.
  if (compression != 0 && compression != 3) return false;  // plain and bit-field pixels only
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return false;
  }
  const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
  return pixelOffset >= 14 + infoSize && pixelOffset + stride * height <= bytes.size();
}

QtPictureLoader::QtPictureLoader(QLabel* image, DriveFiles* drives) : image_(image), drives_(drives) {
  image_->setScaledContents(false);
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool QtPictureLoader::ReadWhole(std::string_view path, QByteArray& bytes) {
  std::unique_ptr<ReadFile> file;
  if (!drives_ || drives_->OpenForReading(path, file) != kIoOk) return false;
  std::int64_t size = 0;
  bool ok = file->Size(size) == kIoOk && size > 0 && size <= static_cast<std::int64_t>(kMaxFileBytes);
  if (ok) {
    bytes.resize(static_cast<qsizetype>(size));
    std::size_t got = 0;
    ok = file->Read(bytes.data(), bytes.size(), got) == kIoOk;
    bytes.resize(static_cast<qsizetype>(got));
  }
  file->Close();
  return ok;
}

bool QtPictureLoader::LoadPicture(std::string_view path) {
  QByteArray bytes;
  if (!ReadWhole(path, bytes)) return false;
  if (!BitmapHeaderIsSane(bytes, std::int64_t{kMaxDecodedMegabytes} << 20)) return false;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // Only the bitmap decoder: a file named .bmp is shown only if it is one.
  QImageReader reader(&buffer, "bmp");
  reader.setAllocationLimit(kMaxDecodedMegabytes);
  const QImage picture = reader.read();
  if (picture.isNull()) return false;
  image_->setPixmap(QPixmap::fromImage(picture));
  return true;
}

}  // namespace parlivo

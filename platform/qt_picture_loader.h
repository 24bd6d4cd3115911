// Loads a bitmap of the drive into the picture control Image1. The file is
// read through the drive layer (for reading only, at most a few megabytes),
// its header is checked before anything is decoded, and Qt decodes it with a
// memory limit, so a bitmap that claims an enormous size is refused.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/host.h"

class QByteArray;
class QLabel;

namespace parlivo {

class QtPictureLoader : public PictureLoader {
 public:
  static constexpr std::size_t kMaxFileBytes = 8u << 20;
  static constexpr int kMaxDecodedMegabytes = 32;

  QtPictureLoader(QLabel* image, DriveFiles* drives);
  bool LoadPicture(std::string_view path) override;

 private:
  bool ReadWhole(std::string_view path, QByteArray& bytes);

  QLabel* image_;
  DriveFiles* drives_;
};

// True when the bytes begin with a bitmap header whose picture would fit in
// `maxDecodedBytes` at four bytes a pixel.
bool BitmapHeaderIsSane(const QByteArray& bytes, std::int64_t maxDecodedBytes);

}  // namespace parlivo

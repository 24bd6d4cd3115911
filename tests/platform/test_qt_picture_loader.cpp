/*
 * Checks which files QtPictureLoader accepts and how it shows them in a QLabel. Each test writes a
 * file into a temporary folder that PosixDriveFiles presents as drive c, then loads it by its
 * DOS-style path. Bitmaps with false sizes, damaged data, another format or too many bytes must be
 * refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix_drive_files.h"
#include "platform/qt_picture_loader.h"
#include "support/bitmaps.h"
#include "platform_test_support.h"

namespace parlivo {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const QByteArray& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

using testing::BitmapBytes;

// A valid bitmap whose header is changed to claim width x height pixels.
QByteArray ClaimingSize(QByteArray bytes, std::int32_t width, std::int32_t height) {
  // The header holds the width at byte 18 and the height at byte 22, lowest byte first: 100000 is
  // 0x186A0 and is stored as A0 86 01 00. The array came by value, so the caller's bitmap stays as
  // it was.
  for (int i = 0; i < 4; ++i) {
    bytes[18 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
    bytes[22 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
  }
  return bytes;
}

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    drive_ =
        std::make_unique<PosixDriveFiles>(std::vector<std::pair<char, std::string>>{{'c', root_.string()}});
    loader_ = std::make_unique<QtPictureLoader>(&image_, drive_.get());
  }

  // Order matters here: root_ refers into folder_, and loader_ holds plain pointers to image_ and
  // drive_, so it is declared last and destroyed first.
  testing::TempFolder folder_;
  const fs::path& root_ = folder_.Path();
  QLabel image_;
  std::unique_ptr<PosixDriveFiles> drive_;
  std::unique_ptr<QtPictureLoader> loader_;
};

TEST_F(Pictures, ShowsABitmapAtItsOwnSizeFromTheTopLeft) {
  Write(root_ / "Photo.BMP", BitmapBytes(40, 30));
  // The case differs from the name on disk, so the lookup must ignore it.
  ASSERT_TRUE(loader_->LoadPicture("c:\\photo.bmp"));
  EXPECT_EQ(image_.pixmap().size(), QSize(40, 30));
  EXPECT_FALSE(image_.hasScaledContents());
  EXPECT_EQ(image_.alignment(), Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(Pictures, RefusesWhatIsNotASmallValidBitmap) {
  const QByteArray valid = BitmapBytes(8, 8);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
  }
  // The first three keep valid pixel data and lie only about their size; a negative height is how
  // a bitmap marks rows stored from the top down.
  const struct {
    const char* file;
    QByteArray bytes;
  } cases[] = {
      {"huge.bmp", ClaimingSize(valid, 100000, 100000)},
      {"wide.bmp", ClaimingSize(valid, 0x7FFFFFFF, -0x7FFFFFFF)},
      {"zero.bmp", ClaimingSize(valid, 0, 8)},
      {"cut.bmp", valid.left(40)},
      {"text.bmp", QByteArray("just some text, not a picture at all")},
      {"png.bmp", png},
      {"empty.bmp", QByteArray()},
  };
  for (const auto& c : cases) {
    Write(root_ / c.file, c.bytes);
    EXPECT_FALSE(loader_->LoadPicture(std::string("c:\\") + c.file)) << c.file;
  }
  EXPECT_FALSE(loader_->LoadPicture("c:\\missing.bmp"));
  EXPECT_TRUE(image_.pixmap().isNull());  // nothing was shown
}

TEST_F(Pictures, AFileLargerThanTheCapIsNotRead) {
  Write(root_ / "big.bmp", BitmapBytes(8, 8));
  // Growing the file by truncate pads it with zeros and leaves the bitmap at its start intact, so
  // it is the size, one byte over the cap, that is tested.
  ASSERT_EQ(truncate((root_ / "big.bmp").c_str(), QtPictureLoader::kMaxFileBytes + 1), 0);
  EXPECT_FALSE(loader_->LoadPicture("c:\\big.bmp"));
}

}  // namespace
}  // namespace parlivo

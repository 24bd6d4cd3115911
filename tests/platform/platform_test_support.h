// What the platform tests share: the one Qt application of a test program
// (left to the end of the process, so that no Qt object outlives it), and a
// temporary folder that is removed with everything in it.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <filesystem>
#include <string>

namespace parlivo::testing {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "parlivo-platform-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "parlivo-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    chmod(path_.c_str(), 0755);  // a test may have taken the write permission away
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace parlivo::testing

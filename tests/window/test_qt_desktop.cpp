// The desktop's part in the answer's menu, on the real desktop services of Qt
// in an X server of the test's own, with a session bus of its own: an opener
// (xdg-open) that writes down what it was handed, and a file manager that
// answers ShowItems when the test lets it. A file's name is handed on as its
// own bytes, whatever they are; a slow file manager holds neither the chat
// nor gets the folder opened beside it; a failing one gets the folder opened
// once; and where nothing can open the file, the caller is told.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../platform/platform_test_support.h"
#include "platform/qt_desktop.h"
#include "support/x_session.h"

namespace parlivo::testing {
namespace {

// One X server, one session bus and one Qt application on them, for the whole test program.
class DesktopSession : public ::testing::Environment {
 public:
  void SetUp() override {
    display_ = std::make_unique<XDisplay>();
    ASSERT_TRUE(display_->Ok());
    const CommandResult bus = RunCommand("dbus-daemon --session --fork --print-address=1 --print-pid=1");
    std::istringstream lines(bus.output);
    std::string address;
    lines >> address >> busPid_;
    ASSERT_FALSE(address.empty()) << bus.output;
    chmod(folder_.Path().c_str(), 0700);
    std::filesystem::create_directories(Bin());
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("DISPLAY", display_->Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    // Only the test's own opener may be found, never a browser of the machine.
    setenv("PATH", Bin().c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    EnsureQtApplication();
  }
  void TearDown() override {
    delete QCoreApplication::instance();  // before its X server and bus go
    if (busPid_ > 0) kill(busPid_, SIGTERM);
    display_.reset();
  }
  static std::filesystem::path Bin() { return folder_.Path() / "bin"; }
  static std::filesystem::path Folder() { return folder_.Path(); }

 private:
  static inline TempFolder folder_;
  std::unique_ptr<XDisplay> display_;
  pid_t busPid_ = -1;
};

const auto* const kSession = ::testing::AddGlobalTestEnvironment(new DesktopSession);

std::vector<std::string> LinesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lets the window system work until `done` holds, for a few seconds at most.
template <typename Done>
bool PumpUntil(Done done, int milliseconds = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void PumpFor(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// The path a file: URL names, as bytes.
std::string PathOf(const std::string& url) {
  EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(url.substr(7))).toStdString();
}

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    std::filesystem::remove_all(Records());
    std::filesystem::create_directories(Records());
    SetOpener(true);
  }
  ~DesktopTest() override {
    if (fileManager_) {
      fileManager_->kill();
      fileManager_->waitForFinished();
    }
  }

  static std::filesystem::path Records() { return DesktopSession::Folder() / "records"; }
  // The opener of the desktop, there or not.
  void SetOpener(bool there) {
    const std::filesystem::path opener = DesktopSession::Bin() / "xdg-open";
    std::filesystem::remove(opener);
    if (!there) return;
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (Records() / "opened").string()
                          << "'\n";
    chmod(opener.c_str(), 0755);
  }
  std::vector<std::string> Opened() const { return LinesOf(Records() / "opened"); }

  // A file manager on the bus that answers once released, with an error when `fail`.
  void StartFileManager(bool fail) {
    fileManager_ = std::make_unique<QProcess>();
    fileManager_->start(QStringLiteral(PARLIVO_FAKE_FILE_MANAGER),
                        {fail ? QStringLiteral("fail") : QStringLiteral("ok"),
                         QString::fromStdString((Records() / "manager").string()),
                         QString::fromStdString((Records() / "release").string())});
    ASSERT_TRUE(fileManager_->waitForReadyRead(5000)) << "the file manager did not start";
  }
  void ReleaseFileManager() const { std::ofstream(Records() / "release") << "go"; }
  std::vector<std::string> FileManagerGot() const { return LinesOf(Records() / "manager"); }
  bool FileManagerReplied() const {
    const auto lines = FileManagerGot();
    return std::find(lines.begin(), lines.end(), "replied") != lines.end();
  }

  // A file of the drive under a name of these bytes.
  std::string MakeFile(const std::string& name) const {
    const std::string path = (files_.Path() / name).string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "The cat sat on the mat.\n";
    return path;
  }

  // The desktop's word that it could not do what it was asked, counted.
  Desktop::Failed Counted() {
    return [this] { ++failures_; };
  }

  int failures_ = 0;
  TempFolder files_;
  TextCodec codec_;
  QtDesktop desktop_{codec_};
  std::unique_ptr<QProcess> fileManager_;
};

TEST_F(DesktopTest, OpenFileHandsOnTheNamesOwnBytes) {
  const std::pair<const char*, const char*> names[] = {
      {"caf\xE9.txt", "caf%E9.txt"},         // Latin-1, not UTF-8
      {"caf\xC3\xA9.txt", "caf%C3%A9.txt"},  // UTF-8
      {"50% off #1.txt", "50%25%20off%20%231.txt"},
  };
  for (const auto& [name, encoded] : names) {
    std::filesystem::remove(Records() / "opened");
    const std::string path = MakeFile(name);
    desktop_.OpenFile(path, Counted());
    ASSERT_TRUE(PumpUntil([&] { return !Opened().empty(); })) << name;
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0], "file://" + files_.Path().string() + "/" + encoded);
    EXPECT_EQ(PathOf(Opened()[0]), path);  // the opener finds the very file
  }
}

TEST_F(DesktopTest, ASlowFileManagerHoldsNeitherTheChatNorGetsTheFolderOpenedBesideIt) {
  StartFileManager(false);
  // The file manager answers only once the pump has run while it held the call.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ReleaseFileManager(); });
  ticker.start(10);
  const std::string path = MakeFile("caf\xE9.txt");
  desktop_.ShowInFolder(path, Counted());
  ASSERT_TRUE(PumpUntil([&] { return FileManagerReplied(); }));
  EXPECT_EQ(FileManagerGot()[0], "call file://" + files_.Path().string() + "/caf%E9.txt");
  PumpFor(300);  // its answer arrives
  EXPECT_EQ(Opened(), std::vector<std::string>{})
      << "the folder was opened although the file manager showed it";
  EXPECT_EQ(failures_, 0);
}

TEST_F(DesktopTest, WhereNoFileManagerShowsTheFileItsFolderIsOpenedOnce) {
  for (const bool managerThere : {true, false}) {
    std::filesystem::remove(Records() / "opened");
    if (managerThere) {
      StartFileManager(true);
      ReleaseFileManager();
    }
    const std::string path = MakeFile("d\xE9/cat.txt");
    desktop_.ShowInFolder(path, Counted());
    ASSERT_TRUE(PumpUntil([&] { return !Opened().empty(); })) << managerThere;
    PumpFor(300);
    EXPECT_EQ(Opened(), std::vector<std::string>{"file://" + files_.Path().string() + "/d%E9"})
        << managerThere;
    EXPECT_EQ(failures_, 0);
    if (fileManager_) {
      fileManager_->kill();
      fileManager_->waitForFinished();
      fileManager_.reset();
    }
  }
}

TEST_F(DesktopTest, WhereNothingCanOpenTheFileTheCallerIsToldOnce) {
  SetOpener(false);
  const std::string path = MakeFile("cat.txt");
  desktop_.OpenFile(path, Counted());
  PumpFor(100);
  EXPECT_EQ(failures_, 1);

  // Shown in its folder: told once the file manager has failed and no folder could be opened.
  failures_ = 0;
  StartFileManager(true);
  desktop_.ShowInFolder(path, Counted());
  PumpFor(200);
  EXPECT_EQ(failures_, 0);  // the file manager has not answered yet
  ReleaseFileManager();
  ASSERT_TRUE(PumpUntil([&] { return failures_ > 0; }));
  PumpFor(300);
  EXPECT_EQ(failures_, 1);
}

}  // namespace
}  // namespace parlivo::testing

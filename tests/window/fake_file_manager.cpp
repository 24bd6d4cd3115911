// A file manager for the desktop's tests, on their own session bus: it owns
// org.freedesktop.FileManager1, writes each item of a ShowItems call it gets
// into a record file ("call URI"), and answers only once a release file
// appears, with success or, when started with "fail", an error, as a slow or
// broken file manager does; then it writes "replied".
//   fake_file_manager ok|fail RECORD RELEASE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

class FileManager : public QDBusVirtualObject {
 public:
  FileManager(bool fail, QString record, QString release)
      : fail_(fail), record_(std::move(record)), release_(std::move(release)) {
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, [this] { AnswerWhenReleased(); });
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (message.member() != QLatin1String("ShowItems")) return false;
    for (const QString& uri : message.arguments().value(0).toStringList()) Record("call " + uri.toUtf8());
    message.setDelayedReply(true);
    waiting_.append(message);
    poll_.start();
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

 private:
  void AnswerWhenReleased() {
    if (!QFile::exists(release_)) return;
    poll_.stop();
    for (const QDBusMessage& call : waiting_) {
      QDBusConnection::sessionBus().send(
          fail_ ? call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                        QStringLiteral("the file manager could not show it"))
                : call.createReply());
    }
    waiting_.clear();
    Record("replied");
  }
  void Record(const QByteArray& line) {
    QFile file(record_);
    if (file.open(QIODevice::Append)) file.write(line + '\n');
  }

  bool fail_;
  QString record_, release_;
  QTimer poll_;
  QList<QDBusMessage> waiting_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  FileManager manager(QByteArray(argv[1]) == "fail", QString::fromLocal8Bit(argv[2]),
                      QString::fromLocal8Bit(argv[3]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager) ||
      !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}

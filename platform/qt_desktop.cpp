#include "platform/qt_desktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "platform/qt_control_binders.h"

namespace parlivo {
namespace {

// Host paths are the file system's bytes, which Qt reads by the locale.
QUrl UrlOf(const std::string& hostPath) { return QUrl::fromLocalFile(QFile::decodeName(hostPath.c_str())); }

constexpr int kFileManagerWaitMs = 3000;

}  // namespace

void QtDesktop::OpenFile(const std::string& hostPath) { QDesktopServices::openUrl(UrlOf(hostPath)); }

void QtDesktop::ShowInFolder(const std::string& hostPath) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{UrlOf(hostPath).toString()} << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kFileManagerWaitMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return;
  const QFileInfo file(QFile::decodeName(hostPath.c_str()));
  QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

void QtDesktop::CopyText(std::string_view text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ShownText(text, codec_));
}

}  // namespace parlivo

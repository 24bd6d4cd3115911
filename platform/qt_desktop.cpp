#include "platform/qt_desktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "platform/qt_control_binders.h"

namespace parlivo {
namespace {

// A file: URL of the path's own bytes. Qt's own way reads them by the locale,
// which turns a byte that is no UTF-8 into U+FFFD and so names another file.
QUrl UrlOf(const std::string& hostPath) {
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(hostPath).toPercentEncoding("/"),
                           QUrl::StrictMode);
}

std::string FolderOf(const std::string& hostPath) {
  const auto slash = hostPath.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : hostPath.substr(0, slash);
}

void OpenUrl(const QUrl& url, const Desktop::Failed& failed) {
  // False where the desktop has no program to open it with.
  if (!QDesktopServices::openUrl(url) && failed) failed();
}

}  // namespace

void QtDesktop::OpenFile(const std::string& hostPath, Failed failed) { OpenUrl(UrlOf(hostPath), failed); }

void QtDesktop::ShowInFolder(const std::string& hostPath, Failed failed) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QString::fromLatin1(UrlOf(hostPath).toEncoded())} << QString();
  // Not waited for: a file manager slow to start must not hold the chat, and
  // the folder is opened only when it could not show the file, never beside it.
  auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), &calls_);
  QObject::connect(answer, &QDBusPendingCallWatcher::finished, &calls_,
                   [answer, folder = UrlOf(FolderOf(hostPath)), failed = std::move(failed)] {
                     answer->deleteLater();
                     if (answer->isError()) OpenUrl(folder, failed);
                   });
}

void QtDesktop::CopyText(std::string_view text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ShownText(text, codec_));
}

}  // namespace parlivo

// The desktop's part in an answer's menu: a file opened in its default
// program through Qt's desktop services (never a shell or a command line), a
// file shown in the file manager through the standard D-Bus call, asked
// without waiting for its answer, or its folder opened where no file manager
// shows it, and the clipboard. A file's name is handed on as its own bytes.
#pragma once

#include <QObject>

#include "platform/host.h"
#include "shell/controls.h"

namespace parlivo {

class QtDesktop : public Desktop {
 public:
  // `codec` tells how the texts to copy are encoded.
  explicit QtDesktop(const TextCodec& codec) : codec_(codec) {}
  void OpenFile(const std::string& hostPath, Failed failed) override;
  void ShowInFolder(const std::string& hostPath, Failed failed) override;
  void CopyText(std::string_view text) override;

 private:
  const TextCodec& codec_;
  QObject calls_;  // the file manager's calls under way: their answers go with the desktop
};

}  // namespace parlivo

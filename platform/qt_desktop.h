// The desktop's part in an answer's menu: a file opened in its default
// program through Qt's desktop services (never a shell or a command line), a
// file shown in the file manager through the standard D-Bus call, or its
// folder opened where no file manager answers, and the clipboard.
#pragma once

#include "platform/host.h"
#include "shell/controls.h"

namespace parlivo {

class QtDesktop : public Desktop {
 public:
  // `codec` tells how the texts to copy are encoded.
  explicit QtDesktop(const TextCodec& codec) : codec_(codec) {}
  void OpenFile(const std::string& hostPath) override;
  void ShowInFolder(const std::string& hostPath) override;
  void CopyText(std::string_view text) override;

 private:
  const TextCodec& codec_;
};

}  // namespace parlivo

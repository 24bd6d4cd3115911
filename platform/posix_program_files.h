// The program's own folder on the host, where index.dat lives: read for
// reading only, and replaced as a whole (written aside under a fixed name,
// flushed, then renamed over it), so that a failed or killed save leaves the
// old file as it was. In a folder that lets nothing be made or removed in it
// (while the file itself may be written) the file is written in place, and
// emptied where it cannot be deleted. A file the user has protected is never replaced or
// deleted: one whose mode gives its owner no write permission (whoever runs
// the program, root included), one this process cannot read or write, and
// anything that is no plain file. A link is followed to the file it names,
// which is replaced in its own folder and keeps its mode and owner.
#pragma once

#include "platform/host.h"

namespace parlivo {

class PosixProgramFiles : public ProgramFiles {
 public:
  std::string CurrentDirectory() override;
  char Separator() override;
  int ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& into) override;
  int ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) override;
  int DeleteFile(const std::string& path) override;
  bool MayReplace(const std::string& path) override;
};

}  // namespace parlivo

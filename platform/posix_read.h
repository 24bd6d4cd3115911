// Opening and reading host files for reading only, the one way the program
// does it: never blocking (a named pipe in a file's place cannot hang it),
// never a terminal, and nothing but plain files.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace parlivo {

// Opens a plain file for reading; `fd` is valid only when the result is 0.
int OpenPlainFileForReading(const std::string& hostPath, int& fd);
// The same, also giving the status of the open file.
int OpenPlainFileForReading(const std::string& hostPath, int& fd, struct stat& info);

// Reads until `count` bytes have come or the file ends; never more than asked.
int ReadUpTo(int fd, void* into, std::size_t count, std::size_t& got);

}  // namespace parlivo

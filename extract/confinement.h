// The reading program's confinement, applied once before it reads its first
// document and never lifted (confinement.cpp is the whole of it).
#pragma once

namespace parlivo::extract {

struct Confined {
  bool seccomp = false;   // the system-call filter is in force
  bool landlock = false;  // reads are limited to the system's folders (where the kernel has Landlock)
};

// Confines this process for good: no new privileges; limits on address
// space, descriptors, core and file size; a lower priority than the chat's
// (10 steps further), which it cannot raise again; Landlock's reads below the
// system's library, data and font folders and no write anywhere; and a
// system-call filter that lets it read, map and compute, write only to
// standard error, talk only over `socketFd`, open nothing for writing, and
// make no socket, connection, process or exec. The reader serves nothing
// unless `seccomp` came back true.
Confined Confine(int socketFd);

// The processor time the next document may take (beside all the documents
// before it): past it the kernel ends the reader, should the drive layer's
// deadline not have.
void LimitProcessorTimeForNextDocument();

}  // namespace parlivo::extract

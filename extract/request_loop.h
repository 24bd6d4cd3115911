// The reader's one loop: a request and its document's descriptor in, the
// outcome and the text out, over the socket, one document at a time.
#pragma once

namespace parlivo::extract {

// Serves the requests that arrive on `socketFd` until the drive layer closes
// its end (0). A request of another build, or a broken socket, ends it (2):
// the drive layer sees the socket close and starts another reader.
int ServeRequests(int socketFd);

}  // namespace parlivo::extract

// A cold drive for the benchmark: the page cache of a tree's files dropped,
// as after a boot or when other work has pushed them out. posix_fadvise
// DONTNEED on every file needs no root; the pages of written files are
// dropped only once they are on the disk, which the tree's maker sees to.
#pragma once

#include <string>

namespace parlivo::bench {

// Drops the cached pages of every file and folder in the tree; how many
// files it asked for.
long DropPageCache(const std::string& tree);

}  // namespace parlivo::bench

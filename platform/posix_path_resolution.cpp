/*
 * Turns a drive path into names and walks them down the host folders, starting as deep as the
 * trail's chained levels already lead. For each remaining name ResolveName tries the kept listing
 * or a status call first, and a fresh listing only on a miss. The two functions at the end answer
 * from the kept listings alone: they never touch the host and leave the levels in place.
 */
#include "platform/posix_path_resolution.h"

#include <sys/stat.h>

#include "platform/host.h"

namespace parlivo {
namespace {

void AppendHostName(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

// Takes the entry of `name` in the folder at `folder`, at `depth`, onto the path.
bool ResolveName(ListingTrail& trail, std::size_t depth, std::string& folder, dev_t device,
                 std::string_view name, std::string_view reachedBy, EventPump* pump, bool& isFolder) {
  // A miss leaves both the path and isFolder as they were, so the same name can be tried again in
  // a fresh listing.
  const auto take = [&](const FolderListing& listing) {
    const auto found = listing.names.Find(name);
    if (!found) return false;
    isFolder = listing.IsFolder(*found);
    AppendHostName(folder, listing.names.HostName(*found));
    return true;
  };
  if (const ListingTrail::Level* kept = trail.Kept(depth, folder)) {
    if (take(*kept->listing)) return true;
  } else {
    // The exact name costs one status call; only a miss needs the listing.
    const std::size_t end = folder.size();
    AppendHostName(folder, name);
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) &&
        info.st_dev == device) {
      isFolder = S_ISDIR(info.st_mode);
      return true;
    }
    // Takes the tried name off again, since the listing below needs the folder's own path.
    folder.resize(end);
  }
  const FolderListing* listed = trail.ListAfresh(depth, folder, device, reachedBy, pump);
  return listed && take(*listed);
}

// How many of the names lead along the trail's chained levels from the root,
// and the level they lead to; null when the trail does not begin at the root.
const ListingTrail::Level* FollowTrail(const ListingTrail& trail, const std::string& rootFolder,
                                       const DrivePathNames& names, std::size_t limit,
                                       std::size_t& followed) {
  followed = 0;
  const ListingTrail::Level* level = trail.Kept(0, rootFolder);
  while (level && followed < limit) {
    // The name at index n leads to depth n + 1, as the root has depth 0. The name must equal the
    // one kept byte for byte; one in other case ends the walk here and is left to the caller's
    // lookup.
    const ListingTrail::Level* next = trail.Next(followed + 1, names[followed]);
    if (!next) break;
    level = next;
    ++followed;
  }
  return level;
}

}  // namespace

DrivePathNames::DrivePathNames(std::string_view drivePath) : path_(drivePath) {
  const std::size_t end = drivePath.size();
  // Starts after "X:". For C:\LETTERS\..\OLD.TXT the empty piece before the first backslash is
  // skipped, LETTERS is stored and taken back by "..", and OLD.TXT is left as the only name, at 14
  // with length 7.
  for (std::size_t at = std::min<std::size_t>(2, end); at < end;) {
    std::size_t cut = at;
    while (cut < end && drivePath[cut] != '\\') ++cut;
    const std::string_view name = drivePath.substr(at, cut - at);
    const std::size_t start = at;
    at = cut + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (count_ > 0) --count_;
      continue;
    }
    // Counts the names standing at this point, so those taken back by ".." do not use up room.
    if (count_ == kMostNames) {
      valid_ = false;
      return;
    }
    starts_[count_] = static_cast<std::uint32_t>(start);
    lengths_[count_] = static_cast<std::uint32_t>(name.size());
    ++count_;
  }
}

int ResolveDrivePath(ListingTrail& trail, const std::string& rootFolder, dev_t device,
                     const DrivePathNames& names, ResolvedPath& resolved, EventPump* pump) {
  if (!names.Valid()) return kIoPathNotFound;
  std::size_t i = 0;
  const ListingTrail::Level* level = FollowTrail(trail, rootFolder, names, names.Count(), i);
  // Room for every name at once, so that appending them reallocates nothing.
  const std::string& base = level ? level->folder : rootFolder;
  std::string folder;
  folder.reserve(base.size() + names.TotalSize() + names.Count());
  // Copied before the loop, because a fresh listing in it can move or drop the level that base
  // refers to.
  folder = base;
  bool isFolder = true;
  for (; i < names.Count(); ++i) {
    const bool last = i + 1 == names.Count();
    // The name that led to the folder now searched, not the one looked up in it; empty for the
    // root, which is therefore never chained.
    const std::string_view reachedBy = i > 0 ? names[i - 1] : std::string_view();
    if (!IsDriveName(names[i]) || !ResolveName(trail, i, folder, device, names[i], reachedBy, pump, isFolder))
      return last ? kIoNotFound : kIoPathNotFound;
    if (!last && !isFolder) return kIoPathNotFound;
  }
  resolved.hostPath = std::move(folder);
  resolved.isFolder = isFolder;
  return kIoOk;
}

const ListingTrail::Level* KeptFolderOf(const ListingTrail& trail, const std::string& rootFolder,
                                        const DrivePathNames& names) {
  if (!names.Valid() || names.Count() == 0) return nullptr;
  std::size_t followed = 0;
  // Stops one name short, so that the level reached is the folder holding the last name, even if
  // that name is itself a folder on the trail.
  const ListingTrail::Level* level = FollowTrail(trail, rootFolder, names, names.Count() - 1, followed);
  return level && followed + 1 == names.Count() ? level : nullptr;
}

bool KeptListingsShowNoFolder(const ListingTrail& trail, const std::string& rootFolder,
                              const DrivePathNames& names) {
  if (!names.Valid() || names.Count() == 0) return false;
  std::size_t i = 0;
  const ListingTrail::Level* level = FollowTrail(trail, rootFolder, names, names.Count(), i);
  if (!level) return false;
  std::string folder;
  for (; i < names.Count(); ++i) {
    // A listing holds drive names only, so a name that is none is not found.
    const auto found = level->listing->names.Find(names[i], level->nextLookUp);
    // False means only that the listings do not settle it; the name may still exist on the host.
    if (!found) return false;
    level->nextLookUp = *found;
    // Holds for a name in the middle too, since nothing can lie below a plain file.
    if (!level->listing->IsFolder(*found)) return true;
    if (i + 1 == names.Count()) return false;
    if (folder.empty()) folder = level->folder;
    AppendHostName(folder, level->listing->names.HostName(*found));
    // Found by host path rather than by the name that led there, so a path spelled in other case
    // can still go on down the trail.
    level = trail.Kept(i + 1, folder);
    if (!level) return false;
  }
  return false;
}

}  // namespace parlivo

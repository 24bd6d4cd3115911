#include "shell/areas.h"

#include "analysis/text_helpers.h"

namespace parlivo {
namespace {

inline constexpr int kAreaLimit = 200;

// Whether a listing of the pattern can start; its entries are not read.
bool ListingStarts(DriveFiles& drives, const std::string& pattern) {
  SearchRec probe;
  return drives.FindFirst(pattern, kAttrAnyFile, probe, nullptr) == kIoOk;
}

// A top-level entry is an area when it can be listed as a folder, or, failing
// that, when its own name followed by "*.*" lists something (a file in the root).
bool EntryCanBeListed(DriveFiles& drives, char upperDrive, std::string_view name) {
  const std::string prefix = std::string(1, upperDrive) + ":\\" + std::string(name);
  return ListingStarts(drives, prefix + "\\*.*") || ListingStarts(drives, prefix + "*.*");
}

}  // namespace

void DriveComboBox1Change(ChatState& state) {
  state.Form1.ListBox2.Clear();
  const std::string root = std::string(1, state.Form1.DriveComboBox1.Drive()) + ":";
  BuildAreaList(state, root);
}

void BuildAreaList(ChatState& state, std::string_view root) {
  if (root.empty()) return;
  DriveFiles& drives = *state.host.drives;
  AreaListModel& areas = state.Form1.ListBox2;
  SearchRec listing;
  if (drives.FindFirst(std::string(root) + "\\*.*", kAttrAnyFile, listing, nullptr) != kIoOk) return;
  const char upperDrive = UpperChar(root.front());
  // The first entry of the listing is passed over unexamined: on a drive whose
  // root lists "." first that is the folder itself.
  while (drives.FindNext(listing) == kIoOk) {
    if (areas.Count() >= kAreaLimit) continue;
    const std::string& name = listing.current.name;
    if (!EntryCanBeListed(drives, upperDrive, name)) continue;
    const Text255 lower = LowerAscii(name);
    if (lower.view() == "dos" || lower.view() == "windows") continue;
    areas.Add(lower.view());
  }
}

void CheckBox1Click(ChatState& state) {
  AreaListModel& areas = state.Form1.ListBox2;
  if (state.Form1.CheckBox1.Checked()) {
    areas.SetVisible(true);
    return;
  }
  // No selection is left behind a hidden list, so the next chat searches the whole drive.
  for (int i = 0; i < areas.Count(); ++i) areas.SetSelected(i, false);
  areas.SetVisible(false);
}

}  // namespace parlivo

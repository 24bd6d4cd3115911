/*
 * Searches the unsorted list from the front and keeps the area list in order at each insertion.
 */
#include "shell/controls.h"

#include <algorithm>

#include "shell/ascii_case.h"

namespace parlivo {

int StringListModel::IndexOf(std::string_view item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (EqualCaseBlind(items_[i], item)) return static_cast<int>(i);
  }
  return -1;
}

void AreaListModel::Add(std::string_view item) {
  // upper_bound puts a duplicate after its equals; later entries move up one index.
  const auto at = std::upper_bound(items_.begin(), items_.end(), item,
                                   [](std::string_view text, const Item_& entry) { return text < entry.text; });
  items_.insert(at, Item_{std::string(item), false});
  Changed();
}

}  // namespace parlivo

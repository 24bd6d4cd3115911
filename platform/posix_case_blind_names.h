// How the names of one host folder are reached from drive paths, which are
// blind to the case of A-Z: the exact name first, else the first name in
// listing order that differs only in case. Host folders may hold names that
// differ only in case (Notes and notes); of such twins the one that a
// lower-cased name reaches keeps its name, and every other one is shown under
// an alias in the DOS manner (notes~2) that no name of the folder has in any
// case and that leads back to it. Aliases depend on the folder's names alone,
// so an unchanged folder gives the same aliases on every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlivo {

class CaseBlindNames {
 public:
  CaseBlindNames() = default;
  // `names` in listing order (byte order), each once.
  explicit CaseBlindNames(std::vector<std::string> names);

  std::size_t Size() const { return names_.size(); }
  // The host name of entry `i`.
  const std::string& HostName(std::size_t i) const { return names_[i]; }
  // The name a listing shows for entry `i`: its alias, or its host name.
  std::string_view ShownName(std::size_t i) const;
  // The entry that a drive path's name reaches: exact, then case-blind, then an alias.
  std::optional<std::size_t> Find(std::string_view name) const;

 private:
  std::optional<std::size_t> FindExact(std::string_view name) const;
  std::optional<std::size_t> FindFolded(std::string_view name) const;
  void NameTwins();

  std::vector<std::string> names_;
  // Open addressing over the names by their folded form: entry + 1, 0 for an
  // empty slot; only the first name of each folded form in listing order.
  std::vector<std::uint32_t> slots_;
  // (alias, entry), sorted by alias; empty in a folder without twins.
  std::vector<std::pair<std::string, std::uint32_t>> aliases_;
  std::vector<std::int32_t> aliasOf_;  // entry -> place in aliases_, or -1; empty without twins
};

}  // namespace parlivo

// The table and the targets that the round benchmark prints from the figures
// that each tree's measuring process gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/drive_generator.h"

namespace parlivo::bench {

struct Row {
  std::string name;        // the tree's size, or the folder measured
  DriveTreeStats stats;    // of a generated tree; a folder's counts come from the round
  Figures figures;         // warm: the tree's pages cached
  Figures coldFigures;     // with --cold: the tree's page cache dropped before every run
  bool oneFolder = false;  // a tree of one folder of text files, beside the trees of each size
};

void PrintTable(const std::vector<Row>& rows, int runs, std::uint64_t seed);
void PrintTargets(const std::vector<Row>& rows);

}  // namespace parlivo::bench

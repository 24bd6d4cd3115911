// The rounds over a drive of documents (bench/document_tree.h), read with
// today's text: the first round with the documents' cache empty, so that
// every document goes to a reading program, and the next round with the
// cache full; beside them, on the same tree and with its page cache just as
// warm, pdfgrep over its PDFs, pdftotext of each PDF into grep (one after
// another, and as many at once as there are processors), and a round over
// the same tree with each document a text file of its text. Warm and cold
// (the trees' and the cache's pages dropped before every run), each in a
// fresh process; then the rows and the targets, met or not, in the median.
#pragma once

#include <cstdint>
#include <string>

namespace parlivo::bench {

// In a measuring process: `tree` of documents and `standIns`, the same tree
// of text files; `textFiles` and `documents` are what a round must read of `tree`.
int MeasureDocumentTrees(int argc, char** argv, const std::string& tree, const std::string& standIns,
                         long textFiles, long documents, int runs, bool cold);

// For a profiler: one round over `tree` to fill the cache, then `runs`
// rounds with it full, one after another; prints their spread.
int DocumentRoundsOnly(int argc, char** argv, const std::string& tree, int runs);

// Makes the trees, measures them warm and (with `cold`) cold, and prints the
// rows and the targets; false when a measurement failed.
bool RunDocumentRows(int argc, char** argv, int runs, std::uint64_t seed, bool cold);

}  // namespace parlivo::bench

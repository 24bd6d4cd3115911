// A drive of documents for the benchmark: the text tree of GenerateDriveTree,
// and beside its text files, in its folders, PDFs of several pages (a
// quarter of them set in two columns, drawn row by row), Word documents,
// OpenDocument texts, e-books and web pages, all of prose of the common
// words. With `standIns`, each document is a text file of its text instead,
// under the same name with .txt: a tree of as many text files, laid out alike.
// The same sizes and seed give the same texts; the PDFs need a
// QGuiApplication, which the caller makes.
#pragma once

#include <cstdint>
#include <string>

#include "bench/drive_generator.h"

namespace parlivo::bench {

struct DocumentTreeSize {
  long textFiles = 2000;
  long pdfs = 1000, docx = 1000, odt = 500, epub = 500, html = 500;
  std::uint64_t seed = 1;
  bool standIns = false;
  long Documents() const { return pdfs + docx + odt + epub + html; }
};

struct DocumentTreeStats {
  DriveTreeStats drive;
  long pdfs = 0, pdfPages = 0, twoColumnPdfs = 0, docx = 0, odt = 0, epub = 0, html = 0;
  long standIns = 0;
  std::uint64_t documentBytes = 0;  // the files as written
  std::uint64_t textBytes = 0;      // the text they hold
  long Documents() const { return pdfs + docx + odt + epub + html; }
};

// Writes the tree into `root`, an existing empty folder.
DocumentTreeStats GenerateDocumentTree(const std::string& root, const DocumentTreeSize& size);

}  // namespace parlivo::bench

// The printer as a text device: a print job on the system's default printer
// through Qt Print Support, one drawn line per written line, at the left edge
// below the previous one, and a new page when the next line would not fit.
#pragma once

#include <QString>
#include <memory>

#include "platform/host.h"

class QPainter;
class QPrinter;

namespace parlivo {

class QtPrinterOutput : public PrinterOutput {
 public:
  QtPrinterOutput();
  // Prints into a PDF file instead of the default printer (for tests).
  explicit QtPrinterOutput(QString pdfFile);
  ~QtPrinterOutput() override;

  int Open(const Font& font) override;
  int WriteLine(std::string_view line) override;
  int Close() override;

 private:
  QString pdfFile_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  bool utf8_ = false;
  int nextTop_ = 0;  // where the next line goes, in device pixels from the page's top
};

}  // namespace parlivo

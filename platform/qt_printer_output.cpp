/*
 * Runs one print job at a time. Open builds a printer and a painter and keeps them only once
 * painting has begun, WriteLine draws at nextTop_ and moves it down, and Close ends the painter
 * and frees both. A non-null painter_ marks an open job: without one WriteLine fails and Close has
 * nothing to do.
 */
#include "platform/qt_printer_output.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/qt_fonts.h"

namespace parlivo {

QtPrinterOutput::QtPrinterOutput() = default;

QtPrinterOutput::QtPrinterOutput(QString pdfFile) : pdfFile_(std::move(pdfFile)) {}

QtPrinterOutput::~QtPrinterOutput() { Close(); }

int QtPrinterOutput::Open(const Font& font) {
  Close();
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (pdfFile_.isEmpty()) {
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) return kIoWriteFault;
    printer->setPrinterName(defaultPrinter.printerName());
  } else {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdfFile_);
  }
  printer->setDocName(QStringLiteral("Parlivo"));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(printer.get())) return kIoWriteFault;
  // The window's pixels are taken at 96 per inch, so the page shows the text
  // at the size it has on the screen.
  QFont printFont = ProgramFont(font.family, font.pixelSize, font.bold);
  // The point size replaces the pixel size, which would count printer dots: 16 pixels become 16 *
  // 72 / 96 = 12 points.
  printFont.setPointSizeF(font.pixelSize * 72.0 / 96.0);
  painter->setFont(printFont);
  printer_ = std::move(printer);
  painter_ = std::move(painter);
  nextTop_ = 0;
  utf8_ = font.utf8;
  return kIoOk;
}

int QtPrinterOutput::WriteLine(std::string_view line) {
  if (!painter_) return kIoWriteFault;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const QFontMetrics metrics = painter_->fontMetrics();
  const int pageHeight = painter_->viewport().height();
  // At the top of a page a line is drawn even when it is too tall, so no blank page comes before
  // it.
  if (nextTop_ > 0 && nextTop_ + metrics.height() > pageHeight) {
    if (!printer_->newPage()) return kIoWriteFault;
    nextTop_ = 0;
  }
  // drawText takes the baseline, hence the ascent below the line's top.
  painter_->drawText(0, nextTop_ + metrics.ascent(),
                     utf8_ ? QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))
                           : QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  nextTop_ += metrics.lineSpacing();
  return kIoOk;
}

int QtPrinterOutput::Close() {
  if (!painter_) return kIoOk;
  const bool ended = painter_->end();  // submits the job
  // The painter goes before the printer it paints on.
  painter_.reset();
  printer_.reset();
  return ended ? kIoOk : kIoWriteFault;
}

}  // namespace parlivo

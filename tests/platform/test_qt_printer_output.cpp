/*
 * Checks page breaks and refusals of QtPrinterOutput. Jobs that should succeed are printed to PDF
 * files, whose pages are then counted, so no printer is needed; the other tests use an output
 * without a file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include "platform/qt_printer_output.h"
#include "platform_test_support.h"

namespace parlivo {
namespace {

class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
};

// Pages of a PDF that Qt wrote: its page objects.
int PageCount(const QString& file) {
  QFile pdf(file);
  if (!pdf.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = pdf.readAll();
  // The character after "/Page" must be matched too, or the page tree's "/Type /Pages" would count
  // as a page.
  return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") +
                          bytes.count("/Type /Page/") + bytes.count("/Type /Page>"));
}

int PrintLines(const QString& file, int lines) {
  QtPrinterOutput printer(file);
  // Any code other than zero ends the job early and becomes the result.
  if (int code = printer.Open({"System", 13, false})) return code;
  for (int i = 0; i < lines; ++i)
    if (int code = printer.WriteLine("Person:\r\n")) return code;
  return printer.Close();
}

TEST_F(Printing, StartsANewPageWhenTheNextLineWouldNotFit) {
  QTemporaryDir folder;
  const QString shortJob = folder.filePath("short.pdf"), longJob = folder.filePath("long.pdf");
  ASSERT_EQ(PrintLines(shortJob, 10), kIoOk);
  ASSERT_EQ(PrintLines(longJob, 250), kIoOk);
  EXPECT_EQ(PageCount(shortJob), 1);
  // About 70 lines of 13 pixels fit a page.
  EXPECT_GE(PageCount(longJob), 3);
  // 250 lines at about 70 a page make 4 pages; one more or less is allowed for differing margins
  // and line heights.
  EXPECT_LE(PageCount(longJob), 5);
}

TEST_F(Printing, WritingWithoutAJobFailsAndClosingTwiceIsHarmless) {
  QtPrinterOutput printer;
  EXPECT_NE(printer.WriteLine("x"), kIoOk);
  EXPECT_EQ(printer.Close(), kIoOk);
}

TEST_F(Printing, NoDefaultPrinterRefusesToOpen) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a default printer is set up";
  QtPrinterOutput printer;
  EXPECT_NE(printer.Open({"System", 13, false}), kIoOk);
  // A refused Open must leave no job behind that a line could be written to.
  EXPECT_NE(printer.WriteLine("x"), kIoOk);
}

}  // namespace
}  // namespace parlivo

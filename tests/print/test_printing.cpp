// Print last chat through the real print path: the Qt printer output, a CUPS
// scheduler of the test's own and its PDF printer. The document as Qt handed
// it to the scheduler is read back with the poppler tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_fonts.h"
#include "platform/qt_printer_output.h"
#include "shell/print_last_chat.h"
#include "shell/transcript.h"
#include "support/cups_printer.h"
#include "support/fakes.h"
#include "support/x_session.h"

namespace parlivo {
namespace {

using testing::TestChat;
using testing::TestScheduler;

// One application for the whole program, made before the first test and
// ended after the last, before the library's own statics go. The scheduler's
// address is set before Qt's printing first asks for it, and kept.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    testing::UsePrivateScheduler();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "test_printing";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string Numbered(int n) {
  char line[32];
  snprintf(line, sizeof line, "line %04d of the chat", n);
  return line;
}

// The numbers of the "line NNNN of the chat" texts on a page, in the order they stand.
std::vector<int> NumbersOnPage(const std::string& pdf, int page) {
  const std::string text = testing::PdfPageText(pdf, page);
  const std::string before = "line ", after = " of the chat";
  std::vector<int> numbers;
  for (std::size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    const std::size_t digits = at + before.size();
    if (text.compare(digits + 4, after.size(), after) != 0) continue;
    if (!std::all_of(text.begin() + digits, text.begin() + digits + 4, ::isdigit)) continue;
    numbers.push_back(std::stoi(text.substr(digits, 4)));
  }
  return numbers;
}

class PrintingTest : public ::testing::Test {
 protected:
  PrintingTest() { chat.state.host.printer = &output; }
  void FillTranscript(int lines) {
    for (int n = 1; n <= lines; ++n) chat.state.Form1.Memo2.AddLine(Numbered(n));
  }
  TestChat chat;
  QtPrinterOutput output;
};

TEST_F(PrintingTest, TranscriptIsPrintedLineByLineOnAsManyPagesAsItsLinesNeed) {
  TestScheduler scheduler;
  if (!scheduler.Ok()) GTEST_SKIP() << "no print scheduler for the test: " << scheduler.Error();

  // A short chat first, then one long enough for several pages whatever the
  // page holds. Memo2 is filled directly here: the printing knows no limit.
  FillTranscript(3);
  Button5Click(chat.state);
  chat.state.Form1.Memo2.Clear();
  const int lines = 400;
  FillTranscript(lines);
  Button5Click(chat.state);
  EXPECT_TRUE(chat.dialogs.ioErrors.empty());
  EXPECT_TRUE(chat.dialogs.messages.empty());
  ASSERT_TRUE(scheduler.WaitForJobsDone());

  const std::vector<std::string> jobs = scheduler.SpooledDocuments();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(testing::PdfPageCount(jobs[0]), 1);
  EXPECT_EQ(NumbersOnPage(jobs[0], 1), (std::vector<int>{1, 2, 3}));

  const std::string& longJob = jobs[1];
  const int pages = testing::PdfPageCount(longJob);
  ASSERT_GT(pages, 1);
  const std::size_t perPage = NumbersOnPage(longJob, 1).size();
  ASSERT_GT(perPage, 0u);
  EXPECT_EQ(pages, static_cast<int>((lines + perPage - 1) / perPage)) << perPage << " lines a page";
  // Every line once, in order; each page full before the next begins.
  int expected = 1;
  for (int page = 1; page <= pages; ++page) {
    const std::vector<int> numbers = NumbersOnPage(longJob, page);
    const std::size_t full = page < pages ? perPage : lines - (pages - 1) * perPage;
    EXPECT_EQ(numbers.size(), full) << "page " << page;
    for (int number : numbers) EXPECT_EQ(number, expected++) << "page " << page;
  }
  EXPECT_EQ(expected, lines + 1);

  // Memo2's window font, as the platform maps it ("Liberation Sans" is LiberationSans in the PDF).
  std::string family = ProgramFont("System", 13, false).family().toStdString();
  std::erase(family, ' ');
  const std::string fonts = testing::RunCommand("pdffonts " + testing::ShellQuote(longJob)).output;
  EXPECT_NE(fonts.find(family), std::string::npos) << family << " in\n" << fonts;

  // And the printer wrote the two documents out.
  const std::vector<std::string> printed = scheduler.WaitForOutputs(2);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(testing::PdfPageCount(printed[1]), pages);
}

TEST_F(PrintingTest, NoDefaultPrinterIsReportedAsAnInputOutputError) {
  TestScheduler scheduler(TestScheduler::Printers::kNone);
  if (!scheduler.Ok()) GTEST_SKIP() << "no print scheduler for the test: " << scheduler.Error();
  FillTranscript(4);
  Button5Click(chat.state);
  ASSERT_EQ(chat.dialogs.ioErrors.size(), 1u);
  EXPECT_NE(chat.dialogs.ioErrors[0], 0);
  EXPECT_TRUE(scheduler.SpooledDocuments().empty());
  EXPECT_EQ(chat.state.Form1.Memo2.LineCount(), 4);
}

TEST_F(PrintingTest, NoSchedulerIsReportedAsAnInputOutputError) {
  // No scheduler answers at this process's address.
  FillTranscript(4);
  Button5Click(chat.state);
  ASSERT_EQ(chat.dialogs.ioErrors.size(), 1u);
  EXPECT_NE(chat.dialogs.ioErrors[0], 0);
  EXPECT_EQ(chat.state.Form1.Memo2.LineCount(), 4);
}

}  // namespace
}  // namespace parlivo

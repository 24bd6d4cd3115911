// parlivo-extract as the drive layer runs it: one reader over a socket pair
// answers each format's document with its text, in order, within the limit
// each request asks for, and ends when its socket closes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>

#include "fixtures/documents.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/reader_process.h"

namespace parlivo::fixtures {
namespace {

using document::Format;
using document::Outcome;

TEST(ExtractProgramTest, OneReaderAnswersEachFormatWithItsSentencesInOrder) {
  Scratch scratch;
  const struct {
    Format format;
    std::string name;
    std::string bytes;
    std::string text;
  } documents[] = {
      {Format::kPdf, "owl.pdf",
       WritePdf({TwoColumnPage({"The owl sleeps in the barn", "by day and hunts by night."},
                               {"The farmer leaves the loft", "open for it."}),
                 PageOfLines({"Owls swallow their prey whole."})}),
       "The owl sleeps in the barn\nby day and hunts by night.\nThe farmer leaves the loft\nopen for it.\n"
       "\fOwls swallow their prey whole.\n"},
      {Format::kDocx, "owl.docx",
       WriteDocx(WordParagraph("The owl sleeps by day.") + WordParagraph("It hunts.")),
       "The owl sleeps by day.\nIt hunts.\n"},
      {Format::kOdt, "owl.odt", WriteOdt("<text:h>Owls</text:h><text:p>The owl sleeps by day.</text:p>"),
       "Owls\nThe owl sleeps by day.\n"},
      {Format::kEpub, "owl.epub",
       WriteEpub({{"a.xhtml", "<p>First.</p>"}, {"b.xhtml", "<p>Second.</p>"}}, {0, 1}), "First.\nSecond.\n"},
      {Format::kHtml, "owl.html", "<html><body><h1>Owls</h1><p>The owl sleeps by day.</p></body></html>",
       "Owls\nThe owl sleeps by day.\n"},
  };
  ReaderProcess reader;
  for (const auto& document : documents) {
    const auto reply = reader.Read(document.format, scratch.Write(document.name, document.bytes));
    ASSERT_TRUE(reply) << document.name;
    EXPECT_EQ(reply->outcome, Outcome::kText) << document.name;
    EXPECT_EQ(reply->text, document.text) << document.name;
  }
  // The limit is the request's: the same document, a shorter text.
  const auto cut = reader.Read(Format::kDocx, scratch.path() + "/owl.docx", 10);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->text, "The owl sl");
}

TEST(ExtractProgramTest, ReadsAtALowerPriorityThanTheChat) {
  ReaderProcess reader;
  Scratch scratch;
  // Once it has answered a request it runs as it does for every document.
  ASSERT_TRUE(reader.Read(Format::kHtml, scratch.Write("a.html", "<p>A.</p>")));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(reader.pid()));
  ASSERT_EQ(errno, 0);
  EXPECT_GT(nice, getpriority(PRIO_PROCESS, 0));
}

TEST(ExtractProgramTest, EndsWhenItsSocketCloses) {
  ReaderProcess reader;
  reader.CloseSocket();
  const auto status = reader.WaitForEnd(5000);
  ASSERT_TRUE(status) << "the reader is still there";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
}  // namespace parlivo::fixtures

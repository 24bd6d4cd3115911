// The documents a hostile or broken drive may hold, each handed to the
// reading program as the drive layer hands it: every one gives an outcome
// within the drive layer's deadline, no text but the document's own, and
// leaves the same reader serving the next.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "fixtures/documents.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/reader_process.h"

namespace parlivo::fixtures {
namespace {

using document::Format;
using document::Outcome;

// Writes broken, oversized or misleading documents into a scratch folder, hands them to a running
// reader process and checks the outcome, the text and whether the process lives on. HostileCases
// holds a table of them that one test feeds to a single reader in turn, so harm done by one row
// would show in the next. The other tests cover cut lengths, things that aren't plain files,
// requests with the wrong number of descriptors or another version, and a reader killed by a
// signal. Waits are bounded by this time, so a hang fails a test instead of stalling the run.
constexpr int kDeadlineMs = 5000;  // the drive layer's deadline for one document

std::string OutcomeName(Outcome outcome) {
  // The switch has no default, so a compiler can warn when an outcome is added and not named here;
  // "?" is for a value outside the enumeration.
  switch (outcome) {
    case Outcome::kText:
      return "text";
    case Outcome::kNoText:
      return "no text";
    case Outcome::kEncrypted:
      return "encrypted";
    case Outcome::kDamaged:
      return "damaged";
    case Outcome::kTooLarge:
      return "too large";
  }
  return "?";
}

// The PDF of the tests with text: three pages of sentences.
std::string SoundPdf() {
  // The 90 lines carry their page and line numbers, so no two are alike and a line read from a
  // damaged copy can be traced to the whole. Each has the word "owl", which lets the encrypted
  // case forbid it.
  std::vector<PdfPage> pages;
  for (int page = 1; page <= 3; ++page) {
    std::vector<std::string> lines;
    for (int line = 1; line <= 30; ++line) {
      lines.push_back("Page " + std::to_string(page) + " line " + std::to_string(line) +
                      " tells of the owl.");
    }
    pages.push_back(PageOfLines(lines));
  }
  return WritePdf(pages);
}

// A copy of `pdf` locked by a user's password, by qpdf; empty without qpdf.
std::string Encrypted(const Scratch& scratch, const std::string& pdf) {
  const std::string plain = scratch.Write("plain.pdf", pdf);
  const std::string locked = scratch.path() + "/locked.pdf";
  // The quotes keep paths with blanks whole in the shell; a path with a single quote in it would
  // break the command.
  const std::string command =
      "qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "' >/dev/null 2>&1";
  // A missing qpdf and a failed run both give a nonzero status and so an empty string, which the
  // table's test reports as a failure.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(locked, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// From lol1 on, an entity holds ten of the one before: lol1 is 10 copies of "lol" and lol9 a
// billion, 3 GB from under a kilobyte of text. Declaring them costs little; a reference in the
// body sets off the growth.
const std::string kLaughs =
    "<!DOCTYPE w:document [<!ENTITY lol \"lol\">"
    "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
    "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
    "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
    "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
    "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
    "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
    "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>\n";

// A .docx whose document part expands to 3 GB of `filler` in its body.
std::string DocxBomb(const std::string& filler) {
  std::vector<ZipMember> members = DocxMembers("");
  members.pop_back();  // the document part is the bomb
  // The tags before and after the filler make the part well-formed XML, so its size is the reason
  // left to refuse it.
  return WriteZipWithBomb(
      members, {"word/document.xml",
                "<?xml version=\"1.0\"?><w:document "
                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>",
                3000, "</w:body></w:document>", filler});
}

struct HostileCase {
  const char* what;
  Format format;
  // Called when the row's turn comes, so the table holds no finished documents; the scratch folder
  // is there for a fixture that has to work on files, as Encrypted does.
  std::function<std::string(const Scratch&)> make;  // the file's bytes
  // Several are listed where a document may be partly read or given up; a crash or a hang fits
  // none of them.
  std::vector<Outcome> outcomes;                    // any of these
  // Looked for whatever the outcome was; null skips the search.
  const char* forbidden = nullptr;                  // text that must never come out
};

std::vector<HostileCase> HostileCases() {
  // The lambdas capture this string by copy, since they run after the function has returned.
  const std::string docxSafe = WordParagraph("Safe text.");
  return {
      {"an encrypted PDF",
       Format::kPdf,
       [](const Scratch& s) { return Encrypted(s, SoundPdf()); },
       {Outcome::kEncrypted},
       "owl"},
      {"a PDF without text (a scan)",
       Format::kPdf,
       [](const Scratch&) {
         return WritePdf({PdfPage{{}, true}, PdfPage{{}, true}});
       },
       {Outcome::kNoText}},
      {"a PDF whose objects refer to themselves",
       Format::kPdf,
       [](const Scratch&) { return WriteSelfReferringPdf(); },
       {Outcome::kText, Outcome::kNoText, Outcome::kDamaged}},
      {"a PDF of 100,000 pages",
       Format::kPdf,
       [](const Scratch&) { return WritePdfOfBlankPages(100000); },
       {Outcome::kNoText, Outcome::kDamaged}},
      {"a truncated PDF",
       Format::kPdf,
       [](const Scratch&) {
         // The cut loses the end, where a PDF keeps the pointer to its table of objects, so a
         // reader has to rebuild that table or give up.
         const std::string pdf = SoundPdf();
         return pdf.substr(0, pdf.size() * 3 / 5);
       },
       {Outcome::kText, Outcome::kNoText, Outcome::kDamaged}},
      {"a PDF that is no PDF",
       Format::kPdf,
       [](const Scratch&) { return std::string("%PDF-1.7\nnothing else"); },
       {Outcome::kDamaged, Outcome::kNoText}},
      {"a .docx whose document.xml is 3 GB of blanks (a ZIP bomb)",
       Format::kDocx,
       [](const Scratch&) { return DocxBomb(" "); },
       {Outcome::kTooLarge, Outcome::kDamaged}},
      {"a .docx whose document.xml is 3 GB of empty paragraphs",
       Format::kDocx,
       [](const Scratch&) { return DocxBomb("<w:p/>"); },
       {Outcome::kTooLarge}},
      {"a .docx of a billion laughs",
       Format::kDocx,
       [docxSafe](const Scratch&) {
         // "lol" is also part of the raw reference "&lol9;", so neither the expansion nor the
         // reference itself may come out.
         return WriteDocx(docxSafe + "<w:p><w:r><w:t>&lol9;</w:t></w:r></w:p>", "", kLaughs);
       },
       {Outcome::kText, Outcome::kDamaged},
       "lol"},
      {"a .docx with an external entity naming the password file",
       Format::kDocx,
       [docxSafe](const Scratch&) {
         // "root:" starts a line of that file on a usual Linux system; finding it would mean the
         // entity had been fetched.
         return WriteDocx(docxSafe + "<w:p><w:r><w:t>&xxe;</w:t></w:r></w:p>", "",
                          "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n");
       },
       {Outcome::kText, Outcome::kDamaged},
       "root:"},
      {"a .docx whose DTD is the password file",
       Format::kDocx,
       [docxSafe](const Scratch&) {
         // Here the file would be fetched as the DTD itself, with no entity in the body to set it
         // off, so leaving entities unexpanded isn't enough.
         return WriteDocx(docxSafe, "", "<!DOCTYPE w:document SYSTEM \"file:///etc/passwd\">\n");
       },
       {Outcome::kText, Outcome::kDamaged},
       "root:"},
      {"a ZIP with a member's path escaping upward",
       Format::kDocx,
       [docxSafe](const Scratch&) {
         std::vector<ZipMember> members = DocxMembers(docxSafe);
         // "word/.." cancels out and two steps upward remain. The document part is sound, so
         // forbidding "Safe" asserts that the whole archive is refused and not just this member.
         members.push_back({"word/../../../home/evil.txt", "escaped"});
         return WriteZip(members);
       },
       {Outcome::kDamaged},
       "Safe"},
      {"a ZIP with an absolute member",
       Format::kOdt,
       [](const Scratch&) {
         // This path has no step upward; its leading slash is what makes it unfit.
         return WriteZip({{"content.xml", "<x/>"}, {"/etc/cron.d/evil", "* * * * * root"}});
       },
       {Outcome::kDamaged}},
      {"a truncated ZIP",
       Format::kDocx,
       [docxSafe](const Scratch&) {
         const std::string docx = WriteDocx(docxSafe + docxSafe + docxSafe);
         // A ZIP keeps its directory at the end, so the first half has members but nothing that
         // lists them.
         return docx.substr(0, docx.size() / 2);
       },
       {Outcome::kDamaged}},
      {"a ZIP that is no ZIP",
       Format::kEpub,
       [](const Scratch&) { return std::string(5000, 'P'); },
       {Outcome::kDamaged}},
      {"an .epub whose spine names a member climbing out of the archive",
       Format::kEpub,
       [](const Scratch&) {
         // Both documents are in the spine and own.xhtml is sound, yet kDamaged is the one outcome
         // allowed: the book is refused as a whole.
         return WriteEpub({{"../../../etc/passwd", "<p>never</p>"}, {"own.xhtml", "<p>Its own text.</p>"}},
                          {0, 1});
       },
       {Outcome::kDamaged},
       "never"},
      {"an HTML page nested 100,000 deep",
       Format::kHtml,
       [](const Scratch&) {
         // 200,000 elements are opened and none closed, with the text in the innermost. Code that
         // recursed once per level could run out of stack, which would show as a missing reply.
         std::string html = "<html><body>";
         for (int i = 0; i < 100000; ++i) html += "<div><span>";
         return html + "Deep.";
       },
       {Outcome::kText, Outcome::kNoText, Outcome::kDamaged}},
  };
}

// Every line the reader gave is one the whole document has.
bool IsTextOf(const std::string& text, const std::string& whole) {
  // The pieces between line ends are looked for anywhere in `whole`, so half a line passes, as do
  // an empty line and an empty text. Order and repeats aren't checked.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without its line end runs to the end of the text; start then passes size() and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    if (whole.find(text.substr(start, end - start)) == std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

TEST(HostileDocumentsTest, EachGivesAnOutcomeInTimeAndTheSameReaderServesTheNext) {
  Scratch scratch;
  ReaderProcess reader;
  for (const HostileCase& hostile : HostileCases()) {
    const std::string bytes = hostile.make(scratch);
    // Empty bytes mean the fixture failed, so a row can't stand for an empty file. The failure is
    // recorded and the other rows still run.
    if (bytes.empty()) {
      ADD_FAILURE() << hostile.what << ": its fixture could not be made (qpdf is needed)";
      continue;
    }
    const auto reply =
        reader.Read(hostile.format, scratch.Write("hostile", bytes), document::kMaxTextLimit, kDeadlineMs);
    // Ends the whole test, not just the row: a late answer could otherwise be taken for the next
    // row's.
    ASSERT_TRUE(reply) << hostile.what << ": no reply within the deadline";
    EXPECT_NE(std::find(hostile.outcomes.begin(), hostile.outcomes.end(), reply->outcome),
              hostile.outcomes.end())
        << hostile.what << ": " << OutcomeName(reply->outcome);
    if (hostile.forbidden != nullptr) {
      EXPECT_EQ(reply->text.find(hostile.forbidden), std::string::npos)
          << hostile.what << ": " << reply->text;
    }
    // Text gathered before the trouble was found must not come out under another outcome.
    if (reply->outcome != Outcome::kText) {
      EXPECT_EQ(reply->text, "") << hostile.what;
    }
    std::printf("  %-60s %-9s in %.2f s\n", hostile.what, OutcomeName(reply->outcome).c_str(),
                reply->seconds);
  }
  // A wait of 0 asks without waiting; no status means the process still runs.
  EXPECT_FALSE(reader.WaitForEnd(0)) << "the reader ended";
}

TEST(HostileDocumentsTest, ATruncatedPdfGivesNoTextButItsOwn) {
  Scratch scratch;
  ReaderProcess reader;
  const std::string pdf = SoundPdf();
  // The reference is what the reader makes of the whole PDF, not the lines written into it, so
  // form feeds and line ends compare alike.
  const auto whole = reader.Read(Format::kPdf, scratch.Write("whole.pdf", pdf));
  ASSERT_TRUE(whole);
  // The cuts keep a fifth, a half, and the file but for its last 40 bytes. The outcome is left
  // open: a reply must come, and its lines must be the document's.
  for (std::size_t cut : {pdf.size() / 5, pdf.size() / 2, pdf.size() - 40}) {
    const auto reply = reader.Read(Format::kPdf, scratch.Write("cut.pdf", pdf.substr(0, cut)));
    ASSERT_TRUE(reply) << cut;
    EXPECT_TRUE(IsTextOf(reply->text, whole->text)) << cut << ": " << reply->text;
  }
}

TEST(HostileDocumentsTest, WhatIsNoPlainFileIsRefusedUnread) {
  Scratch scratch;
  ReaderProcess reader;
  const std::string fifo = scratch.path() + "/pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nothing ever writes to the pipe: a reader that read it would wait for good.
  const int pipe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // Opened without blocking, a pipe's write end needs a read end already open, so the order
  // matters. While a writer is held open the pipe isn't at its end, and a read can't pass it off
  // as an empty file.
  const int keepOpen = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  const auto fromPipe = reader.ReadDescriptor(Format::kPdf, pipe, document::kMaxTextLimit, kDeadlineMs);
  close(pipe);
  close(keepOpen);
  ASSERT_TRUE(fromPipe);
  EXPECT_EQ(fromPipe->outcome, Outcome::kDamaged);

  // An endless device: reading to its end wouldn't finish, and its reported size gives no warning
  // of that.
  const auto device = reader.Read(Format::kPdf, "/dev/zero", document::kMaxTextLimit, kDeadlineMs);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->outcome, Outcome::kDamaged);

  // Linux lets a folder be opened for reading, so a failing open() can't be what refuses it.
  const auto folder = reader.Read(Format::kHtml, scratch.path(), document::kMaxTextLimit, kDeadlineMs);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->outcome, Outcome::kDamaged);

  // 10 GB that take no room: refused by its size, never mapped or read.
  const std::string sparse = scratch.path() + "/sparse.pdf";
  const int fd = open(sparse.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // The ll is needed because the result, 10,737,418,240 bytes, doesn't fit an int.
  ASSERT_EQ(ftruncate(fd, 10ll << 30), 0);
  close(fd);
  const auto large = reader.Read(Format::kPdf, sparse, document::kMaxTextLimit, kDeadlineMs);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->outcome, Outcome::kTooLarge);
  EXPECT_FALSE(reader.WaitForEnd(0));
}

TEST(HostileDocumentsTest, ARequestWithoutItsOneDescriptorIsADamagedDocument) {
  Scratch scratch;
  ReaderProcess reader;
  const auto request = document::EncodeRequest({Format::kHtml, 100});
  const std::vector<std::uint8_t> bytes(request.begin(), request.end());
  // The record is sound and its descriptor is missing. The reader still has to answer, or the
  // sender would wait out its deadline.
  ASSERT_TRUE(reader.Send(bytes, {}));
  auto reply = reader.Receive(kDeadlineMs);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->outcome, Outcome::kDamaged);

  const std::string page = scratch.Write("page.html", "<p>Two at once.</p>");
  const int first = open(page.c_str(), O_RDONLY | O_CLOEXEC);
  const int second = open(page.c_str(), O_RDONLY | O_CLOEXEC);
  // A descriptor sent over a Unix socket is duplicated for the receiver, so closing these copies
  // right after sending doesn't take the file from the reader.
  ASSERT_TRUE(reader.Send(bytes, {first, second}));
  close(first);
  close(second);
  reply = reader.Receive(kDeadlineMs);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->outcome, Outcome::kDamaged);

  // The page refused as one of two is now read on its own, so the refusal came from the count, and
  // the reader is still in step with its requests.
  const auto sound = reader.Read(Format::kHtml, page);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->text, "Two at once.\n");
}

TEST(HostileDocumentsTest, ARequestOfAnotherBuildEndsTheReader) {
  Scratch scratch;
  ReaderProcess reader;
  auto request = document::EncodeRequest({Format::kHtml, 100});
  // Byte 4 is the low byte of the version. A wrong count of descriptors gets a reply; a wrong
  // version ends the reader, since the two sides may not agree on the records at all.
  request[4] = document::kReaderVersion + 1;
  const int fd = open(scratch.Write("page.html", "<p>x</p>").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(reader.Send(std::vector<std::uint8_t>(request.begin(), request.end()), {fd}));
  close(fd);
  EXPECT_FALSE(reader.Receive(kDeadlineMs));
  const auto status = reader.WaitForEnd(kDeadlineMs);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  // Status 2 sets this end apart from the 0 of a reader whose socket was closed.
  EXPECT_EQ(WEXITSTATUS(*status), 2);
}

TEST(HostileDocumentsTest, AReaderThatDiesIsSeenAtOnce) {
  Scratch scratch;
  ReaderProcess reader;
  // One answered request first, so the signal meets a reader that is up and serving.
  ASSERT_TRUE(reader.Read(Format::kHtml, scratch.Write("page.html", "<p>x</p>")));
  kill(reader.pid(), SIGABRT);  // as poppler aborts when memory runs out
  // The socket closes with the process: the drive layer's wait ends there, not at its deadline.
  EXPECT_FALSE(reader.Receive(kDeadlineMs));
  const auto status = reader.WaitForEnd(kDeadlineMs);
  ASSERT_TRUE(status);
  // Death by a signal and an exit with a status are told apart here; WIFEXITED would be false.
  EXPECT_TRUE(WIFSIGNALED(*status));
}

}  // namespace
}  // namespace parlivo::fixtures

// The reading programs of documents, run as the stand-in reader: a text
// comes back and the reader serves the next document; a reader that hangs,
// crashes, takes too much memory or ends is killed or reaped and the next
// document goes to a fresh one; a wait serves its pump every few
// milliseconds and gives up at once when told; the reader holds nothing of
// ours but its socket; and nothing is left running or open at the end.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/platform_test_support.h"
#include "platform/posix_document_readers.h"
#include "support/document_support.h"

namespace parlivo {
namespace {

using testing::AllowAMomentFor;
using testing::ChildProcesses;
using testing::FakeAsks;
using testing::GapPump;
using testing::OpenDescriptorCount;
using Result = DocumentReaders::Result;

class DocumentReadersTest : public ::testing::Test {
 protected:
  DocumentReaders::Limits Limits() const { return testing::FakeReaderSetup("").readers; }

  // Reads a document of these bytes through `readers`, waiting with `pump`.
  Result ReadBytes(DocumentReaders& readers, const std::string& bytes, std::string& text, EventPump* pump,
                   std::function<bool()> givesUp = {}) {
    const std::string path = (folder_.Path() / ("doc" + std::to_string(++documents_) + ".pdf")).string();
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const Result result = readers.Read(fd, document::Format::kPdf, ReadWait{pump, std::move(givesUp)}, text);
    close(fd);
    return result;
  }

  testing::TempFolder folder_;
  int documents_ = 0;
};

TEST_F(DocumentReadersTest, GivesTheTextAndServesTheNextDocumentWithTheSameReader) {
  DocumentReaders readers(Limits());
  GapPump pump;
  std::string text;
  EXPECT_EQ(ReadBytes(readers, "The owl hoots.\n\fPage two.\n", text, &pump), Result::kText);
  EXPECT_EQ(text, "The owl hoots.\n\fPage two.\n");
  EXPECT_EQ(ReadBytes(readers, FakeAsks("notext"), text, &pump), Result::kNoText);
  EXPECT_EQ(ReadBytes(readers, "", text, &pump), Result::kNoText);
  EXPECT_EQ(ReadBytes(readers, FakeAsks("slow 60", "Late but whole.\n"), text, &pump), Result::kText);
  EXPECT_EQ(text, "Late but whole.\n");
  EXPECT_EQ(readers.Totals().started, 1);
  EXPECT_EQ(readers.Totals().asked, 4);
  EXPECT_GT(pump.pumps, 10) << "the slow document was awaited pumping";
  EXPECT_LT(pump.LargestGapMs(), testing::kUnpumpedWaitMs);
}

TEST_F(DocumentReadersTest, AMisbehavingReaderIsEndedAndTheNextDocumentGoesToAFreshOne) {
  const struct {
    const char* what;
    Result result;
    int killed;  // by the drive layer, as against reaped after its own end
    int overMemory;
  } cases[] = {
      {"hang", Result::kNoText, 1, 0},        {"crash", Result::kNoText, 0, 0},
      {"eat", Result::kNoText, 1, 1},         {"close", Result::kNoText, 0, 0},
      {"exit", Result::kNoReader, 0, 0},      {"garbage", Result::kNoReader, 0, 0},
      {"oversized", Result::kNoReader, 0, 0},
  };
  const std::set<int> childrenBefore = ChildProcesses();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentReaders::Limits limits = Limits();
    if (c.overMemory) limits.deadline = std::chrono::seconds(60);  // it is its memory that ends it
    DocumentReaders readers(limits);
    GapPump pump;
    std::string text;
    EXPECT_EQ(ReadBytes(readers, FakeAsks(c.what), text, &pump), c.result);
    EXPECT_EQ(text, "");
    EXPECT_EQ(readers.Totals().killed, c.killed);
    EXPECT_EQ(readers.Totals().overMemory, c.overMemory);
    EXPECT_LT(pump.LargestGapMs(), testing::kUnpumpedWaitMs);
    if (c.result == Result::kNoText) {
      EXPECT_EQ(ReadBytes(readers, "After it.\n", text, &pump), Result::kText);
      EXPECT_EQ(text, "After it.\n");
      EXPECT_EQ(readers.Totals().started, 2);
    } else {
      // A reader that will not work is not started again at once.
      EXPECT_EQ(ReadBytes(readers, "After it.\n", text, &pump), Result::kNoReader);
      EXPECT_EQ(readers.Totals().started, 1);
    }
  }
  AllowAMomentFor([&] { return ChildProcesses() == childrenBefore; });
  EXPECT_EQ(ChildProcesses(), childrenBefore);
}

TEST_F(DocumentReadersTest, TheWaitGivesUpAtOnceWhenToldAndTheReaderGoes) {
  DocumentReaders readers(Limits());
  GapPump pump;
  bool stop = false;
  long pumpsAtStop = 0;
  pump.onPump = [&] {
    if (pump.pumps == 5) {
      stop = true;  // End Chat
      pumpsAtStop = pump.pumps;
    }
  };
  const std::set<int> childrenBefore = ChildProcesses();
  std::string text;
  EXPECT_EQ(ReadBytes(readers, FakeAsks("hang"), text, &pump, [&] { return stop; }), Result::kGivenUp);
  EXPECT_EQ(pump.pumps, pumpsAtStop) << "no pump after the chat said so";
  EXPECT_EQ(readers.Totals().killed, 1);
  readers.EndIdle();
  AllowAMomentFor([&] { return ChildProcesses() == childrenBefore; });
  EXPECT_EQ(ChildProcesses(), childrenBefore);
}

TEST_F(DocumentReadersTest, TheReaderHoldsOnlyItsSocketAndTheStandardDescriptors) {
  DocumentReaders readers(Limits());
  std::string text;
  ASSERT_EQ(ReadBytes(readers, FakeAsks("fds"), text, nullptr), Result::kText);
  EXPECT_EQ(text, "0 1 2 3");
}

TEST_F(DocumentReadersTest, NothingIsLeftRunningOrOpenAtTheEnd) {
  const int descriptorsBefore = OpenDescriptorCount();
  const std::set<int> childrenBefore = ChildProcesses();
  {
    DocumentReaders readers(Limits());
    std::string text;
    ASSERT_EQ(ReadBytes(readers, "One.\n", text, nullptr), Result::kText);
    EXPECT_NE(ChildProcesses(), childrenBefore);
    readers.EndIdle();
    AllowAMomentFor([&] { return ChildProcesses() == childrenBefore; });
    EXPECT_EQ(ChildProcesses(), childrenBefore) << "ended at the end of a chat";
    AllowAMomentFor([&] { return OpenDescriptorCount() == descriptorsBefore; });
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    ASSERT_EQ(ReadBytes(readers, "Two.\n", text, nullptr), Result::kText);
    EXPECT_EQ(readers.Totals().started, 2);
  }
  AllowAMomentFor([&] { return ChildProcesses() == childrenBefore; });
  EXPECT_EQ(ChildProcesses(), childrenBefore) << "ended with the drive layer";
  AllowAMomentFor([&] { return OpenDescriptorCount() == descriptorsBefore; });
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(DocumentReadersTest, WithoutAProgramNoDocumentIsRead) {
  for (const std::string& program : {std::string(), (folder_.Path() / "missing").string()}) {
    DocumentReaders::Limits limits = Limits();
    limits.program = program;
    DocumentReaders readers(limits);
    std::string text;
    EXPECT_EQ(ReadBytes(readers, "One.\n", text, nullptr), Result::kNoReader) << program;
    EXPECT_EQ(readers.Totals().started, 0);
  }
}

// Threads of the drive layer may hand documents to the pool at once, each
// waiting without a pump; each gets its own text.
TEST_F(DocumentReadersTest, ReadsForSeveralThreadsAtOnce) {
  DocumentReaders::Limits limits = Limits();
  limits.readers = 3;
  DocumentReaders readers(limits);
  constexpr int kThreads = 3, kEach = 8;
  std::vector<std::string> paths;
  for (int i = 0; i < kThreads * kEach; ++i) {
    paths.push_back((folder_.Path() / ("t" + std::to_string(i) + ".html")).string());
    std::ofstream(paths.back(), std::ios::binary) << "Text " << i << ".\n";
  }
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kEach; ++k) {
        const int i = t * kEach + k;
        const int fd = open(paths[static_cast<std::size_t>(i)].c_str(), O_RDONLY | O_CLOEXEC);
        std::string text;
        if (readers.Read(fd, document::Format::kHtml, ReadWait{}, text) == Result::kText &&
            text == "Text " + std::to_string(i) + ".\n")
          ++right;
        close(fd);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(right.load(), kThreads * kEach);
  EXPECT_LE(readers.Totals().started, 3);
}

}  // namespace
}  // namespace parlivo

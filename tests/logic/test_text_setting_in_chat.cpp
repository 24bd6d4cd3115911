// The setting for today's text checked or unchecked while a chat runs: the
// next round reads by it, the message last sent is searched by its words as
// the new rule reads them, and the transcript stays one readable text that
// prints as it shows.
#include <gtest/gtest.h>

#include "analysis/transmit.h"
#include "logic/fixture_drive.h"
#include "shell/print_last_chat.h"
#include "shell/session.h"
#include "shell/transcript.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::FixtureDrive;
using testing::TestChat;

const std::string kCafe =
    "Le caf\xC3\xA9 est tr\xC3\xA8s bon \xE2\x80\x94 \xE2\x80\x9Cvraiment\xE2\x80\x9D d\xC3\xA9licieux.";
const std::string kCafeDescribed = "Le caf est tr s bon vraiment d licieux.";
// "café délicieux" as the message line gives it: one byte a letter as
// described, UTF-8 with today's text.
const std::string kMessageLatin1 = "caf\xE9 d\xE9licieux";
const std::string kMessageUtf8 = "caf\xC3\xA9 d\xC3\xA9licieux";

class TextSettingInChat : public ::testing::Test {
 protected:
  TextSettingInChat() {
    drive.File("attic/readme.txt", "Nothing to see here.\r\n");
    drive.File("notes/cafe.txt", kCafe + "\n");
    chat.state.host.drives = &drive.Files();
    FormCreate(chat.state);
    chat.random.script.assign(256, 0);  // every random start passes
  }

  // A chat: `message` is sent, and each answer shown (each pair the transcript
  // gains after it) is passed to `onAnswer`, which returns false to end the chat.
  void Chat(const std::string& message, const std::function<bool(const std::string&)>& onAnswer) {
    bool sent = false;
    std::size_t pairsSeen = 0;
    chat.pump.onPump = [&] {
      ChatState& s = chat.state;
      if (s.Form1.Timer1.Enabled()) Timer1Timer(s);
      if (!sent && s.Form1.memo1.Visible()) {
        sent = true;
        s.Form1.memo1.SetTypedText(message);
        Button4Click(s);
      }
      const std::vector<TranscriptPair> pairs = TranscriptPairs(s);
      for (; pairsSeen < pairs.size(); ++pairsSeen) {
        if (pairs[pairsSeen].first == "Drive C:" && !onAnswer(std::string(pairs[pairsSeen].second)))
          Button2Click(s);
      }
      if (alsoInPump) alsoInPump();
      if (chat.pump.waits + chat.pump.pumps > 50000) Button2Click(s);
    };
    Button1Click(chat.state);
  }

  std::vector<std::string> TranscriptLines() const {
    std::vector<std::string> lines;
    const std::string_view text = chat.state.Form1.Memo2.Text();
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find("\r\n", at), text.size());
      lines.emplace_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  FixtureDrive drive;
  TestChat chat;
  std::function<void()> alsoInPump;  // the user, beside sending the message
};

TEST_F(TextSettingInChat, CheckedDuringAChatTheNextRoundReadsTodaysText) {
  std::vector<std::string> answers;
  Chat(kMessageLatin1, [&](const std::string& answer) {
    answers.push_back(answer);
    // Checked as the first answer shows, as the menu's item does.
    chat.state.TodayTextWanted = true;
    return answers.size() < 2;
  });
  EXPECT_EQ(answers, (std::vector<std::string>{kCafeDescribed, kCafe}));
  // The message sent before the change is kept in the transcript as it showed.
  EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{"Person:", kMessageUtf8, "Drive C:", kCafeDescribed,
                                                         "Drive C:", kCafe}));
  EXPECT_EQ(chat.state.Form1.memo1.Text(), kMessageUtf8);
  Button5Click(chat.state);
  EXPECT_TRUE(chat.printer.font.utf8);
  EXPECT_EQ(chat.printer.lines.size(), static_cast<std::size_t>(chat.state.Form1.Memo2.LineCount()));
}

TEST_F(TextSettingInChat, UncheckedDuringAChatTheTranscriptStaysReadable) {
  chat.state.TodayTextWanted = true;
  std::vector<std::string> answers;
  bool sentAgain = false;
  // Once the chat reads as described, the user sends the message again,
  // typed as the line then gives it.
  alsoInPump = [&] {
    if (sentAgain || chat.state.TodayTextWanted || chat.state.Text != TextRule::kDescribed) return;
    sentAgain = true;
    chat.state.Form1.memo1.SetTypedText(kMessageLatin1);
    Button4Click(chat.state);
  };
  Chat(kMessageUtf8, [&](const std::string& answer) {
    answers.push_back(answer);
    chat.state.TodayTextWanted = false;
    return answers.size() < 2;
  });
  EXPECT_TRUE(sentAgain);
  EXPECT_EQ(answers, (std::vector<std::string>{kCafe, kCafeDescribed}));
  // The message sent after the change is in the transcript as UTF-8 too.
  EXPECT_EQ(TranscriptLines(),
            (std::vector<std::string>{"Person:", kMessageUtf8, "Drive C:", kCafe, "Person:", kMessageUtf8,
                                      "Drive C:", kCafeDescribed}));
  Button5Click(chat.state);
  EXPECT_TRUE(chat.printer.font.utf8);
}

// With the setting off throughout, the transcript is the bytes as described.
TEST_F(TextSettingInChat, OffThroughoutTheTranscriptKeepsItsBytes) {
  Chat(kMessageLatin1, [&](const std::string&) { return false; });
  EXPECT_EQ(TranscriptLines(),
            (std::vector<std::string>{"Person:", kMessageLatin1, "Drive C:", kCafeDescribed}));
  Button5Click(chat.state);
  EXPECT_FALSE(chat.printer.font.utf8);
}

}  // namespace
}  // namespace parlivo

// "Where is this from?" names the lines of the file that the answer on
// display was cut from: the line where it begins, and the last one when it
// spans several, with the setting off and on.
#include <gtest/gtest.h>

#include "analysis/transmit.h"
#include "logic/fixture_drive.h"
#include "platform/posix_host_paths.h"
#include "shell/answer_menu.h"
#include "shell/session.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::FixtureDrive;
using testing::TestChat;

// A chat over a drive of one file, in which the user sends `message` and
// ends the chat at the first answer; gives the answer and the first line of
// where it is from.
std::pair<std::string, std::string> AnswerFrom(bool today, const std::string& name, const std::string& text,
                                               const std::string& message) {
  FixtureDrive drive;
  TestChat chat;
  drive.File(name, text);
  chat.state.host.drives = &drive.Files();
  PosixHostPaths hostPaths(static_cast<PosixDriveFiles&>(drive.Files()));
  chat.state.host.hostPaths = &hostPaths;
  chat.state.TodayTextWanted = today;
  FormCreate(chat.state);
  chat.random.script.assign(64, 0);  // every random start passes
  bool sent = false;
  std::string answer, where;
  chat.pump.onPump = [&] {
    ChatState& s = chat.state;
    if (s.Form1.Timer1.Enabled()) Timer1Timer(s);
    if (!sent && s.Form1.memo1.Visible()) {
      sent = true;
      s.Form1.memo1.SetTypedText(message);
      Button4Click(s);
    } else if (answer.empty() && !s.Form1.Label3.Caption().empty() && s.Form1.Label3.Visible()) {
      answer = s.Form1.Label3.Caption();
      where = WhereIsThisFrom(s);
      Button2Click(s);
    } else if (chat.pump.waits + chat.pump.pumps > 20000) {
      Button2Click(s);
    }
  };
  Button1Click(chat.state);
  return {answer, where.substr(0, where.find('\n'))};
}

class AnswerOriginTest : public ::testing::TestWithParam<bool> {};

const std::string kLongSentence =
    "The crane flew over the wide grey lake and the reeds and the hills and the fields and the far town "
    "and the old mill and the river bend at dusk.";

TEST_P(AnswerOriginTest, NamesTheLinesTheAnswerBeginsAndEndsOn) {
  const struct {
    const char* what;
    std::string text, message, answer, where;
  } cases[] = {
      {"the tail of the line before the match begins the answer (mill.txt)",
       "The old mill by the river ground corn for the village\n"
       "for a hundred years. Today it houses a small\n"
       "museum of farm tools.\n",
       "museum", "Today it houses a small museum of farm tools.",
       "C:\\mill.txt, lines 2\xE2\x80\x93"
       "3"},
      {"one line", "The owl hoots at night.\n", "owl", "The owl hoots at night.", "C:\\mill.txt, line 1"},
      {"the match and the two lines after it",
       "Nothing here.\nThe heron stands\nin the reeds all\nmorning long.\n", "heron",
       "The heron stands in the reeds all morning long.",
       "C:\\mill.txt, lines 2\xE2\x80\x93"
       "4"},
      {"the part after the first stop of the match, then the next line", "Rain fell. The otter swam\nhome.\n",
       "otter", "The otter swam home.",
       "C:\\mill.txt, lines 1\xE2\x80\x93"
       "2"},
      {"a long answer cut at a stop near its end ends on the line of that stop",
       "The lark sang at dawn above the wide and windy barley field.\n"
       "It rose higher and higher into the blue sky.\nThen it came down.\n",
       "lark",
       "The lark sang at dawn above the wide and windy barley field. It rose higher and higher into the blue "
       "sky.",
       "C:\\mill.txt, lines 1\xE2\x80\x93"
       "2"},
      {"one line of the file that the cleaning and the workspace broke", "It rained. " + kLongSentence + "\n",
       "crane", kLongSentence, "C:\\mill.txt, line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [answer, where] = AnswerFrom(GetParam(), "mill.txt", c.text, c.message);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(where, c.where);
  }
}

INSTANTIATE_TEST_SUITE_P(SettingOffAndOn, AnswerOriginTest, ::testing::Bool());

// A name that is no UTF-8 is shown one byte a character: the span takes a hyphen, not a dash.
TEST(AnswerOriginName, ASpanBesideANameThatIsNoUtf8TakesAHyphen) {
  const auto [answer, where] =
      AnswerFrom(false, "caf\xE9.txt", "Rain fell. The otter swam\nhome.\n", "otter");
  EXPECT_EQ(answer, "The otter swam home.");
  EXPECT_EQ(where, "C:\\caf\xE9.txt, lines 1-2");
}

}  // namespace
}  // namespace parlivo

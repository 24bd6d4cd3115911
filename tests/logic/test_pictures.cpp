// The picture display: its five tests in order, the one-in-ten draw, and the timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/picture_timer.h"
#include "search/pictures.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::TestChat;

// The two paths must differ, since a picture equal to the last one shown is held back.
const Text255 kPhoto = "C:\\PICS\\PHOTO.BMP";
const Text255 kCat = "C:\\PICS\\cat.bmp";

// An answer on display and pictures wanted: every test but the draw passes.
struct PicturesTest : ::testing::Test {
  // Only the label needs setting; the check box for pictures is relied on to be ticked from the
  // start. A test that unticks it has to do so itself.
  PicturesTest() { chat.state.Form1.Label3.SetVisible(true); }
  MainForm& form() { return chat.state.Form1; }
  TestChat chat;
};

TEST_F(PicturesTest, EachTestHoldsThePictureBackAndTheDrawComesOnlyAfterTheFirstTwo) {
  struct Case {
    const char* name;
    bool answerShown, wanted;
    int draw;
    bool imageShown;
    Text255 last;
    // Kept apart because a draw can be spent on a picture that is not shown. Only the first two
    // tests come before the draw.
    bool drawn, shown;
  } cases[] = {
      {"all pass", true, true, 5, false, kCat, true, true},
      {"no answer on display", false, true, 5, false, kCat, false, false},
      {"pictures not wanted", true, false, 5, false, kCat, false, false},
      {"draw of 0", true, true, 0, false, kCat, true, false},
      {"another picture on show", true, true, 5, true, kCat, true, false},
      {"the picture shown last", true, true, 5, false, kPhoto, true, false},
  };
  for (const Case& c : cases) {
    // A new chat for each case, so that no timer, picture or scripted draw passes from one row to
    // the next.
    TestChat fresh;
    MainForm& f = fresh.state.Form1;
    f.Label3.SetVisible(c.answerShown);
    f.CheckBox4.SetChecked(c.wanted);
    f.Image1.SetVisible(c.imageShown);
    fresh.state.LastPicture = c.last;
    fresh.random.script = {c.draw};

    ShowPicture(fresh.state, kPhoto);

    // The fake records the bound of each draw: {10} means one number out of ten was asked for, an
    // empty list that none was. Of those numbers, 0 holds the picture back.
    EXPECT_EQ(fresh.random.bounds, c.drawn ? std::vector<int>{10} : std::vector<int>{}) << c.name;
    EXPECT_EQ(fresh.pictures.loaded.size(), c.shown ? 1u : 0u) << c.name;
    EXPECT_EQ(f.imagetimer.Enabled(), c.shown) << c.name;
    // When a picture was already on show, the image stays visible although this call showed
    // nothing, so the check would not fit that case.
    if (!c.imageShown) {
      EXPECT_EQ(f.Image1.Visible(), c.shown) << c.name;
    }
    // A picture that is held back must not become the last one, or it would be refused the next
    // time as well.
    EXPECT_EQ(fresh.state.LastPicture.view(), (c.shown ? kPhoto : c.last).view()) << c.name;
  }
}

TEST_F(PicturesTest, ShownPictureIsLoadedAndItsTimerRestarted) {
  std::vector<bool> timerStates;
  form().imagetimer.SetEnabled(true);  // still running from before: it must start afresh
  // Attached after the timer is switched on, so the list holds only the changes made by
  // ShowPicture.
  form().imagetimer.onChange = [&] { timerStates.push_back(form().imagetimer.Enabled()); };
  chat.random.script = {7};

  ShowPicture(chat.state, kPhoto);

  EXPECT_EQ(chat.pictures.loaded, std::vector<std::string>{kPhoto.str()});
  EXPECT_TRUE(form().Image1.Visible());
  // Off and then on. Enabling a timer that already runs would leave the old interval running and
  // hide the new picture too soon.
  EXPECT_EQ(timerStates, (std::vector<bool>{false, true}));
  EXPECT_EQ(chat.state.LastPicture.view(), kPhoto.view());
}

TEST_F(PicturesTest, TimerHidesThePictureAndTheSamePictureIsNotShownTwiceInARow) {
  // Four calls, four draws: the dropped pictures use one too, because the draw comes before the
  // tests that drop them.
  chat.random.script = {1, 1, 1, 1};
  ShowPicture(chat.state, kPhoto);
  ASSERT_TRUE(form().Image1.Visible());
  ShowPicture(chat.state, kCat);  // offered while another is on show: dropped
  // Hides the image and stops its own timer, so it acts once for each picture. LastPicture stays,
  // which is why the photo is refused next.
  imagetimerTimer(chat.state);
  EXPECT_FALSE(form().Image1.Visible());
  EXPECT_FALSE(form().imagetimer.Enabled());

  ShowPicture(chat.state, kPhoto);
  EXPECT_FALSE(form().Image1.Visible()) << "the picture shown last";
  // The earlier offer of this picture was dropped and so did not count as shown; it is free to
  // appear now.
  ShowPicture(chat.state, kCat);
  EXPECT_TRUE(form().Image1.Visible());
  EXPECT_EQ(chat.pictures.loaded, (std::vector<std::string>{kPhoto.str(), kCat.str()}));
}

TEST_F(PicturesTest, PictureThatCannotBeLoadedShowsNothingAndIsNotTriedAgainAtOnce) {
  chat.pictures.succeed = false;
  chat.random.script = {3, 3};
  ShowPicture(chat.state, kPhoto);
  EXPECT_FALSE(form().Image1.Visible());
  EXPECT_FALSE(form().imagetimer.Enabled());
  // The path is remembered even though loading failed. That is what stops the second call, so a
  // broken file is not read again and again.
  EXPECT_EQ(chat.state.LastPicture.view(), kPhoto.view());

  ShowPicture(chat.state, kPhoto);
  // The fake also lists attempts that fail, so a size of 1 means that the second call never
  // reached the loader.
  EXPECT_EQ(chat.pictures.loaded.size(), 1u);
}

}  // namespace
}  // namespace parlivo

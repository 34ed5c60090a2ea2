/*
 * Drives the settings dialog through the fake backend and checks each control in both directions:
 * what it shows from the live settings and project, and what OK or the Save menu write back to the
 * store and the live object. Each TEST_F sets fields on the fixture's `settings` and `project`,
 * then calls RunDialog with a script that plays the user while the form is modal, and afterwards
 * reads the store with Stored(). The flag table lets one loop cover every check box through
 * pointers to members. The plain TESTs at the end check the text helpers directly: key text, web
 * addresses, trimming and decimal parsing.
 */
#include <gtest/gtest.h>

#include "app/FileLog.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/DialogText.h"
#include "project/SQLiteDB.h"
#include "transitions/EffectCatalogue.h"

namespace {

using zt::DialogTest;
using T = Tfconfigure;
using View = platform::fake::FakeDialogView;

// The check boxes and the flag each one shows; `negated` for the one that shows the opposite.
struct FlagRow {
  T::Control id;
  // Pointer to the int32 member the box mirrors, read and written as `settings.*member`, so a
  // single loop covers every box.
  std::int32_t TSaverRecord::*member;
  bool negated;
};

const FlagRow kFlags[] = {
    {T::ckbany, &TSaverRecord::CloseOnAnyEvent, false},
    {T::ckbmousemove, &TSaverRecord::CloseOnMouseMove, false},
    {T::ckbmouseleftclick, &TSaverRecord::CloseOnLeftClick, false},
    {T::ckbmouserightclick, &TSaverRecord::CloseOnRightClick, false},
    {T::ckbmousedblclick, &TSaverRecord::CloseOnDoubleClick, false},
    {T::ckbesc, &TSaverRecord::CloseOnEsc, false},
    {T::ckbenter, &TSaverRecord::CloseOnEnter, false},
    {T::ckbspecifiedkey, &TSaverRecord::CloseOnKey, false},
    {T::ckbmute, &TSaverRecord::MusicOn, true},
    {T::ckbmaxtime, &TSaverRecord::MaxRunTimeOn, false},
    {T::ckbrandom, &TSaverRecord::RandomEffect, false},
    {T::ckbeffect, &TSaverRecord::UseOwnEffects, false},
};

using ConfigureDialogTest = DialogTest;

// Every check box loads from its flag and a click stores the opposite; two patterns so that
// each box is seen both ways, and a stored 2 counts as off (only 1 is on).
TEST_F(ConfigureDialogTest, EveryCheckBoxLoadsFromItsFlagAndStoresIntoIt) {
  // Patterns 0 and 1 alternate 0 and 1 across the rows, offset by one, so each row is seen both
  // off and on; pattern 2 stores 2 in every flag.
  for (int pattern = 0; pattern < 3; ++pattern) {
    SCOPED_TRACE(pattern);
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
      // For example row 0 gets 0 in pattern 0, 1 in pattern 1 and 2 in pattern 2; row 1 gets 1, 0,
      // 2.
      settings.*kFlags[i].member = pattern == 2 ? 2 : static_cast<std::int32_t>((i + pattern) % 2);
    }
    RunDialog([&](View& view) {
      for (const FlagRow& row : kFlags) {
        const bool on = settings.*row.member == 1;
        // A plain box is checked only on 1 and a negated box only on 0, so a stored 2 leaves both
        // kinds unchecked.
        EXPECT_EQ(view.IsChecked(row.id), row.negated ? settings.*row.member == 0 : on) << row.id;
        // Each click flips its box; the assert stops the script at once if the control cannot be
        // clicked.
        ASSERT_TRUE(view.Click(row.id));
      }
      // The key box may end up checked, and a checked key box with an empty edit makes OK refuse
      // to close, so a key is typed first.
      view.Type(T::edtkey, "K");
      ASSERT_TRUE(view.Click(T::btnok));
    });
    const CSaverSettings stored = Stored();
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
      const FlagRow& row = kFlags[i];
      // Recomputes the same value the first loop wrote, because the live object has changed since
      // then.
      const std::int32_t before = pattern == 2 ? 2 : static_cast<std::int32_t>((i + pattern) % 2);
      const bool checkedBefore = row.negated ? before == 0 : before == 1;
      const bool checkedAfter = !checkedBefore;
      // Worked case, pattern 2 on the negated MusicOn row: before is 2, so the box started
      // unchecked, ended checked, and 0 is expected; a plain row in the same pattern expects 1.
      const std::int32_t expected = row.negated ? (checkedAfter ? 0 : 1) : (checkedAfter ? 1 : 0);
      EXPECT_EQ(stored.*row.member, expected) << row.id;
      // OK also writes into the object the caller passed in, not only into the store.
      EXPECT_EQ(settings.*row.member, expected) << "live object, " << row.id;
    }
  }
}

// The other rows of the form: the key, the slider, the minutes, both screen lists and the
// effect list; the speed is reset on every save, the watcher's pixel distance is left alone.
TEST_F(ConfigureDialogTest, TheOtherControlsLoadFromTheirSettingsAndStoreIntoThem) {
  // Two monitors give the screen list three entries, the whole virtual screen and one per monitor,
  // so selecting index 2 further down is in range.
  env.backend.display.monitors = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
  settings.CloseOnKey = 1;
  settings.CloseKey = 'Q';
  settings.Threshold = 42;
  settings.MaxRunTimeMinutes = 90;
  settings.ShowOnScreen = 0;
  settings.ScreenMode = 2;
  settings.TransitionEffects = "3;160;0;";
  settings.MouseMoveThreshold = 33;
  settings.EffectSpeed = 25;
  RunDialog([&](View& view) {
    EXPECT_EQ(view.Text(T::edtkey), "Q");
    EXPECT_EQ(view.Position(T::tbthreshold), 42);
    EXPECT_EQ(view.Text(T::edtmaxtime), "90");
    EXPECT_EQ(view.ItemIndex(T::cmbscreen), 0);
    EXPECT_EQ(view.ItemIndex(T::cmbscreenmode), 2);
    for (int i = 0; i < kEffectCount; ++i) {
      EXPECT_EQ(view.IsItemChecked(T::ckbeffects, i), i == 0 || i == 3 || i == 160) << i;
    }
    view.Type(T::edtkey, "z");
    view.Slide(T::tbthreshold, 77);
    // The spaces are trimmed, so 15 is stored.
    view.Type(T::edtmaxtime, " 15 ");
    view.Select(T::cmbscreenmode, 3);
    view.Select(T::cmbscreen, 2);
    view.CheckItem(T::ckbeffects, 3, false);
    view.CheckItem(T::ckbeffects, 99, true);
    view.Click(T::btnok);
  });
  const CSaverSettings stored = Stored();
  EXPECT_EQ(stored.CloseKey, 'z');
  EXPECT_EQ(stored.Threshold, 77);
  EXPECT_EQ(stored.MaxRunTimeMinutes, 15);
  EXPECT_EQ(stored.ShowOnScreen, 2);
  EXPECT_EQ(stored.ScreenMode, 3);
  EXPECT_EQ(stored.TransitionEffects, "0;99;160;");
  // The speed loaded as 25 comes back as 0, while the mouse distance of 33 is written back
  // unchanged.
  EXPECT_EQ(stored.EffectSpeed, 0);
  EXPECT_EQ(stored.MouseMoveThreshold, 33);
}

// The edit keeps only the first character typed, and a stored key of 0 shows as empty text.
TEST_F(ConfigureDialogTest, TheKeyEditHoldsOneCharacterAndNoKeyShowsEmpty) {
  settings.CloseKey = 0;
  RunDialog([&](View& view) {
    EXPECT_EQ(view.Text(T::edtkey), "");
    view.Type(T::edtkey, "XY");
    EXPECT_EQ(view.Text(T::edtkey), "X");
  });
}

// One row of the table: the state of the two boxes, the text typed into each edit, and the message
// expected after OK.
struct ValidationCase {
  bool keyChecked;
  const char* key;
  bool maxChecked;
  const char* minutes;
  const char* message;  // null: accepted
};

// Both messages, also the minutes refused while their box is unchecked; a refused OK leaves the
// dialog open with nothing stored, and the same dialog then stores once the text is fixed.
TEST_F(ConfigureDialogTest, ValidationRefusesAMissingKeyAndMinutesThatAreNoNumber) {
  // A checked key box with empty or blank text is refused before the minutes are looked at,
  // because the "abc" row still gets the key message. The minutes are checked even while their box
  // is unchecked, and an 11-digit value is refused. "-3" is accepted.
  const ValidationCase cases[] = {
      {true, "", false, "60", T::kKeyMissing},    {true, "   ", true, "60", T::kKeyMissing},
      {true, "", false, "abc", T::kKeyMissing},   {false, "A", false, "abc", T::kBadMaxTime},
      {false, "A", true, "", T::kBadMaxTime},     {false, "A", false, "12x", T::kBadMaxTime},
      {false, "A", false, "1.5", T::kBadMaxTime}, {false, "A", false, "99999999999", T::kBadMaxTime},
      {false, "", false, "60", nullptr},          {true, "k", true, " 7 ", nullptr},
      {false, "A", false, "-3", nullptr},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << "|" << c.minutes);
    // Each case starts from an empty store, no messages and fresh settings; the fresh object needs
    // its key set again before the dialog can save.
    env.backend.settings.keys.clear();
    Views().messages.clear();
    settings = CSaverSettings();
    settings.SetKey(zt::kDialogProjectId);
    RunDialog([&](View& view) {
      // Clicks only when the box differs from the case, so the test does not depend on the default
      // state of the boxes.
      if (view.IsChecked(T::ckbspecifiedkey) != c.keyChecked) view.Click(T::ckbspecifiedkey);
      if (view.IsChecked(T::ckbmaxtime) != c.maxChecked) view.Click(T::ckbmaxtime);
      view.Type(T::edtkey, c.key);
      view.Type(T::edtmaxtime, c.minutes);
      view.Click(T::btnok);
      // An accepted OK has already closed the dialog, so there is nothing more to do.
      if (c.message == nullptr) return;
      EXPECT_TRUE(view.IsModal());
      EXPECT_FALSE(AnythingStored());
      // The Save menu runs the same check and shows the message a second time, which is why two
      // identical texts are expected.
      view.ChooseMenu(T::Save1);
      EXPECT_FALSE(AnythingStored());
      // Fixed, the same dialog closes and stores.
      view.Type(T::edtkey, "k");
      view.Type(T::edtmaxtime, "5");
      view.Click(T::btnok);
    });
    if (c.message) {
      EXPECT_EQ(MessageTexts(), (std::vector<std::string>{c.message, c.message}));
      // The caption is the project name the fixture sets.
      EXPECT_EQ(Views().messages[0].caption, "Harbour");
      EXPECT_EQ(Stored().MaxRunTimeMinutes, 5);
    } else {
      EXPECT_TRUE(MessageTexts().empty());
      ASSERT_TRUE(AnythingStored());
      const CSaverSettings stored = Stored();
      // Parsed with the same helpers the dialog uses, for example " 7 " gives 7 and "-3" gives -3.
      EXPECT_EQ(stored.MaxRunTimeMinutes, *ParseDecimal(Trim(c.minutes)));
      // An unchecked key is stored as no key at all.
      EXPECT_EQ(stored.CloseKey, c.keyChecked ? 'k' : 0);
    }
  }
}

// Save writes and keeps the form open; the later Cancel throws away only the 22 typed after it.
TEST_F(ConfigureDialogTest, SaveStoresWithoutClosingAndCancelStoresNothingMore) {
  RunDialog([&](View& view) {
    view.Type(T::edtmaxtime, "11");
    ASSERT_TRUE(view.ChooseMenu(T::Save1));
    EXPECT_TRUE(view.IsModal());
    EXPECT_EQ(Stored().MaxRunTimeMinutes, 11);
    view.Type(T::edtmaxtime, "22");
    view.Click(T::btncancel);
  });
  EXPECT_EQ(Stored().MaxRunTimeMinutes, 11);
  // The live settings also keep the 11 written by Save, not the 22.
  EXPECT_EQ(settings.MaxRunTimeMinutes, 11);
}

// Cancel, "Exit" and the close button leave the store and the live settings as they were.
TEST_F(ConfigureDialogTest, CancelExitAndCloseStoreNothing) {
  // The three ways of leaving without OK, each tried in turn against the same fixture state.
  const std::function<void(View&)> endings[] = {
      [](View& view) { view.Click(T::btncancel); },
      [](View& view) { view.ChooseMenu(T::Exit1); },
      [](View& view) { view.CloseByUser(); },
  };
  for (const auto& end : endings) {
    RunDialog([&](View& view) {
      view.Click(T::ckbany);
      view.Type(T::edtmaxtime, "9");
      end(view);
    });
    EXPECT_FALSE(AnythingStored());
    // The click and the typed 9 leave the live object at 1 and 60, the values it had before the
    // dialog opened.
    EXPECT_EQ(settings.CloseOnAnyEvent, 1);
    EXPECT_EQ(settings.MaxRunTimeMinutes, 60);
  }
}

// Turns on the time limit with 25 minutes and saves; the second run must show both the checked box
// and the number.
TEST_F(ConfigureDialogTest, ReopeningShowsTheStoredMinutes) {
  RunDialog([](View& view) {
    view.Click(T::ckbmaxtime);
    view.Type(T::edtmaxtime, "25");
    view.Click(T::btnok);
  });
  // The next run loads the store afresh.
  settings = Stored();
  RunDialog([](View& view) {
    EXPECT_EQ(view.Text(T::edtmaxtime), "25");
    EXPECT_TRUE(view.IsChecked(T::ckbmaxtime));
  });
}

TEST_F(ConfigureDialogTest, EffectsAreListedInIndexOrderWithTheirStoredNames) {
  RunDialog([](View& view) {
    const std::vector<std::string> items = view.Items(T::ckbeffects);
    // One item per effect, each named by EffectName in index order; item 13 is also checked
    // against its literal stored name.
    ASSERT_EQ(items.size(), 161u);
    for (int i = 0; i < kEffectCount; ++i) EXPECT_EQ(items[i], EffectName(i)) << i;
    EXPECT_EQ(items[13], "Band left samll");
  });
}

// Only pieces ended by ";" that name an effect are checked.
TEST_F(ConfigureDialogTest, TheEffectListChecksEveryNamedEffect) {
  // Only 5 and 12 are checked. "abc" is not a number, 200 is past the end of the list, -1 is
  // negative, the empty piece names nothing, and the last "7" has no closing ";".
  settings.TransitionEffects = "5;abc;200;-1;;12;7";
  RunDialog([](View& view) {
    for (int i = 0; i < kEffectCount; ++i)
      EXPECT_EQ(view.IsItemChecked(T::ckbeffects, i), i == 5 || i == 12) << i;
  });
}

// Toggle inverts every item, so two toggles give back the loaded set; Select all followed by
// Toggle leaves nothing checked.
TEST_F(ConfigureDialogTest, SelectAllToggleAndAnEmptyChoice) {
  settings.TransitionEffects = "1;4;9;";
  RunDialog([](View& view) {
    view.Click(T::btntoggle);
    EXPECT_FALSE(view.IsItemChecked(T::ckbeffects, 4));
    EXPECT_TRUE(view.IsItemChecked(T::ckbeffects, 0));
    view.Click(T::btntoggle);
    for (int i = 0; i < kEffectCount; ++i)
      EXPECT_EQ(view.IsItemChecked(T::ckbeffects, i), i == 1 || i == 4 || i == 9);
    view.Click(T::btnselectall);
    for (int i = 0; i < kEffectCount; ++i) EXPECT_TRUE(view.IsItemChecked(T::ckbeffects, i));
    view.Click(T::btntoggle);
    view.Click(T::btnok);
  });
  EXPECT_EQ(Stored().TransitionEffects, "");
  EXPECT_TRUE(Stored().TransitionEffects.empty());
  // An empty choice is still written as a value under its name, not left out of the store.
  EXPECT_TRUE(env.backend.settings.ReadKey(settings.RegistryKey)->count("transition effects"));
  RunDialog([](View& view) {
    for (int i = 0; i < kEffectCount; ++i) EXPECT_FALSE(view.IsItemChecked(T::ckbeffects, i));
  });
}

TEST_F(ConfigureDialogTest, ScreensAreListedWithTheirRectanglesAndGateTheScreenMode) {
  // Monitors are given as left, top, right, bottom, and the list shows left, top, width*height;
  // the second one, 1920,-200,3200,824, is shown as 1280*1024.
  env.backend.display.monitors = {{0, 0, 1920, 1080}, {1920, -200, 3200, 824}};
  settings.ShowOnScreen = 2;
  RunDialog([](View& view) {
    EXPECT_EQ(view.Items(T::cmbscreen),
              (std::vector<std::string>{"Entire virtual screen", "Monitor 1 : (0,0,1920*1080)",
                                        "Monitor 2 : (1920,-200,1280*1024)"}));
    EXPECT_EQ(view.Items(T::cmbscreenmode), (std::vector<std::string>{"Different images on dual monitors",
                                                                      "Display same image on dual monitors",
                                                                      "Clone mode", "Cross screens"}));
    EXPECT_EQ(view.ItemIndex(T::cmbscreen), 2);
    // The screen mode and its label are enabled only while the whole virtual screen (index 0) is
    // selected; picking a single monitor disables them.
    EXPECT_FALSE(view.IsEnabled(T::cmbscreenmode));
    EXPECT_FALSE(view.IsEnabled(T::lbscreenmode));
    view.Select(T::cmbscreen, 0);
    EXPECT_TRUE(view.IsEnabled(T::cmbscreenmode));
    EXPECT_TRUE(view.IsEnabled(T::lbscreenmode));
    view.Select(T::cmbscreen, 1);
    EXPECT_FALSE(view.IsEnabled(T::cmbscreenmode));
  });
}

// A stored screen that is gone selects nothing, and saving keeps the stored choice rather than
// writing a position of nothing.
TEST_F(ConfigureDialogTest, AScreenThatIsGoneKeepsItsStoredChoice) {
  // The screen list has no item 5, so no item is selected.
  settings.ShowOnScreen = 5;
  RunDialog([](View& view) {
    EXPECT_EQ(view.ItemIndex(T::cmbscreen), -1);
    view.Click(T::btnok);
  });
  EXPECT_EQ(Stored().ShowOnScreen, 5);
}

// The title is the project name followed by " - Screensaver Settings"; the form opens on
// TabSheet2; the description memo shows the text but refuses typing, so Type returns false.
TEST_F(ConfigureDialogTest, TheFormShowsTheProjectAndOpensOnGeneral) {
  project.authorname = "Lumen Works";
  project.authorwebsite = "https://example.org/?a=1&b=$(x)";
  project.authoremail = "info@example.org";
  project.projectdesc = "Boats\nand sea";
  RunDialog([](View& view) {
    EXPECT_EQ(view.Text(platform::kFormId), "Harbour - Screensaver Settings");
    EXPECT_EQ(view.ActivePage(T::pcmain), T::TabSheet2);
    EXPECT_EQ(view.Text(T::lbauthor), "Lumen Works");
    EXPECT_EQ(view.Text(T::lbhome), "https://example.org/?a=1&b=$(x)");
    EXPECT_EQ(view.Text(T::lbemail), "info@example.org");
    EXPECT_EQ(view.Text(T::memprojectdesc), "Boats\nand sea");
    EXPECT_FALSE(view.Type(T::memprojectdesc, "mine"));
  });
}

// Clicking the label and choosing the menu item each open the address once, hence two entries; an
// empty address opens nothing.
TEST_F(ConfigureDialogTest, ThePublishersAddressOpensWithTheDesktopsOpener) {
  project.authorwebsite = "https://example.org/?a=1&b=$(x)";
  RunDialog([](View& view) {
    view.Click(T::lbhome);
    view.ChooseMenu(T::Visitwebsite1);
  });
  EXPECT_EQ(env.backend.system.openedUrls,
            (std::vector<std::string>{"https://example.org/?a=1&b=$(x)", "https://example.org/?a=1&b=$(x)"}));
  project.authorwebsite.clear();
  env.backend.system.openedUrls.clear();
  RunDialog([](View& view) { view.ChooseMenu(T::Visitwebsite1); });
  EXPECT_TRUE(env.backend.system.openedUrls.empty());
}

// Without the banner everything shifts left by its width: the client width, the page control's
// left edge, the button strip's right edge and Cancel's right edge, which stays 10 pixels inside
// the strip. The height stays 354.
TEST_F(ConfigureDialogTest, TabsHideAndTheFormNarrowsWithoutBanner) {
  struct Case {
    bool picture, images, author;
  } cases[] = {{true, true, true}, {false, false, false}, {false, true, false}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << c.images << c.author);
    project.needpicture = c.picture;
    project.hasimagemedia = c.images;
    project.needauthorinfo = c.author;
    RunDialog([&](View& view) {
      EXPECT_EQ(view.IsVisible(T::tstransition), c.images);
      EXPECT_EQ(view.IsVisible(T::tsauthor), c.author);
      EXPECT_TRUE(view.IsVisible(T::TabSheet2));
      EXPECT_EQ(view.IsShowing(T::imgbanner), c.picture);
      const int shift = c.picture ? 0 : T::kBannerWidth;
      EXPECT_EQ(view.ClientRect(), gfx::Rect::FromSize(0, 0, 512 - shift, 354));
      EXPECT_EQ(view.Bounds(T::pcmain), gfx::Rect::FromSize(151 - shift, 0, 361, 313));
      EXPECT_EQ(view.Bounds(T::pnlbuttons).right, 512 - shift);
      // The buttons stay inside the narrower form.
      EXPECT_LE(view.Bounds(T::btncancel).right, view.Bounds(T::pnlbuttons).Width());
      EXPECT_EQ(view.Bounds(T::btncancel).right, 512 - shift - 10);
    });
  }
}

// A dummy blob is added first, so the banner's index is not the first one. Each case must give the
// width and first pixel listed; width 0 means no picture is loaded, yet the banner control is
// still shown and set to stretch.
TEST_F(ConfigureDialogTest, TheBannerComesFromTheContainerOrFromBesideTheProgram) {
  pack::Project packed;
  packed.projectId = zt::kDialogProjectId;
  packed.AddBlob(std::vector<std::uint8_t>{'x'});
  const std::string fake = "FAKEPIC 4 3 102030";
  const int banner = packed.AddBlob(std::vector<std::uint8_t>(fake.begin(), fake.end()));
  TSQLiteDB database;
  zt::OpenedProject opened(env, container, database);
  ASSERT_TRUE(opened.Open(packed));
  zt::WriteText(env.dir.File("side.png"), "FAKEPIC 2 5 A0B0C0");

  struct Case {
    bool included, beside;
    std::string name;
    std::int32_t width;  // 0: no picture
    gfx::Pixel pixel;
  } cases[] = {
      {true, false, "banner.png", 4, gfx::MakePixel(0x10, 0x20, 0x30)},
      {false, true, "C:\\art\\side.png", 2, gfx::MakePixel(0xA0, 0xB0, 0xC0)},
      {false, false, env.dir.File("side.png"), 2, gfx::MakePixel(0xA0, 0xB0, 0xC0)},
      {false, false, "side.png", 0, 0},
  };
  project.needpicture = true;
  project.banner = banner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project.bincludepicturefile = c.included;
    project.lookcurrentpath = c.beside;
    project.dialogpicture = c.name;
    RunDialog([&](View& view) {
      const gfx::Bitmap& image = view.Image(T::imgbanner);
      EXPECT_TRUE(view.IsShowing(T::imgbanner));
      EXPECT_TRUE(view.Control(T::imgbanner)->stretch);
      ASSERT_EQ(image.Width(), c.width);
      if (c.width > 0) {
        EXPECT_TRUE(gfx::SameRgb(image.GetPixel(0, 0), c.pixel));
      }
    });
  }
}

TEST_F(ConfigureDialogTest, TheLogMarksTheDialog) {
  env.EnableLog();
  // The global log object is created just for this run and deleted afterwards, so other tests run
  // without a log.
  FileLog = new CFileLog();
  RunDialog({});
  delete FileLog;
  FileLog = nullptr;
  std::vector<std::string> lines = env.LogLines();
  // Lines starting with "---" are dropped before comparing.
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("---"); });
  EXPECT_EQ(lines, (std::vector<std::string>{"Show configuration dialog.", "hasimagemedia = true",
                                             "Exit configuration dialog."}));
}

}  // namespace

namespace {

// Every stored key byte survives a round trip through the edit's UTF-8 text.
TEST(DialogKeyText, EveryKeyByteComesBackFromItsText) {
  // Every byte 0 to 255 comes back unchanged; 0xE9 is written as its two-byte UTF-8 form, text
  // longer than one byte gives its first byte, and empty text gives 0.
  for (int key = 0; key < 256; ++key) EXPECT_EQ(KeyFromText(KeyText(key)), key) << key;
  EXPECT_EQ(KeyText('A'), "A");
  EXPECT_EQ(KeyText(0xE9), "\xC3\xA9");
  EXPECT_EQ(KeyFromText("\xE2\x82\xAC"), 0xE2);  // beyond one byte: its first byte
  EXPECT_EQ(KeyFromText(""), 0);
}

TEST(DialogText, OnlyWebAddressesReachTheOpener) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.org/?a=1&b=$(x)", "https://example.org/?a=1&b=$(x)"},
      {"  HTTP://example.org ", "HTTP://example.org"},
      {"www.example.org/shop", "http://www.example.org/shop"},
      {"example.org", "http://example.org"},
      {"", nullptr},
      {"file:///etc/passwd", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"./evil.desktop", nullptr},
      {"~/x", nullptr},
      {"--help", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:a@b.c", nullptr},
      {"https://", nullptr},
      {"http://a b", nullptr},
      {"http://a\nb", nullptr},
      {"C:\\Windows\\system32\\calc.exe", nullptr},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    const std::optional<std::string> web = WebAddress(address);
    if (expected == nullptr) {
      EXPECT_FALSE(web.has_value());
    } else {
      EXPECT_EQ(web, std::optional<std::string>(expected));
    }
  }
}

// The same refusal from the dialog: a path as the publisher's site reaches neither the label click
// nor the menu.
TEST_F(ConfigureDialogTest, AnAddressThatIsNoWebAddressIsNotOpened) {
  project.authorwebsite = "/usr/bin/xterm";
  RunDialog([](View& view) {
    view.Click(T::lbhome);
    view.ChooseMenu(T::Visitwebsite1);
  });
  EXPECT_TRUE(env.backend.system.openedUrls.empty());
}

TEST(DialogText, TrimAndDecimalNumbers) {
  EXPECT_EQ(Trim(" \t 15 \r\n"), "15");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(ParseDecimal("2147483647"), 2147483647);
  // Written as -2147483647 - 1 because 2147483648 is not an int literal, so negating it would not
  // give an int; the accepted range is exactly that of int32.
  EXPECT_EQ(ParseDecimal("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(ParseDecimal("+7"), 7);
  // Refused: no digits, values just outside the int32 range, inner spaces, hex, a currency sign,
  // an exponent and letters.
  for (const char* bad : {"", "-", "+", "2147483648", "-2147483649", "1 2", "0x10", "$10", "1e3", "abc"}) {
    EXPECT_EQ(ParseDecimal(bad), std::nullopt) << bad;
  }
}

}  // namespace

/*
 * Tests CMediaSetting, the walk over the rows of a project's setting table. Once opened on a
 * packed project, it loads the row at its current position into public fields. It steps either in
 * table order or in shuffled passes seeded through ShuffleSeed. For each medium it picks a
 * transition effect from a semicolon list, unless the user's CSaverSettings replace the medium's
 * own effects. Media names each row "m<i>.jpg" so that a loaded filename tells its position back.
 * Further tests cover SelectEffect alone and Open on a missing table or missing columns.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>

#include "platform/Exception.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/SaverSettings.h"
#include "project/ScrFile.h"
#include "support/TestSupport.h"

namespace {

// ShuffleSeed is given a plain function, which cannot capture anything, so this global carries the
// seed each case sets.
unsigned gSeed = 0;
unsigned FixedSeed() { return gSeed; }

// `count` media named "m0.jpg", "m1.jpg" ... so that a loaded row tells its position.
pack::Project Media(int count, const std::vector<pack::Row>& extra = {}) {
  pack::Project project;
  for (int i = 0; i < count; ++i) {
    pack::Row row{{"filename", "m" + std::to_string(i) + ".jpg"}};
    // Row i gets the columns of extra[i]; rows past the end of extra get only a filename.
    if (static_cast<std::size_t>(i) < extra.size()) {
      const pack::Row& more = extra[static_cast<std::size_t>(i)];
      row.insert(row.end(), more.begin(), more.end());
    }
    project.tables["setting"].push_back(row);
  }
  return project;
}

// Each test gets its own fake environment, container and database. Pack fills them, and Open hooks
// a CMediaSetting to them with the shared user settings and seed.
class MediaSettingTest : public ::testing::Test {
 protected:
  // Packs `project` (in place of any earlier one) and opens it.
  void Pack(const pack::Project& project) { ASSERT_TRUE(opened.Open(project)); }
  // Opens `target` on the packed project.
  void Open(CMediaSetting& target) {
    // Both are set before Open, because Open already loads the first row and may apply the user's
    // effect settings to it.
    target.SetUserSettings(&user);
    target.ShuffleSeed = FixedSeed;
    target.Open(&db, &container);
  }
  void Open(const pack::Project& project) {
    Pack(project);
    Open(settings);
  }
  int Loaded(const CMediaSetting& s) const {
    // Skips the leading "m"; stoi stops at the dot, so "m12.jpg" gives 12. No row loaded gives -1.
    return s.filename.empty() ? -1 : std::stoi(s.filename.substr(1));
  }

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB db;
  zt::OpenedProject opened{env, container, db};
  CSaverSettings user;
  CMediaSetting settings;
};

TEST_F(MediaSettingTest, WalksInTableOrderAndWrapsAround) {
  Open(Media(3));
  EXPECT_EQ(settings.GetCount(), 3);
  EXPECT_EQ(settings.GetCurrent(), 0);
  EXPECT_EQ(Loaded(settings), 0);
  // Advance(false) steps in table order and wraps from the last position back to 0 without setting
  // Finished.
  for (int expected : {1, 2, 0, 1, 2, 0}) {
    settings.Advance(false);
    EXPECT_EQ(settings.GetCurrent(), expected);
    EXPECT_EQ(Loaded(settings), expected);
    EXPECT_FALSE(settings.Finished);
  }
  // The loop ends at 0. Next moves to 1, then 2, and the third call finds no row: Finished is set,
  // while the position and the loaded row stay at 2.
  settings.Next();
  settings.Next();
  settings.Next();  // past the last: nothing is loaded
  EXPECT_TRUE(settings.Finished);
  EXPECT_EQ(settings.GetCurrent(), 2);
  EXPECT_EQ(Loaded(settings), 2);
  // First clears Finished and loads position 0 again.
  settings.First();
  EXPECT_FALSE(settings.Finished);
  EXPECT_EQ(Loaded(settings), 0);
}

// With no rows the position starts at -1 and Finished is set at once. Neither kind of Advance
// loads anything, and no effect is chosen.
TEST_F(MediaSettingTest, AnEmptyProjectHasNothingToShow) {
  Open(Media(0));
  EXPECT_EQ(settings.GetCount(), 0);
  EXPECT_EQ(settings.GetCurrent(), -1);
  EXPECT_TRUE(settings.Finished);
  for (bool random : {false, true, false}) {
    settings.Advance(random);
    EXPECT_TRUE(settings.Finished);
    EXPECT_EQ(settings.filename, "");
  }
  EXPECT_EQ(settings.NextEffect(), -1);
}

// Two walks opened with the same seed must deal the same order. Every pass of count draws must
// show each medium exactly once: sorted, the order equals 0..count-1.
TEST_F(MediaSettingTest, ShuffledPassesShowEveryMediumOnce) {
  for (int count : {0, 1, 2, 7}) {
    Pack(Media(count));
    bool shuffled = false;
    for (unsigned seed : {1u, 7u, 42u, 2024u}) {
      SCOPED_TRACE("count " + std::to_string(count) + ", seed " + std::to_string(seed));
      gSeed = seed;
      CMediaSetting walk, again;
      Open(walk);
      Open(again);
      std::vector<int> identity(static_cast<std::size_t>(count));
      std::iota(identity.begin(), identity.end(), 0);
      // Three passes per walk check that each new pass is dealt in full again, not only the first.
      for (int pass = 0; pass < 3; ++pass) {
        std::vector<int> order;
        for (int i = 0; i < count; ++i) {
          walk.Advance(true);
          again.Advance(true);
          order.push_back(Loaded(walk));
          EXPECT_EQ(walk.GetCurrent(), order.back());
          EXPECT_EQ(Loaded(again), order.back());  // the same seed gives the same show
        }
        // Only the case with 7 media must have left table order at least once. With 0 or 1 there
        // is just one order, and with 2 every pass could by chance be the plain one.
        shuffled = shuffled || order != identity;
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, identity);
      }
    }
    if (count == 7) {
      EXPECT_TRUE(shuffled);
    }
  }
}

// The dealing of a pass written out plainly: the positions not yet dealt in a list, the k-th
// of them taken out for every draw.
std::vector<int> DealtPass(int count, unsigned seed) {
  // Draws made as k = rand() % (number left). If the draws give 1, 1 and then 0, then from {0,1,2}
  // the pass takes 1, then 2 from {0,2}, then 0.
  std::vector<int> left(static_cast<std::size_t>(count));
  std::iota(left.begin(), left.end(), 0);
  // The walk must seed rand with ShuffleSeed's value and draw in this same way to match.
  std::srand(seed);
  std::vector<int> pass;
  for (int i = 0; i < count; ++i) {
    const int k = std::rand() % (count - i);
    pass.push_back(left[static_cast<std::size_t>(k)]);
    left.erase(left.begin() + k);
  }
  return pass;
}

// The walk deals its passes in exactly that order, pass after pass, however it keeps them.
// Without a database nothing is loaded, but the walk's current position is the medium dealt.
TEST(MediaShuffleTest, DealsEachPassInTheOrderOfTheDraws) {
  // Counts reach into the thousands, so the dealing must hold for long lists and not just small
  // ones.
  for (int count : {1, 2, 3, 7, 64, 1000, 4099}) {
    for (unsigned seed : {1u, 7u, 42u, 2024u}) {
      SCOPED_TRACE("count " + std::to_string(count) + ", seed " + std::to_string(seed));
      gSeed = seed;
      CMediaSetting walk;
      walk.ShuffleSeed = FixedSeed;
      // Count is set directly, with no Open and no database. Positions still change, but no row is
      // read.
      walk.Count = count;
      const std::vector<int> expected = DealtPass(count, seed);
      // The expected order is computed once and both passes must match it, so with a constant seed
      // every pass deals the same order.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> order;
        for (int i = 0; i < count; ++i) {
          walk.Advance(true);
          order.push_back(walk.GetCurrent());
        }
        ASSERT_EQ(order, expected) << "pass " << pass;
      }
    }
  }
}

TEST_F(MediaSettingTest, ReadsTheRowAndKeepsItOverAGap) {
  pack::Project project;
  // Ids 1 and 3 with no 2. The first row sets every column read below, with a quote in the
  // filename and UTF-8 in the title.
  project.tables["setting"] = {{{"id", std::int64_t{1}},
                                {"filename", std::string("O'Neil.jpg")},
                                {"Transparent", std::int64_t{1}},
                                {"UsePictureTitle", std::int64_t{2}},
                                {"PictureTitleFontHeight", std::int64_t{-30}},
                                {"solidcolor", std::int64_t{0x123456}},
                                {"mediatype", std::int64_t{2}},
                                {"title", std::string("Caf\xC3\xA9")},
                                {"bindsound", std::string("bell.wav")},
                                {"accfile", std::string("notes.txt")}},
                               {{"id", std::int64_t{3}}, {"filename", std::string("third.jpg")}}};
  Open(project);
  EXPECT_EQ(settings.GetCount(), 2);
  EXPECT_EQ(settings.filename, "O'Neil.jpg");
  EXPECT_TRUE(settings.Transparent);
  // UsePictureTitle is stored as 2, and only the value 1 reads as true.
  EXPECT_FALSE(settings.UsePictureTitle);  // only 1 is true
  EXPECT_EQ(settings.PictureTitleFontHeight, -30);
  EXPECT_EQ(settings.solidcolor, 0x123456);
  EXPECT_EQ(settings.mediatype, 2);
  EXPECT_EQ(settings.title, "Caf\xC3\xA9");
  EXPECT_EQ(settings.bindsound, "bell.wav");
  EXPECT_EQ(settings.accfile, "notes.txt");
  // These three columns are absent from the row, so their defaults show.
  EXPECT_EQ(settings.titlefontname, "Arial");
  EXPECT_TRUE(settings.UseInEffect);
  EXPECT_EQ(settings.InEffectSpeed, 25);

  // Positions count from 0 and position 1 is looked up as id 2. The row is missing, yet the walk
  // moves and Finished stays clear; every field keeps the values of the last row that loaded.
  settings.Advance(false);  // position 1 is id 2, which does not exist
  EXPECT_EQ(settings.GetCurrent(), 1);
  EXPECT_FALSE(settings.Finished);
  EXPECT_EQ(settings.filename, "O'Neil.jpg");
  EXPECT_EQ(settings.mediatype, 2);
}

TEST_F(MediaSettingTest, UserEffectsReplaceTheMediumsOwn) {
  const pack::Row row{{"EnabledMusic", std::int64_t{0}},
                      {"InEffectSpeed", std::int64_t{10}},
                      {"RandomInEffect", std::int64_t{0}},
                      {"effect", std::string("3;9;")},
                      {"UseInEffect", std::int64_t{0}}};
  // useOwn, musicOn and randomEffect are the user flags; music, random, speed and effect are the
  // values expected on the medium after loading.
  struct Case {
    int useOwn, musicOn, randomEffect;
    bool music, random;
    int speed;
    std::string effect;
  } cases[] = {
      {0, 1, 1, false, false, 10, "3;9;"},
      {1, 1, 1, true, true, 40, "7;"},
      {1, 0, 0, false, false, 40, "7;"},
      {1, 2, 2, false, false, 40, "7;"},  // flags count only as 1
  };
  // Two identical rows, so each Advance(false) loads a fresh row under the case's user settings,
  // alternating between positions 1 and 0.
  Open(Media(2, {row, row}));
  for (const Case& c : cases) {
    // The three flags written as digits, so the case 1, 2, 2 is traced as 122.
    SCOPED_TRACE(c.useOwn * 100 + c.musicOn * 10 + c.randomEffect);
    user.UseOwnEffects = c.useOwn;
    user.MusicOn = c.musicOn;
    user.RandomEffect = c.randomEffect;
    // The user's speed and list replace the medium's 10 and "3;9;" only when UseOwnEffects is 1;
    // music and random then come from the user's flags.
    user.EffectSpeed = 40;
    user.TransitionEffects = "7;";
    settings.Advance(false);
    EXPECT_EQ(settings.EnabledMusic, c.music);
    EXPECT_EQ(settings.RandomInEffect, c.random);
    EXPECT_EQ(settings.InEffectSpeed, c.speed);
    EXPECT_EQ(settings.effect, c.effect);
    EXPECT_FALSE(settings.UseInEffect);  // always the medium's own
  }
}

// With the user's list in force and empty, no effect is chosen in either walking order.
TEST_F(MediaSettingTest, AnEmptyUserListChoosesNoEffect) {
  user.UseOwnEffects = 1;
  user.TransitionEffects = "";
  Open(Media(3));
  for (bool random : {false, false, false, true, true, true}) {
    settings.Advance(random);
    EXPECT_EQ(settings.NextEffect(), -1);
  }
}

TEST_F(MediaSettingTest, EachMediumCyclesThroughItsOwnList) {
  const pack::Row cycling{{"RandomInEffect", std::int64_t{0}}, {"effect", std::string("3;9;")}};
  const pack::Row single{{"RandomInEffect", std::int64_t{0}}, {"effect", std::string("5;")}};
  // Medium 0 cycles through 3 and 9, and medium 1 has only 5.
  Open(Media(2, {cycling, single}));
  std::vector<int> shown;
  for (int i = 0; i < 5; ++i) {
    shown.push_back(settings.NextEffect());
    settings.Advance(false);
  }
  // Alternating media give 3, 5, 9, 5, 3: each medium resumes its own list where its last visit
  // left off.
  EXPECT_EQ(shown, (std::vector<int>{3, 5, 9, 5, 3}));

  // A shuffled show keeps each medium's cycle its own as well.
  gSeed = 5;
  CMediaSetting shuffled;
  Open(shuffled);
  std::map<int, std::vector<int>> perMedium;
  // Eight shuffled steps over two media make four passes, each showing both media once, so each
  // medium gets four visits.
  for (int i = 0; i < 8; ++i) {
    shuffled.Advance(true);
    perMedium[Loaded(shuffled)].push_back(shuffled.NextEffect());
  }
  EXPECT_EQ(perMedium[0], (std::vector<int>{3, 9, 3, 9}));
  EXPECT_EQ(perMedium[1], (std::vector<int>{5, 5, 5, 5}));
}

TEST(MediaSelectEffectTest, FollowsTheListRule) {
  // position is read and written back: the list index chosen, or the value it came in with when
  // the list is empty.
  struct Case {
    std::string list;
    bool random;
    int position, effect, after;
  } cases[] =
      {
          {"", false, -1, -1, -1},   {"", true, 4, -1, 4},     {"5;7", false, -1, 5, 0},
          {"3;9;", false, -1, 3, 0}, {"3;9;", false, 0, 9, 1}, {"3;9;", false, 1, 3, 0},
          {"3;9;", false, 6, 3, 0},  // a position past the list starts it over
          {" 42;", true, 0, 42, 0},
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " from " + std::to_string(c.position));
    int position = c.position;
    EXPECT_EQ(SelectEffect(c.list, c.random, position), c.effect);
    EXPECT_EQ(position, c.after);
  }
  // A fixed seed for repeatable draws. Over 200 random picks, each position must lie within the
  // four entries, must match the effect returned, and all four must appear.
  std::srand(3);
  std::vector<int> seen(4);
  for (int i = 0; i < 200; ++i) {
    int position = -1;
    int effect = SelectEffect("10;11;12;13;", true, position);
    ASSERT_TRUE(position >= 0 && position < 4);
    EXPECT_EQ(effect, 10 + position);
    ++seen[static_cast<std::size_t>(position)];
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
}

// A database lacking the setting table opens as an empty walk. A setting table holding only id and
// filename makes Open throw, since the other columns it reads are missing.
TEST(MediaSettingTableTest, MissingTableIsEmptyAndMissingColumnThrows) {
  zt::TempDir dir;
  struct Case {
    const char* schema;
    bool throws;
  } cases[] = {
      {"create table other (id integer);", false},
      {"create table setting (id integer primary key, filename text);"
       "insert into setting values (1, 'a.jpg');",
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.File("p" + std::to_string(n++) + ".db");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, c.schema, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before TSQLiteDB opens the same file, so the schema and row are written.
    sqlite3_close(raw);
    TSQLiteDB db;
    ASSERT_TRUE(db.Open(path));
    CMediaSetting settings;
    if (c.throws) {
      // No container is given; the throw must come from reading the table itself.
      EXPECT_THROW(settings.Open(&db, nullptr), Exception);
    } else {
      settings.Open(&db, nullptr);
      EXPECT_EQ(settings.GetCount(), 0);
      EXPECT_TRUE(settings.Finished);
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FileLog.h"
#include "gfx/Bmp.h"
#include "picture/ImageSlideShowPlayer.h"
#include "picture/PictureTestUtil.h"
#include "platform/Exception.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/SaverSettings.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"
#include "show/MonitorLayout.h"
#include "support/TestSupport.h"

namespace {

using Box = std::array<std::int32_t, 4>;  // x, y, width, height
using picturetest::FakePic;
using platform::Message;

// COLORREF values as the database stores them, and the pixels they become.
constexpr gfx::ColorRef kBackgroundRef = 0x800000;
constexpr gfx::Pixel kBackground = 0x000080;
constexpr gfx::ColorRef kCaptionRef = 0x0000FF;
constexpr gfx::Pixel kCaption = 0xFF0000;
constexpr gfx::Pixel kGreen = 0x00FF00;
constexpr gfx::Pixel kYellow = 0xFFFF00;
constexpr gfx::Pixel kWhite = 0xFFFFFF;
constexpr gfx::Pixel kBlack = 0x000000;

gfx::Pixel At(const gfx::Bitmap& bitmap, int x, int y) { return bitmap.GetPixel(x, y) & gfx::kRgbMask; }
gfx::Pixel At(const CComPicture& picture, int x, int y) { return At(picture.Bitmap->Pixels, x, y); }

// The bounding box of the pixels of one colour; all zero when there are none.
Box BoxOf(const gfx::Bitmap& bitmap, gfx::Pixel colour) {
  std::int32_t left = bitmap.Width(), top = bitmap.Height(), right = 0, bottom = 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < bitmap.Width(); ++x)
      if (At(bitmap, x, y) == colour) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  if (right == 0) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}
Box BoxOf(const CComPicture& picture, gfx::Pixel colour) { return BoxOf(picture.Bitmap->Pixels, colour); }

Box SizeOf(const CComPicture& picture) { return {0, 0, picture.Width(), picture.Height()}; }

// The bounding box, relative to `area`, of the pixels inside it that `match`; all zero when
// there are none.
template <typename Match>
Box BoxIn(const gfx::Bitmap& bitmap, const gfx::Rect& area, Match match) {
  std::int32_t left = area.right, top = area.bottom, right = area.left, bottom = area.top;
  for (std::int32_t y = area.top; y < area.bottom; ++y)
    for (std::int32_t x = area.left; x < area.right; ++x)
      if (match(At(bitmap, x, y))) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  if (right <= left) return {0, 0, 0, 0};
  return {left - area.left, top - area.top, right - left, bottom - top};
}
Box BoxIn(const gfx::Bitmap& bitmap, const gfx::Rect& area, gfx::Pixel colour) {
  return BoxIn(bitmap, area, [colour](gfx::Pixel p) { return p == colour; });
}

int CountIn(const gfx::Bitmap& bitmap, const gfx::Rect& area, gfx::Pixel colour) {
  int count = 0;
  for (std::int32_t y = area.top; y < area.bottom; ++y)
    for (std::int32_t x = area.left; x < area.right; ++x) count += At(bitmap, x, y) == colour;
  return count;
}

struct Medium {
  std::string filename;
  std::vector<std::uint8_t> bytes;  // empty: no blob
  pack::Row extra = {};             // `setting` columns over the defaults below
  std::string mediaName = {};       // the `media` row's name; the file name when empty
};

class ImageSlideShowPlayerTest : public ::testing::Test {
 protected:
  ~ImageSlideShowPlayerTest() override {
    player.reset();
    parent.reset();
    delete FileLog;
    FileLog = nullptr;
    db.Close();
    if (!container.ProjectFolder().empty()) env.backend.files->LeaveFolder(container.ProjectFolder(), true);
  }

  // Every medium a solid background, a one-letter title at the top left, effect 7 shown at once.
  void Open(const std::vector<Medium>& pictures) {
    pack::Project packed;
    for (const Medium& m : pictures) {
      pack::Row mediaRow = {{"name", m.mediaName.empty() ? m.filename : m.mediaName}};
      if (!m.bytes.empty()) mediaRow.emplace_back("media", std::int64_t{packed.AddBlob(m.bytes)});
      packed.tables["media"].push_back(mediaRow);
      pack::Row row = {{"filename", m.filename},
                       {"mediatype", std::int64_t{0}},
                       {"UseInEffect", std::int64_t{0}},
                       {"RandomInEffect", std::int64_t{0}},
                       {"effect", std::string("7;")},
                       {"solidcolor", std::int64_t{kBackgroundRef}},
                       {"UsePictureTitle", std::int64_t{1}},
                       {"title", std::string("T")},
                       {"TitleLocation", std::int64_t{1}},
                       {"PictureTitleFontColor", std::int64_t{kCaptionRef}}};
      for (const auto& [column, value] : m.extra) {
        bool replaced = false;
        for (auto& cell : row)
          if (cell.first == column) cell.second = value, replaced = true;
        if (!replaced) row.emplace_back(column, value);
      }
      packed.tables["setting"].push_back(row);
    }
    env.Pack(packed);
    container.Open(env.ProgramPath());
    ASSERT_TRUE(db.Open(container.DatabasePath));
    project.Attach(&db, &container);
    project.Load();
    project.SetProgramPath(env.ProgramPath());
    media.Attach(&db, &container);
    settings.SetUserSettings(&user);
    settings.Open(&db, &container);
  }

  void Monitors(std::vector<gfx::Rect> monitors) {
    env.backend.display.monitors = std::move(monitors);
    std::int32_t l = 0, t = 0, w = 0, h = 0;
    GetScreenRect(1, l, t, w, h);  // the table is process-wide: rebuild it
  }

  void Create(TStartMode mode = smRun, std::int32_t width = 1920, std::int32_t height = 1080) {
    if (env.backend.display.monitors.size() == 1) Monitors({{0, 0, width, height}});
    CreateOn(mode, {0, 0, width, height});
  }

  // The parent (the main form) at `bounds` on the screen, and a new player in it.
  void CreateOn(TStartMode mode, const gfx::Rect& bounds) {
    player.reset();
    parent = std::make_unique<TForm>(platform::WindowOptions{});
    parent->Window().SetBounds(bounds);
    parent->Window().SetVisible(true);
    player = std::make_unique<TfImageSlideShowPlayer>(parent.get(), mode, &media, &project, &user);
  }

  // Shows the medium of that file name.
  void Show(const std::string& filename) {
    settings.First();
    while (settings.filename != filename && settings.GetCurrent() < settings.GetCount() - 1) settings.Next();
    ASSERT_EQ(settings.filename, filename);
    player->ShowPicture(&settings);
  }

  int Delivered(platform::WindowHandle window, std::uint32_t id) const {
    int count = 0;
    for (const auto& d : env.backend.windows.delivered)
      if (d.window == window && d.message.id == id) ++count;
    return count;
  }
  int MediumDone() const { return Delivered(parent->Handle(), platform::MSG_MEDIUM_DONE); }
  // Runs until the main form heard of the run's end.
  void RunToDone() {
    const int before = MediumDone();
    ASSERT_TRUE(Windows().RunUntil([&] { return MediumDone() > before; }, 60'000));
  }

  platform::fake::FakeWindowSystem& Windows() { return env.backend.windows; }
  const gfx::Bitmap& Screen() { return Windows().Find(player->Handle())->Screen(); }
  std::vector<std::string> LogLines() const { return env.LogLines(); }

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB db;
  CZemraGlobeSettings project;
  CMedia media;
  CMediaSetting settings;
  CSaverSettings user;
  std::unique_ptr<TForm> parent;
  std::unique_ptr<TfImageSlideShowPlayer> player;
};

// ---- The window ----

TEST_F(ImageSlideShowPlayerTest, FillsTheParentAndShowsItsScreenCopy) {
  Open({{"a.png", FakePic(8, 8, "00FF00")}});
  Monitors({{0, 0, 800, 600}, {800, 0, 1440, 480}});
  Create(smRun, 1440, 600);
  const auto& window = *Windows().Find(player->Handle());
  EXPECT_EQ(window.Parent(), parent->Handle());
  EXPECT_EQ(window.Bounds(), (gfx::Rect{0, 0, 1440, 600}));
  EXPECT_EQ(window.Caption(), "fImageSlideShowPlayer");
  EXPECT_EQ(window.Surface(), &player->ScreenCopy.Bitmap->Pixels);
  EXPECT_EQ(SizeOf(player->StartPicture), (Box{0, 0, 1440, 600}));
  EXPECT_EQ(SizeOf(player->Monitor1Picture), (Box{0, 0, 800, 600}));
  EXPECT_EQ(SizeOf(player->Monitor2Picture), (Box{0, 0, 640, 480}));
  EXPECT_EQ(player->TransitionThread, nullptr);

  // On one chosen monitor the work pictures are not needed.
  user.ShowOnScreen = 1;
  Create(smRun, 800, 600);
  EXPECT_EQ(player->Monitor1Picture.Bitmap, nullptr);
  EXPECT_EQ(player->Monitor2Picture.Bitmap, nullptr);
}

// ---- Fitting and placing ----

TEST_F(ImageSlideShowPlayerTest, EachShowSizeFitsAndPlacesThePicture) {
  Open({{"p800x600.png", FakePic(800, 600, "00FF00")},
        {"p2400x1200.png", FakePic(2400, 1200, "00FF00")},
        {"p600x800.png", FakePic(600, 800, "00FF00")}});
  env.EnableLog();
  FileLog = new CFileLog();
  project.transitionmode = 0;  // the new picture is the fitted picture itself
  Create();
  struct Case {
    int size;
    const char* name;
    Box placed;  // Left, Top, NewPicture's width and height
  };
  const Case cases[] = {
      {0, "p800x600.png", {560, 240, 800, 600}},      {0, "p2400x1200.png", {0, 60, 1920, 960}},
      {1, "p800x600.png", {240, 0, 1440, 1080}},      {2, "p600x800.png", {0, 0, 1920, 1080}},
      {3, "p800x600.png", {0, 0, 1920, 1080}},        {7, "p800x600.png", {560, 240, 800, 600}},
      {7, "p2400x1200.png", {-240, -60, 2400, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.name);
    project.imageshowsize = c.size;
    player->StopTransition();
    Show(c.name);
    const Box placed{player->Request.Left, player->Request.Top, player->NewPicture.Width(),
                     player->NewPicture.Height()};
    EXPECT_EQ(placed, c.placed);
    EXPECT_EQ(BoxOf(player->NewPicture, kGreen), SizeOf(player->NewPicture));
    RunToDone();
    const std::int32_t x0 = std::max(0, c.placed[0]), y0 = std::max(0, c.placed[1]);
    const std::int32_t x1 = std::min(1920, c.placed[0] + c.placed[2]);
    const std::int32_t y1 = std::min(1080, c.placed[1] + c.placed[3]);
    EXPECT_EQ(BoxOf(Screen(), kGreen), (Box{x0, y0, x1 - x0, y1 - y0}));
    if (x1 - x0 < 1920 || y1 - y0 < 1080) {
      EXPECT_EQ(At(Screen(), 1919, 1079), kBackground);
    }
  }
  int fitLines = 0;
  for (const std::string& line : LogLines())
    if (line.rfind("neww=", 0) == 0) {
      ++fitLines;
      EXPECT_EQ(line, "neww=1440 , newh=1080 , imgw=800 , imgh=600 , framew=1920 , frameh=1080");
    }
  EXPECT_EQ(fitLines, 1);
}

// The decoder may shrink a photo to its fit in the frame; a picture cut, stretched or shown
// at its own size needs all its pixels.
TEST_F(ImageSlideShowPlayerTest, TheDecoderIsToldTheFrameOnlyForAFittedPicture) {
  Open({{"p800x600.png", FakePic(800, 600, "00FF00")}});
  project.transitionmode = 0;
  Create();
  const struct {
    int size;
    platform::DrawSize box;
  } cases[] = {{0, {1920, 1080}}, {1, {1920, 1080}}, {2, {}}, {3, {}}, {7, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    project.imageshowsize = c.size;
    player->StopTransition();
    std::vector<platform::DrawSize>& sizes = env.backend.decoder.drawSizes;
    sizes.clear();
    Show("p800x600.png");
    ASSERT_FALSE(sizes.empty());
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [&](const platform::DrawSize& s) {
      return s.width == c.box.width && s.height == c.box.height;
    }));
  }
}

TEST_F(ImageSlideShowPlayerTest, CropSizeFillsTheFrameFromTheTopLeftPart) {
  // Rows 0..336 yellow, the rest white: only the top 600 x 337 part may reach the frame.
  gfx::Bitmap tall(600, 800, kWhite);
  tall.Fill({0, 0, 600, 337}, kYellow);
  Open({{"tall.bmp", gfx::EncodeBmp(tall)}, {"small.png", FakePic(400, 300, "00FF00")}});
  project.transitionmode = 0;
  project.imageshowsize = 2;
  Create();
  Show("tall.bmp");
  EXPECT_EQ(BoxOf(player->NewPicture, kYellow), (Box{0, 0, 1920, 1080}));
  EXPECT_EQ(BoxOf(player->NewPicture, kWhite), (Box{0, 0, 0, 0}));

  // A landscape picture smaller than a wider frame still covers it: no strip of background.
  player->StopTransition();
  Show("small.png");
  EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{0, 0, 1920, 1080}));
  EXPECT_EQ(BoxOf(player->NewPicture, kBlack), (Box{0, 0, 0, 0}));
}

// Any picture, smaller or larger than the frame, gives its largest frame-shaped part from the
// top-left corner: the picture keeps its proportions, so a square stays a square.
TEST_F(ImageSlideShowPlayerTest, CropSizeKeepsThePicturesProportions) {
  // White pictures with a 60 x 60 yellow square at the top-left corner; the frame is 480 x 240.
  auto picture = [](std::int32_t width, std::int32_t height) {
    gfx::Bitmap bitmap(width, height, kWhite);
    bitmap.Fill({0, 0, 60, 60}, kYellow);
    return gfx::EncodeBmp(bitmap);
  };
  struct Case {
    const char* name;
    std::int32_t width, height;
    std::int32_t square;  // its side in the frame
  };
  const Case cases[] = {
      {"wide.bmp", 960, 240, 60},    // part 480 x 240, as it is
      {"tall.bmp", 240, 960, 120},   // part 240 x 120, doubled
      {"big.bmp", 1920, 960, 15},    // the whole picture, a quarter of its size
      {"small.bmp", 120, 120, 240},  // part 120 x 60, four times its size
  };
  std::vector<Medium> media;
  for (const Case& c : cases) media.push_back({c.name, picture(c.width, c.height)});
  Open(media);
  project.transitionmode = 0;
  project.imageshowsize = 2;
  Create(smRun, 480, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->StopTransition();
    Show(c.name);
    ASSERT_EQ(SizeOf(player->NewPicture), (Box{0, 0, 480, 240}));
    // Scaling blends the square's edge: its side is where the colour is nearer yellow.
    const Box square = BoxIn(player->NewPicture.Bitmap->Pixels, {0, 0, 480, 240},
                             [](gfx::Pixel p) { return (p & 0xFF) < 0x80; });
    EXPECT_EQ(square[0], 0);
    EXPECT_EQ(square[1], 0);
    EXPECT_NEAR(square[2], c.square, 1);
    EXPECT_NEAR(square[3], c.square, 1);
  }
}

TEST_F(ImageSlideShowPlayerTest, FloatingPlacesAtRandomInsideTheFrame) {
  Open({{"p800x600.png", FakePic(800, 600, "00FF00")}, {"p2400x1200.png", FakePic(2400, 1200, "00FF00")}});
  project.transitionmode = 2;  // no background is painted before the picture is placed
  project.bfloataroundscreen = true;
  Create();
  for (unsigned seed : {1u, 7u, 99u}) {
    SCOPED_TRACE(seed);
    project.imageshowsize = 0;
    std::srand(seed);
    const int x = std::rand() % 1120;
    const int y = std::rand() % 480;
    std::srand(seed);
    player->StopTransition();
    Show("p800x600.png");
    EXPECT_EQ(player->Request.Left, x);
    EXPECT_EQ(player->Request.Top, y);

    // A picture filling the frame stays at the origin.
    project.imageshowsize = 3;
    player->StopTransition();
    Show("p800x600.png");
    EXPECT_EQ(player->Request.Left, 0);
    EXPECT_EQ(player->Request.Top, 0);

    // One larger than the frame floats the other way, so no side is left empty.
    project.imageshowsize = 7;
    std::srand(seed);
    const int ox = -(std::rand() % 480);
    const int oy = -(std::rand() % 120);
    std::srand(seed);
    player->StopTransition();
    Show("p2400x1200.png");
    EXPECT_EQ(player->Request.Left, ox);
    EXPECT_EQ(player->Request.Top, oy);
  }
}

// ---- Transition modes ----

TEST_F(ImageSlideShowPlayerTest, WholeFrameModeComposesTheFrameAndStartsFromTheWindow) {
  Open({{"a.png", FakePic(800, 600, "00FF00")}, {"b.png", FakePic(200, 100, "FFFF00")}});
  project.transitionmode = 1;
  project.imageshowsize = 0;
  Create();
  Show("a.png");
  EXPECT_EQ(player->Request.Left, 0);
  EXPECT_EQ(player->Request.Top, 0);
  EXPECT_EQ(SizeOf(player->NewPicture), (Box{0, 0, 1920, 1080}));
  EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{560, 240, 800, 600}));
  EXPECT_EQ(BoxOf(player->NewPicture, kCaption), (Box{0, 0, 16, 32}));
  EXPECT_EQ(At(player->NewPicture, 1919, 1079), kBackground);
  RunToDone();

  Show("b.png");
  // The run starts from what the window showed.
  EXPECT_EQ(At(player->StartPicture, 600, 300), kGreen);
  EXPECT_EQ(At(player->StartPicture, 5, 5), kCaption);
  RunToDone();
  EXPECT_EQ(BoxOf(Screen(), kYellow), (Box{860, 490, 200, 100}));
  EXPECT_EQ(BoxOf(Screen(), kGreen), (Box{0, 0, 0, 0}));
  EXPECT_EQ(BoxOf(Screen(), kCaption), (Box{0, 0, 16, 32}));
}

TEST_F(ImageSlideShowPlayerTest, PictureModesRevealThePictureAloneOverTheStartPicture) {
  Open({{"a.png", FakePic(800, 600, "00FF00")}});
  project.imageshowsize = 0;
  Create();

  // Mode 0: background and captions go straight to the start picture and the screen copy.
  project.transitionmode = 0;
  Show("a.png");
  for (const CComPicture* picture : {&player->StartPicture, &player->ScreenCopy}) {
    EXPECT_EQ(At(*picture, 5, 5), kCaption);
    EXPECT_EQ(At(*picture, 1000, 500), kBackground);
  }
  EXPECT_EQ(SizeOf(player->NewPicture), (Box{0, 0, 800, 600}));
  RunToDone();
  EXPECT_EQ(BoxOf(Screen(), kGreen), (Box{560, 240, 800, 600}));
  EXPECT_EQ(At(Screen(), 5, 5), kCaption);
  EXPECT_EQ(At(Screen(), 100, 500), kBackground);

  // Any other mode leaves the start picture alone: a new player's run starts from black.
  Create();
  project.transitionmode = 2;
  Show("a.png");
  EXPECT_EQ(BoxOf(player->StartPicture, kBlack), (Box{0, 0, 1920, 1080}));
  EXPECT_EQ(player->Request.Left, 560);
  EXPECT_EQ(player->Request.Top, 240);
  RunToDone();
  EXPECT_EQ(BoxOf(Screen(), kGreen), (Box{560, 240, 800, 600}));
  EXPECT_EQ(At(Screen(), 5, 5), kBlack);
}

TEST_F(ImageSlideShowPlayerTest, TransparentPictureShowsTheStartPictureThroughItsKeyColour) {
  gfx::Bitmap keyed(200, 100, kWhite);  // the key is the colour at (1, 1)
  keyed.Fill({50, 25, 150, 75}, kGreen);
  Open({{"keyed.bmp", gfx::EncodeBmp(keyed), {{"Transparent", std::int64_t{1}}}}});
  project.transitionmode = 0;
  project.imageshowsize = 0;
  Create();
  Show("keyed.bmp");
  EXPECT_EQ(SizeOf(player->NewPicture), (Box{0, 0, 200, 100}));
  EXPECT_EQ(At(player->NewPicture, 0, 0), kBackground);
  EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{50, 25, 100, 50}));
  EXPECT_EQ(BoxOf(player->NewPicture, kWhite), (Box{0, 0, 0, 0}));
}

// ---- Captions ----

TEST_F(ImageSlideShowPlayerTest, PreviewHasNoCaptionsInAnyComposition) {
  Open({{"a.png", FakePic(100, 50, "00FF00")}, {"b.png", FakePic(100, 50, "FFFF00")}});
  struct Case {
    int transitionMode;
    bool dual;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{0, true}}) {
    for (TStartMode mode : {smRun, smPreview}) {
      SCOPED_TRACE(std::to_string(c.transitionMode) + (c.dual ? " dual " : " single ") +
                   std::to_string(mode));
      if (c.dual) {
        Monitors({{0, 0, 320, 240}, {320, 0, 640, 240}});
      } else {
        Monitors({{0, 0, 640, 240}});
      }
      project.transitionmode = c.transitionMode;
      Create(mode, 640, 240);
      env.backend.text.drawn.clear();
      Show("a.png");
      const std::size_t expected = mode == smPreview ? 0 : c.dual ? 2 : 1;
      EXPECT_EQ(env.backend.text.drawn.size(), expected);
      const bool captioned =
          BoxOf(player->StartPicture, kCaption)[2] > 0 || BoxOf(player->NewPicture, kCaption)[2] > 0;
      EXPECT_EQ(captioned, mode != smPreview);
      player->StopTransition();
    }
  }
}

// ---- Two monitors ----

class ImageSlideShowDualMonitorTest : public ImageSlideShowPlayerTest {
 protected:
  void SetUp() override {
    Open({{"a.png", FakePic(200, 100, "00FF00"), {{"effect", std::string("7;")}}},
          {"b.png", FakePic(200, 100, "FFFF00"), {{"effect", std::string("9;")}}},
          {"c.png", FakePic(200, 100, "0000FF")}});
    project.imageshowsize = 0;
  }
};

TEST_F(ImageSlideShowDualMonitorTest, DifferentImagesTakeTwoMediaPerTransition) {
  Monitors({{0, 0, 800, 600}, {800, 0, 1440, 480}});
  Create(smRun, 1440, 600);
  Show("a.png");
  EXPECT_EQ(settings.GetCurrent(), 1);
  EXPECT_EQ(settings.filename, "b.png");
  EXPECT_EQ((Box{player->Request.Left, player->Request.Top, player->NewPicture.Width(),
                 player->NewPicture.Height()}),
            (Box{0, 0, 1440, 600}));
  EXPECT_EQ(player->Request.EffectIndex, 9);  // the effect of the medium shown second
  EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{300, 250, 200, 100}));
  EXPECT_EQ(BoxOf(player->NewPicture, kYellow), (Box{1020, 190, 200, 100}));
  EXPECT_EQ(At(player->NewPicture, 1000, 550), kBlack);  // below monitor 2
  RunToDone();
  EXPECT_EQ(BoxOf(Screen(), kYellow), (Box{1020, 190, 200, 100}));

  // The main form's step after the run and the player's own step: c, then a again.
  settings.Advance(false);
  player->ShowPicture(&settings);
  EXPECT_EQ(BoxOf(player->NewPicture, 0x0000FF), (Box{300, 250, 200, 100}));
  EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{1020, 190, 200, 100}));
  EXPECT_EQ(settings.GetCurrent(), 0);
}

TEST_F(ImageSlideShowDualMonitorTest, EachMonitorsPictureIsDecodedForThatMonitor) {
  Monitors({{0, 0, 800, 600}, {800, 0, 1440, 480}});
  user.ScreenMode = kSameImage;
  Create(smRun, 1440, 600);
  std::vector<platform::DrawSize>& sizes = env.backend.decoder.drawSizes;
  sizes.clear();
  Show("a.png");
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].width, 800);
  EXPECT_EQ(sizes[0].height, 600);
  EXPECT_EQ(sizes[1].width, 640);
  EXPECT_EQ(sizes[1].height, 480);
}

TEST_F(ImageSlideShowDualMonitorTest, SameImageIsComposedForEachMonitor) {
  Monitors({{0, 0, 800, 600}, {800, 0, 1440, 480}});
  user.ScreenMode = kSameImage;
  Create(smRun, 1440, 600);
  Show("a.png");
  EXPECT_EQ(settings.GetCurrent(), 0);
  EXPECT_EQ(player->Request.EffectIndex, 7);
  EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{300, 190, 920, 160}));
  EXPECT_EQ(At(player->NewPicture, 1019, 300), kBackground);
  EXPECT_EQ(At(player->NewPicture, 805, 5), kCaption);  // monitor 2's own caption
}

TEST_F(ImageSlideShowDualMonitorTest, CloneModeRepeatsMonitorOneCentredOnMonitorTwo) {
  user.ScreenMode = kCloneMode;
  struct Case {
    gfx::Rect m1, m2;
    Box green;  // the copies right of monitor 1, in frame coordinates
    Box caption;
    gfx::Point black;  // a point of monitor 2's area left uncovered, if any
  };
  const Case cases[] = {
      // Narrower monitor 2: the strip x 80..720 of monitor 1 goes to (800, -60); the caption
      // at the left edge is not part of it.
      {{0, 0, 800, 600}, {800, 0, 1440, 480}, {1020, 190, 200, 100}, {0, 0, 0, 0}, {0, 0}},
      // Wider monitor 2: all of monitor 1 goes to (720, 60).
      {{0, 0, 640, 480}, {640, 0, 1440, 600}, {940, 250, 200, 100}, {720, 284, 16, 32}, {650, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m2.Width());
    Monitors({c.m1, c.m2});
    Create(smRun, 1440, 600);
    settings.First();
    settings.TitleLocation = 7;  // middle left, so a copy that strays is seen
    player->ShowPicture(&settings);
    EXPECT_EQ(settings.GetCurrent(), 0);
    const gfx::Bitmap& frame = player->NewPicture.Bitmap->Pixels;
    gfx::Bitmap right(1440 - c.m1.Width(), 600);
    gfx::BitBlt(right, 0, 0, right.Width(), 600, frame, c.m1.Width(), 0, gfx::Rop::SrcCopy);
    auto shifted = [&](Box box) {
      return box[2] == 0 ? box : Box{box[0] + c.m1.Width(), box[1], box[2], box[3]};
    };
    EXPECT_EQ(shifted(BoxOf(right, kGreen)), c.green);
    EXPECT_EQ(shifted(BoxOf(right, kCaption)), c.caption);
    if (c.black.x != 0) {
      EXPECT_EQ(At(frame, c.black.x, c.black.y), kBlack);
    }
    // Monitor 1's own frame is left as composed.
    const gfx::Bitmap& monitor1 = player->Monitor1Picture.Bitmap->Pixels;
    int changed = 0;
    for (int y = 0; y < monitor1.Height(); ++y)
      for (int x = 0; x < monitor1.Width(); ++x) changed += At(frame, x, y) != At(monitor1, x, y);
    EXPECT_EQ(changed, 0);
    player->StopTransition();
  }
}

// Each monitor's frame lands on that monitor wherever it lies around the primary one: the
// form spans the virtual screen from its own top-left corner. Monitors 1 and 2 are fully
// covered by their frames; a third one is left black.
TEST_F(ImageSlideShowDualMonitorTest, EachMonitorGetsItsFrameInEveryArrangement) {
  struct Arrangement {
    const char* name;
    std::vector<gfx::Rect> monitors;  // as the system arranges them, the primary first
  };
  const Arrangement arrangements[] = {
      {"right of", {{0, 0, 800, 600}, {800, 0, 1440, 480}}},
      {"left of", {{0, 0, 800, 600}, {-640, 0, 0, 480}}},
      {"left of, the primary away from the origin", {{640, 0, 1440, 600}, {0, 0, 640, 480}}},
      {"above and wider", {{0, 0, 800, 600}, {-100, -768, 924, 0}}},
      {"below right and taller", {{0, 0, 800, 600}, {800, 400, 1400, 1200}}},
      {"three, the primary in the middle", {{0, 0, 800, 600}, {-640, 60, 0, 540}, {800, -200, 1400, 1000}}},
  };
  for (const Arrangement& arrangement : arrangements) {
    Monitors(arrangement.monitors);
    const std::vector<gfx::Rect> placed = env.backend.display.Monitors();
    const gfx::Rect form = env.backend.display.VirtualScreen();
    for (int screenMode : {kDifferentImages, kSameImage, kCloneMode}) {
      SCOPED_TRACE(std::string(arrangement.name) + ", screen mode " + std::to_string(screenMode));
      user.ScreenMode = screenMode;
      CreateOn(smRun, form);
      Show("a.png");
      const gfx::Bitmap& frame = player->NewPicture.Bitmap->Pixels;
      ASSERT_EQ(frame.Bounds(), (gfx::Rect{0, 0, form.Width(), form.Height()}));
      for (std::size_t n = 0; n < placed.size(); ++n) {
        const gfx::Rect area = placed[n].Translated(-form.left, -form.top);
        if (n == 2) {
          EXPECT_EQ(CountIn(frame, area, kBlack), area.Width() * area.Height());
          continue;
        }
        const gfx::Pixel colour = n == 1 && screenMode == kDifferentImages ? kYellow : kGreen;
        EXPECT_EQ(BoxIn(frame, area, colour),
                  (Box{(area.Width() - 200) / 2, (area.Height() - 100) / 2, 200, 100}))
            << "monitor " << n + 1;
        // A clone on a larger monitor 2 is framed in black.
        if (n == 0 || screenMode != kCloneMode) {
          EXPECT_EQ(CountIn(frame, area, kBlack), 0) << "monitor " << n + 1;
        }
      }
      player->StopTransition();
    }
  }
}

// A preview plays in one small window: one frame of its own size with one medium per step,
// whatever the monitors and the screen mode.
TEST_F(ImageSlideShowDualMonitorTest, APreviewComposesOneFrameOfItsOwnSize) {
  Monitors({{0, 0, 800, 600}, {800, 0, 1440, 480}});
  project.transitionmode = 1;
  for (int screenMode : {kDifferentImages, kSameImage, kCloneMode}) {
    SCOPED_TRACE(screenMode);
    user.ScreenMode = screenMode;
    Create(smPreview, 200, 150);
    EXPECT_EQ(player->Monitor1Picture.Bitmap, nullptr);
    Show("a.png");
    EXPECT_EQ(settings.GetCurrent(), 0);
    EXPECT_EQ(SizeOf(player->NewPicture), (Box{0, 0, 200, 150}));
    EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{0, 25, 200, 100}));
    RunToDone();
    EXPECT_EQ(BoxOf(Screen(), kGreen), (Box{0, 25, 200, 100}));
    EXPECT_EQ(BoxOf(Screen(), kYellow), (Box{0, 0, 0, 0}));
  }
}

TEST_F(ImageSlideShowDualMonitorTest, CrossScreensAndAChosenMonitorComposeOnePicture) {
  Monitors({{0, 0, 800, 600}, {800, 0, 1440, 480}});
  project.transitionmode = 1;
  for (int choice : {0, 1}) {
    SCOPED_TRACE(choice);
    user.ShowOnScreen = choice;
    user.ScreenMode = choice == 0 ? kCrossScreens : kDifferentImages;
    Create(smRun, 1440, 600);
    Show("a.png");
    EXPECT_EQ(settings.GetCurrent(), 0);
    EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{620, 250, 200, 100}));
    EXPECT_EQ(BoxOf(player->NewPicture, kYellow), (Box{0, 0, 0, 0}));
    player->StopTransition();
  }
}

// ---- Pictures that cannot be shown ----

TEST_F(ImageSlideShowPlayerTest, PicturesOutsideTheContainerMustBeInTheCatalogAndOnDisk) {
  const std::string folder = env.dir.Path() + "/";
  zt::WriteText(folder + "here.png", "FAKEPIC 40 20 00FF00");
  zt::WriteText(folder + "disk.png", "FAKEPIC 40 20 00FF00");
  Open({{"unknown.png", {}, {}, "other.png"},
        {"gone.png", {}, {}, "/nowhere/gone.png"},
        {"disk.png", {}, {}, folder + "disk.png"},
        {"here.png", {}, {}, "C:\\old\\here.png"}});
  project.bincludepicturefile = false;
  project.transitionmode = 0;
  project.imageshowsize = 0;
  Create(smRun, 320, 240);
  struct Case {
    const char* name;
    bool lookCurrentPath;
    std::string error;  // empty: the picture is shown
  };
  const Case cases[] = {
      {"unknown.png", false, "Information for unknown.png cannot be found in catalog."},
      {"gone.png", false, "File /nowhere/gone.png is missing."},
      {"disk.png", false, ""},
      {"unknown.png", true, "File " + folder + " is missing."},
      {"gone.png", true, "File " + folder + "gone.png is missing."},
      {"here.png", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.lookCurrentPath ? " beside the program" : ""));
    project.lookcurrentpath = c.lookCurrentPath;
    player->StopTransition();
    player->NewPicture.Clear();
    if (c.error.empty()) {
      EXPECT_NO_THROW(Show(c.name));
      EXPECT_EQ(BoxOf(player->NewPicture, kGreen), (Box{0, 0, 40, 20}));
      EXPECT_NE(player->TransitionThread, nullptr);
      continue;
    }
    try {
      Show(c.name);
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
    EXPECT_EQ(player->TransitionThread, nullptr);       // no run for that medium
    EXPECT_EQ(At(player->ScreenCopy, 5, 5), kCaption);  // mode 0 painted the new background
  }
}

TEST_F(ImageSlideShowPlayerTest, UndecodablePictureShowsBackgroundAndCaptionsAndTheShowGoesOn) {
  const std::string garbage = "not a picture";
  Open({{"bad.png", {garbage.begin(), garbage.end()}}, {"absent.png", {}}});
  project.imageshowsize = 1;
  Create(smRun, 320, 240);
  for (int mode : {0, 1, 2}) {
    for (const char* name : {"bad.png", "absent.png"}) {
      SCOPED_TRACE(std::to_string(mode) + " " + name);
      project.transitionmode = mode;
      player->StopTransition();
      Show(name);
      EXPECT_EQ(player->Request.Left, 0);
      EXPECT_EQ(player->Request.Top, 0);
      EXPECT_EQ(SizeOf(player->NewPicture), (Box{0, 0, 320, 240}));
      EXPECT_EQ(BoxOf(player->NewPicture, kCaption), (Box{0, 0, 16, 32}));
      EXPECT_EQ(At(player->NewPicture, 300, 200), kBackground);
      RunToDone();
      EXPECT_EQ(At(Screen(), 300, 200), kBackground);
    }
  }
}

// Background and captions are painted once: a second paint would make its random choices
// again, and the run would reveal another background over the one already on screen.
TEST_F(ImageSlideShowPlayerTest, UndecodablePictureKeepsTheBackgroundPaintedFirst) {
  const std::string garbage = "not a picture";
  Open({{"bad.png", {garbage.begin(), garbage.end()}, {{"brandomsolidcolor", std::int64_t{1}}}}});
  project.transitionmode = 0;
  Create(smRun, 320, 240);
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    player->StopTransition();
    Show("bad.png");
    const gfx::Pixel painted = At(player->ScreenCopy, 300, 200);
    EXPECT_EQ(At(player->NewPicture, 300, 200), painted);
    EXPECT_EQ(At(player->NewPicture, 5, 5), kCaption);
    RunToDone();
    EXPECT_EQ(At(Screen(), 300, 200), painted);
  }
}

// ---- The message filter ----

TEST_F(ImageSlideShowPlayerTest, FilterForwardsInputAndReportsTheEndOfARun) {
  Open({{"a.png", FakePic(8, 8, "00FF00")}});
  Create(smRun, 320, 240);
  struct Case {
    std::uint32_t id;
    bool forwarded;
    std::intptr_t result;
  };
  const Case cases[] = {
      {platform::WM_ACTIVATE, true, 0},      {platform::WM_ACTIVATEAPP, true, 0},
      {platform::WM_NCACTIVATE, true, 0},    {platform::WM_KEYDOWN, true, 0},
      {platform::WM_CHAR, true, 0},          {platform::WM_MOUSEMOVE, true, 0},
      {platform::WM_LBUTTONDBLCLK, true, 0}, {platform::WM_MBUTTONUP, true, 0},
      {platform::WM_HELP, true, 0},          {platform::WM_ERASEBKGND, false, 1},
      {platform::WM_KEYUP, false, 0},        {platform::WM_MBUTTONUP + 1, false, 0},
      {platform::WM_TIMER, false, 0},
  };
  const platform::WindowHandle self = player->Handle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Message message{c.id, 'a', platform::MakePointParam(3, 4)};
    EXPECT_EQ(Windows().SendMessage(self, message), c.result);
    const auto posted = Windows().Posted();
    if (c.forwarded) {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].window, parent->Handle());
      EXPECT_EQ(posted[0].message.id, c.id);
      EXPECT_EQ(posted[0].message.wParam, std::uintptr_t{'a'});
      EXPECT_EQ(posted[0].message.lParam, platform::MakePointParam(3, 4));
    } else {
      EXPECT_TRUE(posted.empty());
    }
    Windows().ProcessMessages();
  }

  // Input is handed on after forwarding: F1 also becomes help, which is forwarded too.
  Windows().SendMessage(self, {platform::WM_KEYDOWN, platform::VK_F1, 0});
  auto posted = Windows().Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message.id, platform::WM_KEYDOWN);
  EXPECT_EQ(posted[1].message.id, platform::WM_HELP);
  Windows().ProcessMessages();

  // The end of a run becomes the end of the medium for the main form.
  Windows().SendMessage(self, {platform::MSG_TRANSITION_DONE, 5, 6});
  posted = Windows().Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].window, parent->Handle());
  EXPECT_EQ(posted[0].message.id, platform::MSG_MEDIUM_DONE);
  EXPECT_EQ(posted[0].message.wParam, 0u);
  EXPECT_EQ(posted[0].message.lParam, 0);
}

TEST_F(ImageSlideShowPlayerTest, CursorHidesOnlyInARunWithoutThePasswordCheck) {
  Open({{"a.png", FakePic(8, 8, "00FF00")}});
  auto setCursor = [&] { Windows().SendMessage(player->Handle(), {platform::WM_SETCURSOR, 0, 0}); };
  Create(smRun, 320, 240);
  setCursor();
  setCursor();
  EXPECT_FALSE(Windows().CursorShown());
  user.PasswordDialogShown = true;
  setCursor();  // one message shows it again, however often it was hidden
  EXPECT_TRUE(Windows().CursorShown());
  user.PasswordDialogShown = false;
  Create(smRunAsExe, 320, 240);
  setCursor();
  EXPECT_TRUE(Windows().CursorShown());
  EXPECT_TRUE(Windows().Posted().empty());
}

// ---- Transition runs ----

TEST_F(ImageSlideShowPlayerTest, RunRevealsTheFrameAndTellsTheParentOnce) {
  Open({{"a.png", FakePic(100, 50, "00FF00"), {{"InEffectSpeed", std::int64_t{40}}}}});
  project.transitionmode = 1;
  project.imageshowsize = 0;
  Create(smRun, 320, 240);
  Show("a.png");
  EXPECT_EQ(player->Request.Window, &player->Window());
  EXPECT_EQ(player->Request.EffectIndex, 7);
  EXPECT_FALSE(player->Request.UseEffect);
  EXPECT_EQ(player->Request.Speed, 40);
  EXPECT_EQ(player->Request.NewPicture, &player->NewPicture);
  EXPECT_TRUE(player->Window().IsVisible());
  ASSERT_NE(player->TransitionThread, nullptr);
  RunToDone();
  Windows().RunFor(1000);
  EXPECT_EQ(player->TransitionThread, nullptr);
  EXPECT_EQ(Delivered(player->Handle(), platform::MSG_TRANSITION_DONE), 1);
  EXPECT_EQ(MediumDone(), 1);
  EXPECT_EQ(BoxOf(Screen(), kGreen), (Box{110, 95, 100, 50}));
}

TEST_F(ImageSlideShowPlayerTest, StoppedRunPostsNothing) {
  Open({{"a.png", FakePic(100, 50, "00FF00")}});
  Create(smRun, 320, 240);
  player->StopTransition();  // nothing running: nothing happens
  Show("a.png");
  player->StopTransition();
  EXPECT_EQ(player->TransitionThread, nullptr);
  Windows().RunFor(1000);
  EXPECT_EQ(Delivered(player->Handle(), platform::MSG_TRANSITION_DONE), 0);
  EXPECT_EQ(MediumDone(), 0);
}

TEST_F(ImageSlideShowPlayerTest, FinishedRunLeavesTheNewerRunStoppable) {
  Open({{"a.png",
         FakePic(20, 10, "00FF00"),
         {{"InEffectSpeed", std::int64_t{1}}, {"effect", std::string("0;")}}}});
  Create(smRun, 64, 48);
  // The main form moves on when the first run is done, stopping whatever runs then.
  bool newerRunHeld = false;
  parent->Window().InstallFilter([&](const Message& message) -> std::optional<std::intptr_t> {
    if (message.id == platform::MSG_MEDIUM_DONE) {
      newerRunHeld = player->TransitionThread != nullptr;
      player->StopTransition();
    }
    return std::nullopt;
  });
  settings.UseInEffect = false;  // the first run ends at once
  player->ShowPicture(&settings);
  settings.UseInEffect = true;  // the second takes many steps
  player->ShowPicture(&settings);
  Windows().RunFor(10'000);
  EXPECT_TRUE(newerRunHeld);
  EXPECT_EQ(Delivered(player->Handle(), platform::MSG_TRANSITION_DONE), 1);
  EXPECT_EQ(MediumDone(), 1);
  EXPECT_EQ(player->TransitionThread, nullptr);
}

TEST_F(ImageSlideShowPlayerTest, RunQueuedWhenThePlayerGoesAwayDoesNothing) {
  Open({{"a.png", FakePic(100, 50, "00FF00")}});
  Create(smRun, 320, 240);
  Show("a.png");
  player.reset();
  Windows().RunFor(1000);
  EXPECT_EQ(MediumDone(), 0);
  EXPECT_TRUE(Windows().Posted().empty());
}

}  // namespace

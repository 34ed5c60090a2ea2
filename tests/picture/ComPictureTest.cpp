/*
 * Exercises CComPicture and its CDC on the fake environment: creation and clearing,
 * raster-operation and transparent drawing, BMP saving, loading through the platform decoder, and
 * the pixel budget that refuses oversized pictures before their pixels are read. Helpers fill a
 * picture either from rows of ColorRef values or from a pattern whose red follows x and green
 * follows y, and picturetest's Snapshot and At read pixels back for comparison. The free functions
 * PictureKindOf, FitInside and CropToAspect are checked with tables of inputs and expected
 * results. Tests that touch the platform hold a FakeEnvironment, whose backend records decoder
 * kinds, draw sizes and display captures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "picture/ComPicture.h"
#include "picture/PictureTestUtil.h"
#include "support/TestSupport.h"

namespace {

using gfx::ColorRef;
using picturetest::At;
using picturetest::Rows;
using picturetest::Snapshot;

// ColorRef keeps red in the low byte and blue in the high one, as R = 0x0000FF and B = 0xFF0000
// show.
constexpr ColorRef W = 0xFFFFFF, R = 0x0000FF, G = 0x00FF00, B = 0xFF0000, K = 0x000000;

void Fill(CComPicture& picture, const Rows& rows) {
  // The width comes from the first row, so every row must be as long as it and there must be at
  // least one row.
  ASSERT_EQ(picture.Create(std::int32_t(rows[0].size()), std::int32_t(rows.size()), 0), 1);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      picture.Bitmap->Pixels.SetPixel(std::int32_t(x), std::int32_t(y), gfx::ColorRefToPixel(rows[y][x]));
    }
  }
}

// Every pixel a different colour, so a misplaced copy shows.
void FillPattern(CComPicture& picture, int width, int height, int seed = 0) {
  ASSERT_EQ(picture.Create(width, height, 0), 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red 40 + 20x and green 30 + 25y stay below 256 for the sizes used here (up to 8 x 7), and
      // the seed changes blue, so a source and target drawn from different seeds never share a
      // pixel.
      picture.Bitmap->Pixels.SetPixel(
          x, y,
          gfx::MakePixel(std::uint8_t(40 + 20 * x), std::uint8_t(30 + 25 * y), std::uint8_t(seed * 60 + 7)));
    }
  }
}

TEST(PictureKindOfTest, EveryExtensionInTableOrder) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"a.bmp", 1},  {"a.dib", 1},  {"a.jpg", 2},  {"a.jpeg", 2}, {"a.bw", 3},   {"a.rgb", 3},  {"a.rgba", 3},
      {"a.sgi", 3},  {"a.cel", 4},  {"a.pic", 4},  {"a.tif", 5},  {"a.tiff", 5}, {"a.tga", 6},  {"a.vst", 6},
      {"a.icb", 6},  {"a.vda", 6},  {"a.win", 6},  {"a.pcx", 7},  {"a.pcc", 7},  {"a.scr", 7},  {"a.pcd", 8},
      {"a.ppm", 9},  {"a.pgm", 9},  {"a.pbm", 9},  {"a.cut", 10}, {"a.pal", 10}, {"a.gif", 11}, {"a.rla", 12},
      {"a.rpf", 12}, {"a.psd", 13}, {"a.pdd", 13}, {"a.psp", 14}, {"a.png", 15},
  };
  // Each extension alone gives its kind, numbered 1 to 15 in table order.
  for (const auto& [name, kind] : cases) EXPECT_EQ(PictureKindOf(name), kind) << name;
}

TEST(PictureKindOfTest, LowerCasedSubstringFirstMatchInTableOrder) {
  // The name is lower-cased and searched for each table extension in turn, first hit wins:
  // 'my.pictures.png' gives 4 because '.pic' comes before '.png', 'my.Window.PNG' gives 6 through
  // '.win', 'Window.PNG' has no dot before 'win' and falls through to 15, and no hit gives -1.
  const std::vector<std::pair<std::string, int>> cases = {
      {"HOLIDAY.JPG", 2},
      {"scan.TIFF", 5},
      {"screen.scr", 7},
      {"readme.txt", -1},
      {"", -1},
      {"noextension", -1},
      {"a.bmp.jpg", 1},
      {"my.pictures.png", 4},
      {"archive.gif.backup", 11},
      {"/media/Photos.Bmp/x.png", 1},
      {"c:\\show\\my.Window.PNG", 6},
      {"c:\\show\\Window.PNG", 15},
      {"sunset.jpeg", 2},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(PictureKindOf(name), kind) << name;
}

struct SizeCase {
  // a x b is the picture, c x d the box or aspect, w x h the expected result.
  std::int32_t a, b, c, d, w, h;
};

TEST(PictureSizeRulesTest, FitInside) {
  // Traced: 4000 x 3000 in 1920 x 1080 is height-bound, width 1080 * 4000 / 3000 = 1440; 1080 x
  // 1920 gives 1080 * 1080 / 1920 = 607.5, truncated to 607.
  const SizeCase cases[] = {
      {4000, 3000, 1920, 1080, 1440, 1080},  // shrinks to the box height
      {800, 600, 1920, 1080, 1440, 1080},    // enlarges
      {1080, 1920, 1920, 1080, 607, 1080},   // portrait: width truncated
      {1920, 1080, 1080, 1920, 1080, 607},   // wider than the box: full width
      {1920, 1080, 1280, 720, 1280, 720},    // same proportions
      {100, 1, 50, 50, 50, 0},               // a sliver may come out 0 high
      {0, 600, 1920, 1080, 0, 0},            // degenerate sizes fit nothing
      {800, 600, 1920, 0, 0, 0},
  };
  for (const SizeCase& c : cases) {
    // The -1 sentinels show that both outputs are written even for degenerate input.
    std::int32_t w = -1, h = -1;
    FitInside(w, h, c.a, c.b, c.c, c.d);
    EXPECT_EQ(w, c.w) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
    EXPECT_EQ(h, c.h) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
  }
}

TEST(PictureSizeRulesTest, CropToAspect) {
  // Portrait keeps the width and takes the height from the aspect: 600 * 1080 / 1920 = 337.5,
  // truncated to 337; landscape keeps the height: 600 * 1920 / 1080 = 1066.7, truncated to 1066,
  // wider than the 800-pixel picture.
  const SizeCase cases[] = {
      {600, 800, 1920, 1080, 600, 337},   // portrait: full width
      {800, 600, 1920, 1080, 1066, 600},  // landscape: full height, wider than the picture
      {500, 500, 1920, 1080, 500, 281},   // a square counts as portrait
      {1920, 1080, 1080, 1920, 607, 1080}, {800, 600, 0, 1080, 0, 0},
  };
  for (const SizeCase& c : cases) {
    std::int32_t w = -1, h = -1;
    CropToAspect(w, h, c.a, c.b, c.c, c.d);
    EXPECT_EQ(w, c.w) << c.a << "x" << c.b << " for " << c.c << "x" << c.d;
    EXPECT_EQ(h, c.h) << c.a << "x" << c.b << " for " << c.c << "x" << c.d;
  }
}

class ComPictureTest : public ::testing::Test {
 protected:
  zt::FakeEnvironment env;
};

TEST_F(ComPictureTest, CreateFillsWithTheMaskedColourAndRefusesEmptySizes) {
  CComPicture picture;
  EXPECT_FALSE(picture.Bitmap);
  EXPECT_EQ(picture.GetRect(), (gfx::Rect{0, 0, 0, 0}));

  // The top byte 0xFF is dropped, leaving 0x123456 in every pixel.
  ASSERT_EQ(picture.Create(3, 2, 0xFF123456), 1);
  EXPECT_EQ(picture.GetRect(), (gfx::Rect{0, 0, 3, 2}));
  EXPECT_EQ(Snapshot(picture), (Rows{{0x123456, 0x123456, 0x123456}, {0x123456, 0x123456, 0x123456}}));
  // The DC draws on the bitmap's own canvas, so DC drawing shows up in the Bitmap pixels.
  EXPECT_EQ(picture.DC->Canvas, &picture.Bitmap->Canvas);

  const TBitmap* before = picture.Bitmap.get();
  // Zero or negative sizes return 0 and keep the old bitmap and its pixels.
  for (auto [w, h] : {std::pair{0, 100}, {100, 0}, {-5, 10}}) {
    EXPECT_EQ(picture.Create(w, h, 0x00FF00), 0);
    EXPECT_EQ(picture.Bitmap.get(), before);
    EXPECT_EQ(At(picture, 2, 1), 0x123456u);
  }
  picture.Clear();
  EXPECT_FALSE(picture.Bitmap);
  EXPECT_FALSE(picture.DC);
}

TEST_F(ComPictureTest, DrawToCombinesWithEachRasterOperationAndClipsAtTheEdges) {
  struct Case {
    gfx::Rop rop;
    std::function<ColorRef(ColorRef dst, ColorRef src)> expect;
  };
  const Case cases[] = {
      {gfx::Rop::SrcCopy, [](ColorRef, ColorRef s) { return s; }},
      {gfx::Rop::SrcAnd, [](ColorRef d, ColorRef s) { return d & s; }},
      {gfx::Rop::SrcInvert, [](ColorRef d, ColorRef s) { return d ^ s; }},
      {gfx::Rop::SrcPaint, [](ColorRef d, ColorRef s) { return d | s; }},
      {gfx::Rop::DstInvert, [](ColorRef d, ColorRef) { return ~d & 0xFFFFFF; }},
  };
  CComPicture source;
  FillPattern(source, 3, 2, 1);
  for (const Case& c : cases) {
    // Offset (1, 2) lands the 3 x 2 source wholly inside the 5 x 4 target; (-1, -1) leaves only
    // source row 1, columns 1..2, on target row 0; (3, 3) leaves only source (0..1, 0) on target
    // (3..4, 3).
    for (auto [x, y] : {std::pair{1, 2}, {-1, -1}, {3, 3}}) {
      CComPicture target;
      FillPattern(target, 5, 4, 2);
      const Rows before = Snapshot(target);
      source.DrawToPicture(target, x, y, c.rop);
      for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 5; ++tx) {
          const int sx = tx - x, sy = ty - y;
          const bool covered = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
          const ColorRef d = before[std::size_t(ty)][std::size_t(tx)];
          // Uncovered target pixels must keep their old value.
          const ColorRef want = covered ? c.expect(d, At(source, sx, sy)) : d;
          // The top byte is masked off because the expected values are all 24-bit colours.
          ASSERT_EQ(At(target, tx, ty) & 0xFFFFFF, want)
              << "rop " << int(c.rop) << " at (" << x << "," << y << ") pixel " << tx << "," << ty;
        }
      }
    }
  }
  CComPicture empty, target;
  FillPattern(target, 2, 2);
  const Rows before = Snapshot(target);
  // A picture with no bitmap draws nothing, even for DstInvert, which ignores the source.
  empty.DrawTo(*target.DC, 0, 0, gfx::Rop::DstInvert);
  EXPECT_EQ(Snapshot(target), before);
}

TEST_F(ComPictureTest, DrawTransparentShowsTheTargetThroughEveryKeyPixel) {
  // The key is pixel (1, 1), wherever else its colour appears: at the border or inside.
  const std::vector<Rows> pictures = {
      {{W, W, W, W, W}, {R, W, G, W, B}, {W, B, W, W, R}, {G, W, W, R, W}},
      {{W, B, W, K, W}, {R, B, G, B, B}, {W, B, W, W, R}, {B, B, W, R, B}},
  };
  // Picture 1's key is W, which also fills its border; picture 2's key is B, which appears at the
  // border and inside.
  for (const Rows& rows : pictures) {
    // (-2, 3) pushes the left two columns off the 8 x 7 target, so clipping is exercised along
    // with keying.
    for (auto [x, y] : {std::pair{2, 1}, {-2, 3}}) {
      CComPicture picture, target;
      Fill(picture, rows);
      FillPattern(target, 8, 7);
      const Rows before = Snapshot(target);
      const ColorRef key = rows[1][1];
      // Drawn at its own 5 x 4 size, so no scaling: key pixels show the target, all others replace
      // it.
      EXPECT_EQ(picture.DrawTransparent(*target.DC, x, y, 5, 4), 1);
      for (int ty = 0; ty < 7; ++ty) {
        for (int tx = 0; tx < 8; ++tx) {
          const int sx = tx - x, sy = ty - y;
          const bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
          const ColorRef want = inside && rows[std::size_t(sy)][std::size_t(sx)] != key
                                    ? rows[std::size_t(sy)][std::size_t(sx)]
                                    : before[std::size_t(ty)][std::size_t(tx)];
          ASSERT_EQ(At(target, tx, ty), want) << "key " << key << " pixel " << tx << "," << ty;
        }
      }
    }
  }
}

TEST_F(ComPictureTest, DrawTransparentScalesWithHalftoneBeforeKeying) {
  // A white frame around a red block, drawn twice as large: the frame's inner ring stays
  // key-white, the block's centre stays red, and only blended edge pixels are opaque mixes.
  CComPicture picture, target;
  Fill(picture, {{W, W, W, W, W, W},
                 {W, W, W, W, W, W},
                 {W, W, R, R, W, W},
                 {W, W, R, R, W, W},
                 {W, W, W, W, W, W},
                 {W, W, W, W, W, W}});
  // A green target, so any pixel still green was key white after scaling.
  ASSERT_EQ(target.Create(12, 12, G), 1);
  picture.DrawTransparent(*target.DC, 0, 0, 12, 12);
  EXPECT_EQ(At(target, 0, 0), G);
  EXPECT_EQ(At(target, 2, 2), G);
  EXPECT_EQ(At(target, 11, 11), G);
  // The source block at (2..3, 2..3) doubles to target 4..7; 5 and 6 sit inside it, away from its
  // blended edge.
  EXPECT_EQ(At(target, 5, 5), R);
  EXPECT_EQ(At(target, 6, 6), R);
}

TEST_F(ComPictureTest, SaveToFileWritesABmpThatDecodesToTheSamePixels) {
  CComPicture picture, loaded;
  FillPattern(picture, 7, 5);  // 7 * 3 bytes: rows need padding
  const std::string path = env.dir.File("zemradsk.bmp");
  EXPECT_EQ(picture.SaveToFile(path), 1);
  const std::vector<std::uint8_t> file = zt::ReadFile(path);
  // 54 bytes covers the 14-byte file header and the 40-byte info header of a BMP.
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  ASSERT_EQ(loaded.LoadFromFile(path), 1);
  EXPECT_EQ(Snapshot(loaded), Snapshot(picture));
  // Reloading the .bmp passes kind 1 to the decoder.
  EXPECT_EQ(env.backend.decoder.kinds.back(), 1);
}

TEST_F(ComPictureTest, LoadersPassTheKindOfTheNameAndKeepThePictureOnFailure) {
  CComPicture picture;
  Fill(picture, {{R, G}});
  // The fake decoder's format: width 3, height 2, and a colour that reads back as B.
  const std::string solid = "FAKEPIC 3 2 0000FF";
  const std::vector<std::uint8_t> bytes(solid.begin(), solid.end());

  EXPECT_EQ(picture.LoadFromStream(bytes, "holiday.JPG"), 0);  // no JPEG decoder in the fake
  EXPECT_EQ(picture.LoadFromStream(std::vector<std::uint8_t>{1, 2, 3}, "noise.png"), 0);
  EXPECT_EQ(picture.LoadFromFile(env.dir.File("missing.bmp")), 0);
  // All three failures left the 2 x 1 picture as it was.
  EXPECT_EQ(Snapshot(picture), (Rows{{R, G}}));

  ASSERT_EQ(picture.LoadFromStream(bytes, "no extension"), 1);
  EXPECT_EQ(Snapshot(picture), (Rows{{B, B, B}, {B, B, B}}));
  EXPECT_EQ(picture.DC->GetPixel(2, 1), B);  // the DC wraps the new bitmap
  // One kind per load call so far: jpg 2, png 15, bmp 1 for the missing file, and -1 for a name
  // with no known extension.
  EXPECT_EQ(env.backend.decoder.kinds, (std::vector<int>{2, 15, 1, -1}));

  platform::Services noDecoder = env.backend.services();
  noDecoder.decoder = nullptr;
  platform::Install(noDecoder);
  // Without a decoder service loading fails and the 3-pixel-wide picture stays.
  EXPECT_EQ(picture.LoadFromStream(bytes, "a.png"), 0);
  EXPECT_EQ(picture.Width(), 3);
}

TEST_F(ComPictureTest, LoadersPassTheBoxThePictureIsDrawnIn) {
  const std::string solid = "FAKEPIC 3 2 0000FF";
  const std::vector<std::uint8_t> bytes(solid.begin(), solid.end());
  const std::string path = env.dir.File("solid.png");
  zt::WriteFile(path, bytes);
  CComPicture picture;
  ASSERT_EQ(picture.LoadFromStream(bytes, "a.png", {1920, 1080}), 1);
  ASSERT_EQ(picture.LoadFromFile(path, {800, 600}), 1);
  ASSERT_EQ(picture.LoadFromFile(path), 1);
  const auto& sizes = env.backend.decoder.drawSizes;
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0].width, 1920);
  EXPECT_EQ(sizes[0].height, 1080);
  EXPECT_EQ(sizes[1].width, 800);
  EXPECT_EQ(sizes[1].height, 600);
  // A load given no box passes an empty size.
  EXPECT_TRUE(sizes[2].IsEmpty());
}

// A picture's bytes followed by `size` bytes in all, the rest zeros; counts what is read.
class PaddedSource : public platform::PictureSource {
 public:
  PaddedSource(std::string head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  // Serves head_ and then zeros up to size_, clamping each read to what is left and adding the
  // count to read, so a test can bound how much a loader pulled.
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    // Offsets at or past size_ return 0, the end of the stream.
    if (offset >= size_) return 0;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(length, size_ - offset));
    auto* out = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < n; ++i) out[i] = offset + i < head_.size() ? head_[offset + i] : '\0';
    read += n;
    return n;
  }
  std::uint64_t read = 0;

 private:
  std::string head_;
  std::uint64_t size_;
};

TEST_F(ComPictureTest, AStreamIsReadFromItsHeaderAndAPictureOverTheBudgetIsRefusedUnread) {
  // 3 GiB of source, so reading all of it would show in the read count.
  constexpr std::uint64_t kThreeGigabytes = std::uint64_t(3) << 30;
  CComPicture picture;
  PaddedSource small("FAKEPIC 3 2 0000FF", kThreeGigabytes);
  ASSERT_EQ(picture.LoadFromStream(small, "small.png"), 1);
  EXPECT_EQ(Snapshot(picture), (Rows{{B, B, B}, {B, B, B}}));
  // At most 64 bytes read: the loader stops after the header.
  EXPECT_LE(small.read, 64u);

  // 4097 x 4096 is one row more than 64 MB of pixels; neither is allocated to find that out.
  for (const char* header :
       {"FAKEPIC 4097 4096 00FF00", "FAKEPIC 100000 100000 00FF00", "FAKEPIC 16385 1 00FF00"}) {
    // 4097 x 4096 = 16,781,312 pixels, over 4096 * 4096 = 16,777,216; 100000 squared does not even
    // fit in 32 bits; and a single row 16385 wide is refused too.
    PaddedSource huge(header, kThreeGigabytes);
    EXPECT_EQ(picture.LoadFromStream(huge, "huge.png"), 0) << header;
    EXPECT_LE(huge.read, 64u) << header;
  }
  // The refused loads left the earlier 3 x 2 picture.
  EXPECT_EQ(picture.Width(), 3);
  // Only 100 bytes of source, yet 4096 x 4096 loads: the picture is sized from its header.
  PaddedSource largest("FAKEPIC 4096 4096 00FF00", 100);
  EXPECT_EQ(picture.LoadFromStream(largest, "largest.png"), 1);
  EXPECT_EQ(picture.Width(), 4096);
}

TEST_F(ComPictureTest, TheBudgetGrowsToAVirtualScreenLargerThanIt) {
  // With the default display the budget is the platform constant.
  EXPECT_EQ(PictureBudget(), platform::kPicturePixelBudget);
  CComPicture picture;
  const std::string header = "FAKEPIC 4200 4000 00FF00";  // a little over 64 MB of pixels
  PaddedSource first(header, 64);
  EXPECT_EQ(picture.LoadFromStream(first, "desktop.png"), 0);
  // Two side-by-side 2100 x 4000 monitors make a 4200 x 4000 virtual screen of 16,800,000 pixels;
  // the budget grows to match, so the same header now loads.
  env.backend.display.monitors = {{0, 0, 2100, 4000}, {2100, 0, 4200, 4000}};
  EXPECT_EQ(PictureBudget(), 4200 * 4000);
  PaddedSource second(header, 64);
  EXPECT_EQ(picture.LoadFromStream(second, "desktop.png"), 1);
  EXPECT_EQ(picture.Width(), 4200);
}

TEST_F(ComPictureTest, CdcDrawsWithThePenAndBrushOfItsCanvas) {
  CComPicture picture;
  ASSERT_EQ(picture.Create(8, 6, 0), 1);
  CDC& dc = *picture.DC;
  dc.SetPen(psSolid, 1, 0xAB0000FF);  // the top byte is dropped
  dc.MoveTo(1, 1);
  dc.LineTo(5, 1);  // the end point is not drawn
  dc.MoveTo(6, 5);
  dc.LineTo(6, 2);
  // Row 1: x 1..4 red, and the end point at x 5 left black.
  EXPECT_EQ(Snapshot(picture)[1], (std::vector<ColorRef>{K, R, R, R, R, K, K, K}));
  // The vertical line from y 5 up to 2 paints 5, 4 and 3 and skips its end at 2.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(At(picture, 6, y), y >= 3 ? R : K) << y;

  dc.SetPen(99, 1, G);  // an unknown style keeps the style
  EXPECT_EQ(picture.Bitmap->Canvas.PenStyle, psSolid);
  dc.MoveTo(0, 0);
  dc.LineTo(3, 3);  // a diagonal: (0,0) (1,1) (2,2)
  EXPECT_EQ(At(picture, 2, 2), G);
  EXPECT_EQ(At(picture, 3, 3), K);

  // The 0xFF top byte is dropped; 0xFF0000 is B.
  dc.SetBrushColor(0xFFFF0000);
  // Right and bottom are exclusive: x 0..2 and y 4..5 are filled, x 3 is not.
  dc.FillRect({0, 4, 3, 6});
  EXPECT_EQ(At(picture, 2, 5), B);
  EXPECT_EQ(At(picture, 3, 5), K);

  // Setters return the previous value: the background starts as W and the stretch mode as
  // kBlackOnWhite.
  EXPECT_EQ(dc.SetBkColor(G), W);
  EXPECT_EQ(dc.SetBkColor(R), G);
  EXPECT_EQ(dc.SetStretchBltMode(kHalftone), kBlackOnWhite);
  EXPECT_EQ(dc.SetStretchBltMode(kColorOnColor), kHalftone);
  // Reads out of bounds, at x equal to the width 8 or at a negative x, give kInvalidColor.
  EXPECT_EQ(dc.GetPixel(8, 0), kInvalidColor);
  EXPECT_EQ(dc.GetPixel(-1, 0), kInvalidColor);
}

TEST_F(ComPictureTest, EllipseHasAPenRimAndABrushInsideAndHonoursTheClip) {
  CComPicture picture;
  ASSERT_EQ(picture.Create(20, 20, 0), 1);
  CDC& dc = *picture.DC;
  dc.SetPen(psSolid, 2, R);
  dc.SetBrushColor(G);
  // Clip to the top half, y 0..9.
  picture.Bitmap->Canvas.ClipRegion = gfx::Region(gfx::Rect{0, 0, 20, 10});
  dc.Ellipse({0, 0, 20, 20});
  EXPECT_EQ(At(picture, 10, 0), R);   // top of the rim
  EXPECT_EQ(At(picture, 10, 1), R);   // two pixels wide
  EXPECT_EQ(At(picture, 10, 5), G);   // inside
  EXPECT_EQ(At(picture, 0, 0), K);    // corner outside the ellipse
  EXPECT_EQ(At(picture, 10, 15), K);  // clipped away
  // GetPixel also answers kInvalidColor outside the clip region, not only outside the bitmap.
  EXPECT_EQ(dc.GetPixel(10, 15), kInvalidColor);
}

TEST_F(ComPictureTest, StretchBltScalesAndCombinesWithTheRasterOperation) {
  CComPicture source, target;
  Fill(source, {{R, G}, {B, W}});
  ASSERT_EQ(target.Create(4, 4, W), 1);
  target.DC->SetStretchBltMode(kColorOnColor);
  // SrcAnd onto a white target leaves the source colour, so each source pixel shows as a 2 x 2
  // block.
  EXPECT_TRUE(target.DC->StretchBlt(0, 0, 4, 4, *source.DC, 0, 0, 2, 2, gfx::Rop::SrcAnd));
  EXPECT_EQ(Snapshot(target), (Rows{{R, R, G, G}, {R, R, G, G}, {B, B, W, W}, {B, B, W, W}}));
  // A zero-width destination returns false.
  EXPECT_FALSE(target.DC->StretchBlt(0, 0, 0, 4, *source.DC, 0, 0, 2, 2, gfx::Rop::SrcCopy));
}

}  // namespace

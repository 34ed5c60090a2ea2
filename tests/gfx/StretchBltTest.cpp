// Halftone stretching: averages when shrinking, ramps when enlarging, copies at equal size,
// and the same clipping rules as the block transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gfx/GfxTestUtil.h"
#include "gfx/HalftoneKernels.h"
#include "gfx/Region.h"
#include "gfx/StretchBlt.h"

using gfx::Bitmap;
using gfx::Pixel;
using gfx::Rect;
using gfx::StretchMode;

namespace {

int Channel(Pixel p, int c) { return int((p >> (8 * c)) & 0xFF); }

// The exact area average of srcRect's pixels under destination pixel (i, j) of a w x h result.
double AreaAverage(const Bitmap& src, const Rect& srcRect, int w, int h, int i, int j, int c) {
  const double sx = double(srcRect.Width()) / w, sy = double(srcRect.Height()) / h;
  const double x0 = srcRect.left + i * sx, x1 = x0 + sx, y0 = srcRect.top + j * sy, y1 = y0 + sy;
  double sum = 0, weight = 0;
  for (int y = int(std::floor(y0)); y < y1; ++y)
    for (int x = int(std::floor(x0)); x < x1; ++x) {
      const double cover = (std::min(x1, x + 1.0) - std::max(x0, double(x))) *
                           (std::min(y1, y + 1.0) - std::max(y0, double(y)));
      sum += cover * Channel(src.GetPixel(x, y), c);
      weight += cover;
    }
  return sum / weight;
}

// Random taps for `count` output indices over an input of `inputs` entries: 1 to `maxTaps`
// taps per index, all inside the input, their weights adding up to 4096.
struct RandomTaps {
  std::vector<std::int32_t> start, offset;
  std::vector<std::uint16_t> weights;

  RandomTaps(std::mt19937& rng, std::size_t count, std::size_t maxTaps, std::size_t inputs)
      : start(count), offset(count + 1, 0) {
    for (std::size_t i = 0; i < count; ++i) {
      const int n = 1 + int(rng() % maxTaps);
      start[i] = std::int32_t(rng() % (inputs - std::size_t(n) + 1));
      int left = 4096;
      for (int t = 0; t < n; ++t) {
        const int w = t + 1 == n ? left : int(rng() % std::uint32_t(left + 1));
        weights.push_back(std::uint16_t(w));
        left -= w;
      }
      offset[i + 1] = std::int32_t(weights.size());
    }
  }
  gfx::halftone::Taps View() const { return {start.data(), offset.data(), weights.data()}; }

  // The same taps padded with weights of 0 to a multiple of four per index.
  gfx::halftone::PaddedTaps Padded() {
    std::int32_t width = 0;
    for (std::size_t i = 0; i + 1 < offset.size(); ++i) width = std::max(width, offset[i + 1] - offset[i]);
    width = (width + 3) & ~3;
    padded = gfx::halftone::PadWeights(View(), start.size(), width);
    return {start.data(), padded.data(), width};
  }
  std::vector<std::uint32_t> padded;
};

}  // namespace

TEST(GfxStretchBlt, EqualSizeIsAnExactCopy) {
  const Bitmap src = gfxtest::Pattern(13, 9, 1);
  const Bitmap background = gfxtest::Pattern(16, 12, 2);
  for (Rect to : {Rect{0, 0, 13, 9}, Rect{-4, 3, 9, 12}, Rect{5, -2, 18, 7}}) {
    Bitmap stretched = background.Clone();
    gfx::StretchBlt(stretched, to, src, {0, 0, 13, 9});
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const Pixel want =
            to.Contains(x, y) ? src.GetPixel(x - to.left, y - to.top) : background.GetPixel(x, y);
        ASSERT_EQ(stretched.GetPixel(x, y), want) << x << "," << y;
      }
  }
}

TEST(GfxStretchBlt, ShrinkingByWholeRatiosGivesTheRoundedMean) {
  struct Ratio {
    int kx, ky;
  };
  for (Ratio r :
       {Ratio{2, 2}, Ratio{3, 3}, Ratio{2, 5}, Ratio{6, 4}, Ratio{4, 1}, Ratio{1, 3}, Ratio{7, 7}}) {
    const int w = 9, h = 6;
    const Bitmap src = gfxtest::Pattern(w * r.kx, h * r.ky, std::uint32_t(r.kx * 10 + r.ky));
    Bitmap dst(w, h);
    gfx::StretchBlt(dst, dst.Bounds(), src, src.Bounds());
    const int n = r.kx * r.ky;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int y = 0; y < r.ky; ++y)
            for (int x = 0; x < r.kx; ++x) sum += Channel(src.GetPixel(i * r.kx + x, j * r.ky + y), c);
          ASSERT_EQ(Channel(dst.GetPixel(i, j), c), (sum + n / 2) / n)
              << "ratio " << r.kx << "x" << r.ky << " pixel " << i << "," << j << " channel " << c;
        }
  }
}

TEST(GfxStretchBlt, LargePicturesDrawnInHalvesGiveTheRoundedMean) {
  // Big enough to be split between two threads; every row must still be exact.
  const Bitmap src = gfxtest::Pattern(2400, 1800, 11);
  Bitmap dst(800, 600);
  gfx::StretchBlt(dst, dst.Bounds(), src, src.Bounds());
  for (int j = 0; j < 600; ++j)
    for (int i = 0; i < 800; ++i)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 3; ++x) sum += Channel(src.GetPixel(3 * i + x, 3 * j + y), c);
        ASSERT_EQ(Channel(dst.GetPixel(i, j), c), (sum + 4) / 9) << i << "," << j;
      }
}

TEST(GfxStretchBlt, ShrinkingByFractionsStaysWithinOneOfTheAreaAverage) {
  struct Case {
    Rect src;
    int w, h;
  };
  const Case cases[] = {{{0, 0, 7, 7}, 3, 3},
                        {{0, 0, 10, 9}, 4, 5},
                        {{0, 0, 100, 61}, 37, 17},
                        {{3, 2, 53, 42}, 19, 11},
                        {{0, 0, 60, 40}, 19, 40},
                        // Steep shrinking: dozens to hundreds of rows or columns per pixel.
                        {{0, 0, 40, 300}, 7, 4},
                        {{0, 0, 500, 9}, 3, 2},
                        {{0, 0, 20, 400}, 5, 2}};
  for (const Case& c : cases) {
    const Bitmap src = gfxtest::Pattern(c.src.right + 1, c.src.bottom + 1, std::uint32_t(c.w));
    Bitmap dst(c.w, c.h);
    gfx::StretchBlt(dst, dst.Bounds(), src, c.src);
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < c.w; ++i)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_LE(std::abs(Channel(dst.GetPixel(i, j), ch) - AreaAverage(src, c.src, c.w, c.h, i, j, ch)),
                    1.0)
              << c.w << "x" << c.h << " pixel " << i << "," << j;
  }
}

TEST(GfxStretchBlt, FlatColourStaysExactAtAnyScale) {
  const Pixel colour = gfx::MakePixel(201, 77, 3);
  const Bitmap src(37, 23, colour);
  for (Rect to : {Rect{0, 0, 11, 7}, Rect{0, 0, 90, 50}, Rect{0, 0, 16, 40}, Rect{0, 0, 100, 3}}) {
    Bitmap dst(to.right, to.bottom, gfx::kBlack);
    gfx::StretchBlt(dst, to, src, src.Bounds());
    for (int y = 0; y < to.bottom; ++y)
      for (int x = 0; x < to.right; ++x) ASSERT_EQ(dst.GetPixel(x, y), colour) << x << "," << y;
  }
}

TEST(GfxStretchBlt, EnlargingTwoByTwoGivesSmoothRamps) {
  Bitmap src(2, 2);
  src.SetPixel(0, 0, gfx::MakePixel(0, 0, 0));
  src.SetPixel(1, 0, gfx::MakePixel(200, 0, 0));
  src.SetPixel(0, 1, gfx::MakePixel(0, 160, 0));
  src.SetPixel(1, 1, gfx::MakePixel(200, 160, 0));
  Bitmap dst(16, 12);
  gfx::StretchBlt(dst, dst.Bounds(), src, src.Bounds());
  // Red ramps along x in every row, green along y in every column; corners keep the source.
  for (int y = 0; y < 12; ++y) {
    EXPECT_EQ(gfx::PixelRed(dst.GetPixel(0, y)), 0);
    EXPECT_EQ(gfx::PixelRed(dst.GetPixel(15, y)), 200);
    for (int x = 1; x < 16; ++x) {
      EXPECT_GE(gfx::PixelRed(dst.GetPixel(x, y)), gfx::PixelRed(dst.GetPixel(x - 1, y)));
      EXPECT_EQ(gfx::PixelRed(dst.GetPixel(x, y)), gfx::PixelRed(dst.GetPixel(x, 0)));
      // Symmetric about the middle.
      EXPECT_NEAR(gfx::PixelRed(dst.GetPixel(x, y)) + gfx::PixelRed(dst.GetPixel(15 - x, y)), 200, 1);
    }
    for (int x = 4; x < 12; ++x)
      EXPECT_GT(gfx::PixelRed(dst.GetPixel(x, y)), gfx::PixelRed(dst.GetPixel(x - 1, y))) << x;
  }
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(gfx::PixelGreen(dst.GetPixel(x, 0)), 0);
    EXPECT_EQ(gfx::PixelGreen(dst.GetPixel(x, 11)), 160);
    for (int y = 4; y < 8; ++y)
      EXPECT_GT(gfx::PixelGreen(dst.GetPixel(x, y)), gfx::PixelGreen(dst.GetPixel(x, y - 1)));
    for (int y = 1; y < 12; ++y)
      EXPECT_GE(gfx::PixelGreen(dst.GetPixel(x, y)), gfx::PixelGreen(dst.GetPixel(x, y - 1)));
  }
}

TEST(GfxStretchBlt, EachAxisIsFilteredOnItsOwn) {
  // A picture that is constant along one axis scales like its single row (or column) along
  // the other, whichever way the two axes go.
  struct Case {
    int w, h, toW, toH;
  };
  for (Case c : {Case{10, 50, 23, 7}, Case{61, 9, 20, 30}, Case{33, 40, 12, 13}, Case{8, 8, 30, 31}}) {
    const Bitmap line = gfxtest::Pattern(c.w, 1, std::uint32_t(c.w));
    Bitmap rows(c.w, c.h), columns(c.h, c.w);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        rows.SetPixel(x, y, line.GetPixel(x, 0));
        columns.SetPixel(y, x, line.GetPixel(x, 0));
      }
    Bitmap lineOut(c.toW, 1), rowsOut(c.toW, c.toH), columnsOut(c.toH, c.toW);
    gfx::StretchBlt(lineOut, lineOut.Bounds(), line, line.Bounds());
    gfx::StretchBlt(rowsOut, rowsOut.Bounds(), rows, rows.Bounds());
    gfx::StretchBlt(columnsOut, columnsOut.Bounds(), columns, columns.Bounds());
    for (int y = 0; y < c.toH; ++y)
      for (int x = 0; x < c.toW; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int want = Channel(lineOut.GetPixel(x, 0), ch);
          ASSERT_NEAR(Channel(rowsOut.GetPixel(x, y), ch), want, 1)
              << c.w << "x" << c.h << " at " << x << "," << y;
          ASSERT_NEAR(Channel(columnsOut.GetPixel(y, x), ch), want, 1)
              << c.w << "x" << c.h << " at " << y << "," << x;
        }
  }
}

TEST(GfxStretchBlt, EnlargingInterpolatesBetweenNeighbours) {
  const Bitmap src = gfxtest::Pattern(9, 7, 3);
  Bitmap dst(41, 30);
  gfx::StretchBlt(dst, dst.Bounds(), src, src.Bounds());
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 41; ++i) {
      // The sample point and the (up to) four pixels around it.
      const double sx = std::clamp((i + 0.5) * 9 / 41 - 0.5, 0.0, 8.0);
      const double sy = std::clamp((j + 0.5) * 7 / 30 - 0.5, 0.0, 6.0);
      const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, 8), y1 = std::min(y0 + 1, 6);
      const double fx = sx - x0, fy = sy - y0;
      for (int c = 0; c < 3; ++c) {
        const double want =
            (1 - fy) * ((1 - fx) * Channel(src.GetPixel(x0, y0), c) + fx * Channel(src.GetPixel(x1, y0), c)) +
            fy * ((1 - fx) * Channel(src.GetPixel(x0, y1), c) + fx * Channel(src.GetPixel(x1, y1), c));
        ASSERT_LE(std::abs(Channel(dst.GetPixel(i, j), c) - want), 1.0) << i << "," << j;
      }
    }
}

TEST(GfxStretchBlt, ClippingToBitmapAndRegionKeepsTheUnclippedPixels) {
  const Bitmap src = gfxtest::Pattern(50, 31, 4);
  const gfx::Region ring = gfx::Region::Combine(gfx::Region::FromEllipse({-10, -5, 30, 25}),
                                                gfx::Region(Rect{12, 0, 14, 40}), gfx::RegionOp::Xor);
  const gfx::Region oddStart(Rect{3, 1, 20, 15});  // rows start one pixel after a pair boundary
  for (Rect to : {Rect{0, 0, 23, 17}, Rect{-7, -5, 16, 12}, Rect{4, 6, 60, 40}, Rect{-30, 2, 90, 9},
                  Rect{0, 0, 20, 40}}) {
    for (auto [mode, clip] :
         {std::pair{StretchMode::Halftone, &ring}, std::pair{StretchMode::ColorOnColor, &ring},
          std::pair{StretchMode::Halftone, &oddStart}}) {
      // The whole picture rendered alone, then compared with the clipped render.
      Bitmap full(to.Width(), to.Height());
      gfx::StretchBlt(full, full.Bounds(), src, src.Bounds(), nullptr, mode);
      const Bitmap background = gfxtest::Pattern(20, 15, 5);
      Bitmap clipped = background.Clone();
      gfx::StretchBlt(clipped, to, src, src.Bounds(), clip, mode);
      for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
          const bool drawn = to.Contains(x, y) && clip->Contains(x, y);
          const Pixel want = drawn ? full.GetPixel(x - to.left, y - to.top) : background.GetPixel(x, y);
          ASSERT_EQ(clipped.GetPixel(x, y), want) << x << "," << y << " into " << to.left << "," << to.top;
        }
    }
  }
}

TEST(GfxStretchBlt, SourceRectanglePastThePictureLeavesItsShareUndrawn) {
  const Bitmap src = gfxtest::Pattern(10, 8, 6);
  // Enlarging: the right half of the source rectangle lies outside the picture.
  Bitmap wide(40, 16, 0x00ABCDEF);
  gfx::StretchBlt(wide, wide.Bounds(), src, {0, 0, 20, 8});
  Bitmap half(20, 16);
  gfx::StretchBlt(half, half.Bounds(), src, src.Bounds());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(wide.GetPixel(x, y), x < 20 ? half.GetPixel(x, y) : 0x00ABCDEFu) << x << "," << y;

  // Shrinking from above and left of the picture: only pixels whose centre maps inside change,
  // and they average only pixels of the picture.
  const Bitmap flat(10, 8, 0x00404040);
  Bitmap small(8, 8, 0x00ABCDEF);
  gfx::StretchBlt(small, small.Bounds(), flat, {-10, -8, 10, 8});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(small.GetPixel(x, y), x >= 4 && y >= 4 ? 0x00404040u : 0x00ABCDEFu);
}

TEST(GfxStretchBlt, NearestModeRepeatsAndDropsPixels) {
  const Bitmap src = gfxtest::Pattern(6, 4, 7);
  Bitmap big(12, 12);
  gfx::StretchBlt(big, big.Bounds(), src, src.Bounds(), nullptr, StretchMode::ColorOnColor);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(big.GetPixel(x, y), src.GetPixel(x / 2, y / 3));
  Bitmap small(3, 2);
  gfx::StretchBlt(small, small.Bounds(), src, src.Bounds(), nullptr, StretchMode::ColorOnColor);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(small.GetPixel(x, y), src.GetPixel(2 * x + 1, 2 * y + 1));
  // Growing more than four times: each source pixel becomes a run.
  Bitmap wide(27, 3);
  gfx::StretchBlt(wide, wide.Bounds(), src, {1, 0, 6, 3}, nullptr, StretchMode::ColorOnColor);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 27; ++x)
      ASSERT_EQ(wide.GetPixel(x, y), src.GetPixel(1 + (2 * x + 1) * 5 / 54, y)) << x;
  // The same under a clip whose spans cut runs in the middle.
  const gfx::Region spans = gfx::Region::Combine(gfx::Region(Rect{3, 0, 25, 3}),
                                                 gfx::Region(Rect{7, 1, 16, 2}), gfx::RegionOp::Diff);
  Bitmap cut(27, 3, 0x00ABCDEF);
  gfx::StretchBlt(cut, cut.Bounds(), src, {1, 0, 6, 3}, &spans, StretchMode::ColorOnColor);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 27; ++x)
      ASSERT_EQ(cut.GetPixel(x, y), spans.Contains(x, y) ? wide.GetPixel(x, y) : 0x00ABCDEFu)
          << x << "," << y;
  // Keeping the width: rows are copied whole, with the X byte cleared like every computed pixel.
  Bitmap flagged = src.Clone();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) flagged.SetPixel(x, y, src.GetPixel(x, y) | 0xFF000000u);
  Bitmap tall(8, 11, 0x00ABCDEF);
  gfx::StretchBlt(tall, {1, 1, 7, 10}, flagged, flagged.Bounds(), nullptr, StretchMode::ColorOnColor);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 7 && y >= 1 && y < 10;
      ASSERT_EQ(tall.GetPixel(x, y), inside ? src.GetPixel(x - 1, (2 * (y - 1) + 1) * 4 / 18) : 0x00ABCDEFu)
          << x << "," << y;
    }
}

TEST(GfxStretchBlt, EmptyRectanglesDrawNothing) {
  const Bitmap src = gfxtest::Pattern(8, 8, 8);
  Bitmap dst(8, 8, 0x00112233);
  gfx::StretchBlt(dst, {0, 0, 0, 8}, src, src.Bounds());
  gfx::StretchBlt(dst, {0, 0, 8, 8}, src, {4, 4, 4, 8});
  gfx::StretchBlt(dst, {8, 8, 2, 2}, src, src.Bounds());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.GetPixel(x, y), 0x00112233u);
}

// Every vector set of loops (SSE2 or NEON, and AVX2 where the processor has it) against the
// portable loops.
TEST(GfxHalftoneKernels, VectorAndPortableLoopsAgreeBitForBit) {
  namespace ht = gfx::halftone;
  if (ht::VectorKernels().empty()) GTEST_SKIP() << "no vector loops on this processor";
  const ht::Kernels& portable = ht::PortableKernels();
  for (const ht::Kernels* vector : ht::VectorKernels()) {
    SCOPED_TRACE(vector->name);
    std::mt19937 rng(12);
    // Taps reach 64 pixels in; the padded loops may read up to 16 further.
    const Bitmap src = gfxtest::Pattern(80, 1, 13);
    for (int round = 0; round < 200; ++round) {
      // Random taps: 1 to 13 per index.
      const std::size_t count = 1 + rng() % 21;
      RandomTaps random(rng, count, 13, 64);
      const ht::Taps taps = random.View();
      const int shift = round % 2 == 0 ? 5 : 6;
      std::vector<std::int16_t> a((count + 1) * 4, 0), b((count + 1) * 4, 0);
      portable.filterRow(src.Row(0), taps, count, shift, a.data());
      vector->filterRow(src.Row(0), taps, count, shift, b.data());
      ASSERT_EQ(a, b) << "row pass, round " << round;
      const ht::PaddedTaps padded = random.Padded();
      if (vector->filterRowPadded != nullptr) {
        std::vector<std::int16_t> c((count + 1) * 4, 0), d((count + 1) * 4, 0);
        ht::FilterRowPaddedPortable(src.Row(0), padded, count, shift, c.data());
        vector->filterRowPadded(src.Row(0), padded, count, shift, d.data());
        ASSERT_EQ(c, a) << "padded row pass (portable), round " << round;
        ASSERT_EQ(d, a) << "padded row pass, round " << round;
      }

      // The column pass over those rows, with a power-of-two divisor and with another.
      const int rowsUsed = 1 + int(rng() % 7);
      std::vector<std::vector<std::int16_t>> rows(std::size_t(rowsUsed), b);
      for (auto& r : rows) std::shuffle(r.begin(), r.begin() + std::ptrdiff_t(count * 4), rng);
      std::vector<const std::int16_t*> pointers;
      for (auto& r : rows) pointers.push_back(r.data());
      std::vector<std::uint16_t> column(std::size_t(rowsUsed), std::uint16_t(4096 / rowsUsed));
      for (std::uint32_t divisor : {128u * 4096u, 128u * 4096u / 8u * 3u + 5u}) {
        const ht::Divider divide(divisor);
        std::vector<gfx::Pixel> p(count), q(count);
        portable.composeRow(pointers.data(), column.data(), rowsUsed, count, divide, p.data());
        vector->composeRow(pointers.data(), column.data(), rowsUsed, count, divide, q.data());
        ASSERT_EQ(p, q) << "column pass, round " << round << " divisor " << divisor;
      }
    }
  }
}

TEST(GfxHalftoneKernels, RowsFirstLoopsAgreeBitForBit) {
  namespace ht = gfx::halftone;
  if (ht::VectorKernels().empty()) GTEST_SKIP() << "no vector loops on this processor";
  const ht::Kernels& portable = ht::PortableKernels();
  for (const ht::Kernels* vector : ht::VectorKernels()) {
    SCOPED_TRACE(vector->name);
    std::mt19937 rng(14);
    const Bitmap src = gfxtest::Pattern(37, 9, 15);
    for (int round = 0; round < 200; ++round) {
      // Mix 1 to 9 rows over 1 to 37 pixels (the loops take eight or four at a time, then the
      // rest).
      const int taps = 1 + int(rng() % 9);
      const std::size_t count = 1 + rng() % 37;
      std::vector<const Pixel*> rows;
      std::vector<std::uint16_t> weights;
      int left = 4096;
      for (int t = 0; t < taps; ++t) {
        rows.push_back(src.Row(int(rng() % 9)) + (37 - count));
        const int w = t + 1 == taps ? left : int(rng() % std::uint32_t(left + 1));
        weights.push_back(std::uint16_t(w));
        left -= w;
      }
      const int shift = round % 3 == 0 ? 0 : 5;
      if (shift == 0) std::fill(weights.begin(), weights.end(), std::uint16_t(1));  // a whole-ratio mean
      std::vector<std::int16_t> a(count * 4), b(count * 4);
      portable.blendRows(rows.data(), weights.data(), taps, count, shift, a.data());
      vector->blendRows(rows.data(), weights.data(), taps, count, shift, b.data());
      ASSERT_EQ(a, b) << "blend, round " << round;

      // Then along x, with taps that stay inside the mixed row (which the padded loops may
      // read 12 pixels past).
      const std::size_t outputs = 1 + rng() % 15;
      RandomTaps along(rng, outputs, std::min<std::size_t>(11, count), count);
      const ht::Taps taps2 = along.View();
      const ht::PaddedTaps padded = along.Padded();
      b.resize(b.size() + 12 * 4, 77);
      for (std::uint32_t divisor : {128u * 4096u, 9u * 4096u}) {
        const ht::Divider divide(divisor);
        std::vector<Pixel> p(outputs), q(outputs);
        portable.reduceRow(b.data(), taps2, outputs, divide, p.data());
        vector->reduceRow(b.data(), taps2, outputs, divide, q.data());
        ASSERT_EQ(p, q) << "reduce, round " << round << " divisor " << divisor;
        if (vector->reduceRowPadded == nullptr) continue;
        std::vector<Pixel> r(outputs), u(outputs);
        ht::ReduceRowPaddedPortable(b.data(), padded, outputs, divide, r.data());
        vector->reduceRowPadded(b.data(), padded, outputs, divide, u.data());
        ASSERT_EQ(r, p) << "padded reduce (portable), round " << round << " divisor " << divisor;
        ASSERT_EQ(u, p) << "padded reduce, round " << round << " divisor " << divisor;
      }
    }
  }
}

// Two rows with weights of 4096 in all, the most common mix, at every kind of split, over
// bytes at both extremes: as a shrinking row pass (shift 5) and as a growing column pass over
// lanes that hold bytes (divisor 4096).
TEST(GfxHalftoneKernels, TwoRowMixesAgreeAtEverySplit) {
  namespace ht = gfx::halftone;
  const Bitmap noise = gfxtest::Pattern(19, 1, 21);
  std::vector<Pixel> dark(19, 0), light(19, 0xFFFFFFFFu);
  const std::vector<const Pixel*> rowPairs[] = {
      {noise.Row(0), dark.data()}, {light.data(), dark.data()}, {dark.data(), light.data()}};
  const std::uint16_t splits[][2] = {{4096, 0}, {0, 4096}, {2048, 2048}, {1, 4095}, {4095, 1}, {1234, 2862}};
  const ht::Divider divide(4096);
  for (const ht::Kernels* vector : ht::VectorKernels()) {
    for (const auto& rows : rowPairs) {
      for (const auto& weights : splits) {
        std::vector<std::int16_t> expected(19 * 4), lanes(19 * 4);
        ht::BlendRowsPortable(rows.data(), weights, 2, 19, 5, expected.data());
        vector->blendRows(rows.data(), weights, 2, 19, 5, lanes.data());
        EXPECT_EQ(lanes, expected) << vector->name << " blend " << weights[0] << "+" << weights[1];
        if (vector->blendRowsToPixels != nullptr) {
          // Mixed and divided as an axis that keeps its size divides.
          const ht::Divider by128(128);
          std::vector<Pixel> divided(19), fused(19);
          ht::LanesToPixelsPortable(expected.data(), 19, by128, divided.data());
          vector->blendRowsToPixels(rows.data(), weights, 2, 19, 5, by128, fused.data());
          EXPECT_EQ(fused, divided) << vector->name << " blend and divide " << weights[0] << "+"
                                    << weights[1];
        }

        std::vector<std::int16_t> bytes0(20 * 4), bytes1(20 * 4);
        const std::uint16_t one = 1;
        ht::BlendRowsPortable(rows.data(), &one, 1, 19, 0, bytes0.data());
        ht::BlendRowsPortable(rows.data() + 1, &one, 1, 19, 0, bytes1.data());
        const std::int16_t* lanesRows[] = {bytes0.data(), bytes1.data()};
        std::vector<Pixel> p(19), q(19);
        ht::ComposeRowPortable(lanesRows, weights, 2, 19, divide, p.data());
        vector->composeRow(lanesRows, weights, 2, 19, divide, q.data());
        EXPECT_EQ(q, p) << vector->name << " compose " << weights[0] << "+" << weights[1];
      }
    }
  }
}

// Whole pictures through the vector loops and through the portable ones, pixel for pixel:
// each axis shrinking, growing or keeping its size, by whole and by odd ratios, on odd widths,
// placed off the origin, under a clip, and large enough to be drawn by two threads.
TEST(GfxHalftoneKernels, VectorAndPortableStretchGiveTheSamePictures) {
  namespace ht = gfx::halftone;
  if (ht::VectorKernels().empty()) GTEST_SKIP() << "no vector loops on this processor";
  struct Loops {
    explicit Loops(const ht::Kernels& kernels) { ht::UseKernels(&kernels); }
    ~Loops() { ht::UseKernels(nullptr); }
  };
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {
      {97, 61, 31, 17},        // both shrink by odd ratios
      {120, 90, 40, 30},       // both by 3
      {128, 64, 32, 16},       // both by 4
      {33, 21, 101, 77},       // both grow
      {64, 5, 64, 203},        // only the height grows: a strip smeared
      {63, 203, 63, 7},        // only the height shrinks: a frame squeezed from an edge
      {64, 100, 64, 77},       // only the height shrinks, by less than half: two or three rows a row
      {100, 64, 77, 64},       // only the width shrinks, by less than half
      {203, 65, 9, 65},        // only the width shrinks
      {9, 64, 203, 64},        // only the width grows
      {77, 51, 151, 13},       // one axis grows, the other shrinks
      {1, 1, 17, 9},           // one pixel spread
      {17, 9, 1, 1},           // everything into one pixel
      {241, 137, 233, 131},    // a few percent smaller
      {1999, 1501, 641, 479},  // two threads, shrinking
      {641, 479, 1999, 1501},  // two threads, growing
  };
  const gfx::Region clip = gfx::Region::Combine(gfx::Region(Rect{0, 0, 3000, 3000}),
                                                gfx::Region(Rect{40, 30, 90, 2000}), gfx::RegionOp::Diff);
  // Rows that start an odd number of columns into the picture.
  const gfx::Region oddClip(Rect{12, 0, 3000, 3000});
  for (const Case& c : cases) {
    const Bitmap src = gfxtest::Pattern(c.sw + 6, c.sh + 4, std::uint32_t(c.sw * 7 + c.dh));
    for (const Rect& from : {Rect::FromSize(0, 0, c.sw + 6, c.sh + 4), Rect::FromSize(3, 2, c.sw, c.sh)}) {
      for (const gfx::Region* cut : {static_cast<const gfx::Region*>(nullptr), &clip, &oddClip}) {
        const Rect to = Rect::FromSize(5, 3, c.dw, c.dh);
        const Bitmap before = gfxtest::Pattern(c.dw + 9, c.dh + 7, 99);
        Bitmap portable = before.Clone();
        {
          Loops loops(ht::PortableKernels());
          gfx::StretchBlt(portable, to, src, from, cut);
        }
        for (const ht::Kernels* kernels : ht::VectorKernels()) {
          Bitmap vector = before.Clone();
          {
            Loops loops(*kernels);
            gfx::StretchBlt(vector, to, src, from, cut);
          }
          int differing = 0;
          for (int y = 0; y < vector.Height(); ++y)
            for (int x = 0; x < vector.Width(); ++x)
              differing += vector.GetPixel(x, y) != portable.GetPixel(x, y);
          EXPECT_EQ(differing, 0) << kernels->name << ": " << c.sw << "x" << c.sh << " -> " << c.dw << "x"
                                  << c.dh << " from (" << from.left << ", " << from.top << ")"
                                  << (cut != nullptr ? " clipped" : "");
        }
      }
    }
  }
}

TEST(GfxHalftoneKernels, LanesToPixelsDividesLikeTheColumnPass) {
  namespace ht = gfx::halftone;
  std::mt19937 rng(16);
  for (std::uint32_t divisor : {1u, 2u, 32u, 128u, 256u, 3u}) {
    for (std::size_t count :
         {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{9}, std::size_t{17}, std::size_t{40}}) {
      std::vector<std::int16_t> lanes(count * 4);
      // Lanes as the row passes leave them: 0 .. 255 times the divisor, inside int16.
      for (auto& lane : lanes) lane = std::int16_t(rng() % (std::min(255 * divisor, 32767u) + 1));
      const ht::Divider divide(divisor);
      const std::int16_t* rows[] = {lanes.data()};
      const std::uint16_t one = 1;
      std::vector<Pixel> expected(count);
      ht::ComposeRowPortable(rows, &one, 1, count, divide, expected.data());
      std::vector<const ht::Kernels*> sets = ht::VectorKernels();
      sets.push_back(&ht::PortableKernels());
      for (const ht::Kernels* kernels : sets) {
        std::vector<Pixel> pixels(count);
        kernels->lanesToPixels(lanes.data(), count, divide, pixels.data());
        EXPECT_EQ(pixels, expected) << kernels->name << ": " << divisor << " " << count;
      }
    }
  }
}

TEST(GfxHalftoneKernels, DividerRoundsLikeIntegerDivision) {
  for (std::uint32_t d : {1u, 2u, 3u, 7u, 9u, 64u, 100u, 4095u, 8192u, 8191u, 262143u, 1u << 22}) {
    const gfx::halftone::Divider divide(d);
    for (std::uint64_t v = 0; v < 256ull * d; v += 1 + d / 97)
      ASSERT_EQ(divide(std::uint32_t(v)), (v + d / 2) / d) << v << " / " << d;
    ASSERT_EQ(divide(255 * d), 255u);
  }
}

/*
 * Tests line and ellipse drawing by rendering into small bitmaps and comparing the result with
 * expected pictures or single pixels. Picture turns a bitmap into rows of '#' and '.', and Row
 * draws one styled one-pixel pen along a single row and returns that row. The tests cover the dash
 * pattern of each pen style, wide pens, lines drawn backwards, clipping to a region and to the
 * bitmap, and an ellipse's pen rim against its brush fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/Lines.h"
#include "gfx/Region.h"

namespace {

using gfx::Pen;
using gfx::PenStyle;
using gfx::Point;

// Pixels are compared with this exact value, so a pixel of any other colour, blended or not, shows
// as '.'.
constexpr gfx::Pixel kInk = 0x00FF0000u;

// One text row per bitmap row: '#' for ink, '.' for the black ground.
std::vector<std::string> Picture(const gfx::Bitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) row += b.GetPixel(x, y) == kInk ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The run of a styled one-pixel pen along a row from x = 0, '#' where it drew.
std::string Row(PenStyle style, int length) {
  gfx::Bitmap b(length, 1);
  // The end point x = length lies just past the last pixel, so the whole row is available to the
  // pen.
  gfx::DrawLine(b, {0, 0}, {length, 0}, Pen{kInk, 1, style});
  return Picture(b)[0];
}

TEST(LinesTest, StyledOnePixelPensDrawTheirDashesAndAClearPenNothing) {
  EXPECT_EQ(Row(PenStyle::Solid, 12), "############");
  EXPECT_EQ(Row(PenStyle::InsideFrame, 12), "############");
  // The strings give the patterns: Dot is 3 on and 3 off; Dash is 18 on and 6 off; DashDot is 9,
  // 6, 3, 6; DashDotDot is 9, 3, 3, 3, 3, 3. Each 24-pixel period restarts at x = 24, which is why
  // the 26-pixel rows end in "##".
  EXPECT_EQ(Row(PenStyle::Dot, 12), "###...###...");
  EXPECT_EQ(Row(PenStyle::Dash, 26), "##################......##");
  EXPECT_EQ(Row(PenStyle::DashDot, 26), "#########......###......##");
  EXPECT_EQ(Row(PenStyle::DashDotDot, 26), "#########...###...###...##");
  EXPECT_EQ(Row(PenStyle::Clear, 12), "............");
}

TEST(LinesTest, AWidePenIsCentredSolidAndLeavesTheEndPointOut) {
  gfx::Bitmap b(8, 7);
  // Width 3 centred on y = 3 covers rows 2 to 4; columns 1 to 5 are drawn and the end column 6 is
  // not.
  gfx::DrawLine(b, {1, 3}, {6, 3}, Pen{kInk, 3, PenStyle::Dot});  // wide pens draw no dashes
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"........", "........", ".#####..", ".#####..", ".#####..",
                                                  "........", "........"}));

  gfx::Bitmap d(5, 5);
  // From (4, 4) towards the origin, the start pixel is drawn and the end pixel (0, 0) is left out.
  gfx::DrawLine(d, {4, 4}, {0, 0}, Pen{kInk, 1, PenStyle::Solid});  // drawn backwards
  EXPECT_EQ(Picture(d), (std::vector<std::string>{".....", ".#...", "..#..", "...#.", "....#"}));
}

TEST(LinesTest, LinesAndEllipsesStayInsideTheClipAndTheBitmap) {
  // The clip keeps columns 0 to 3, and both lines run far past the clip and the bitmap, even into
  // negative coordinates; the loop below checks that columns 4 to 7 stay black.
  const gfx::Region clip(gfx::Rect{0, 0, 4, 8});
  gfx::Bitmap b(8, 8);
  gfx::DrawLine(b, {-5, 2}, {20, 2}, Pen{kInk, 1, PenStyle::Solid}, &clip);
  gfx::DrawLine(b, {-3, -3}, {12, 12}, Pen{kInk, 2, PenStyle::Solid}, &clip);
  gfx::DrawEllipse(b, {0, 4, 8, 8}, Pen{kInk, 1, PenStyle::Solid}, kInk, &clip);
  for (int y = 0; y < 8; ++y) {
    for (int x = 4; x < 8; ++x) EXPECT_EQ(b.GetPixel(x, y), gfx::kBlack) << x << ", " << y;
  }
  EXPECT_EQ(b.GetPixel(0, 2), kInk);
  EXPECT_EQ(b.GetPixel(1, 1), kInk);
}

TEST(LinesTest, AnEllipseHasAPenRimAndABrushInside) {
  const gfx::Pixel brush = 0x0000FF00u;
  gfx::Bitmap b(12, 12);
  // With a 2-pixel pen the top two rows at the centre column are rim, the centre is brush, and the
  // corner outside the ellipse keeps the bitmap's black.
  gfx::DrawEllipse(b, {0, 0, 12, 12}, Pen{kInk, 2, PenStyle::Solid}, brush);
  EXPECT_EQ(b.GetPixel(6, 0), kInk);
  EXPECT_EQ(b.GetPixel(6, 1), kInk);
  EXPECT_EQ(b.GetPixel(6, 6), brush);
  EXPECT_EQ(b.GetPixel(0, 0), gfx::kBlack);

  gfx::Bitmap clear(12, 12);
  // A clear pen draws no rim, so the brush reaches the top row.
  gfx::DrawEllipse(clear, {0, 0, 12, 12}, Pen{kInk, 2, PenStyle::Clear}, brush);
  EXPECT_EQ(clear.GetPixel(6, 0), brush);
  EXPECT_EQ(clear.GetPixel(6, 6), brush);
  EXPECT_EQ(clear.GetPixel(0, 0), gfx::kBlack);
}

}  // namespace

#include "picture/Background.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "app/FileLog.h"
#include "gfx/Region.h"
#include "picture/ComPicture.h"
#include "platform/Services.h"
#include "project/IntArray.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"

using gfx::ColorRef;
using gfx::Rect;

namespace {

constexpr const char* kDesktopSnapshot = "zemradsk.bmp";
constexpr std::int32_t kMinTileWidth = 16;
constexpr std::int32_t kRightMargin = 20;
constexpr std::int32_t kDescriptionRaise = 8;
constexpr int kCustomPlace = 9;

std::int32_t Clamp32(std::int64_t value) {
  return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// ---- Gradients ----

// The colour of step value k: each channel moves from `from` by trunc(k x step), the step
// held in single precision and the sum wrapping like a byte.
class Ramp {
 public:
  Ramp(ColorRef from, ColorRef to, float divisor) {
    for (int c = 0; c < 3; ++c) {
      base_[c] = int((from >> (8 * c)) & 0xFF);
      const int target = int((to >> (8 * c)) & 0xFF);
      step_[c] = float(double(target - base_[c]) / double(divisor));
    }
  }

  ColorRef At(std::int64_t k) const {
    ColorRef color = 0;
    for (int c = 0; c < 3; ++c) {
      const std::int64_t moved = base_[c] + std::int64_t(double(k) * double(step_[c]));
      color |= ColorRef(moved & 0xFF) << (8 * c);
    }
    return color;
  }

 private:
  int base_[3] = {};
  float step_[3] = {};
};

gfx::Region ShapeOf(const Rect& rect, bool ellipse) {
  if (rect.IsEmpty()) return {};
  return ellipse ? gfx::Region::FromEllipse(rect) : gfx::Region(rect);
}

// Paints shapes 0 .. count-1 one over the other, shape i in the colour of step value kAt(i).
// Each shape lies inside the one before, so only the part that the next shape leaves
// uncovered is painted: the frame is written about once rather than once per step. A pixel
// still ends in the colour of the last shape that holds it, the same pixels as painting every
// shape whole, even where rasterised ellipses do not nest exactly.
template <typename RectAt, typename KAt>
void PaintNested(CDC& dc, const Ramp& ramp, int count, bool ellipse, RectAt rectAt, KAt kAt) {
  if (count <= 0) return;
  gfx::Region current = ShapeOf(rectAt(0), ellipse);
  for (int i = 0; i < count; ++i) {
    gfx::Region next = i + 1 < count ? ShapeOf(rectAt(i + 1), ellipse) : gfx::Region();
    dc.Canvas->FillRegion(gfx::Region::Combine(current, next, gfx::RegionOp::Diff), ramp.At(kAt(i)));
    current = std::move(next);
  }
}

void PaintLines(CDC& dc, const Ramp& ramp, std::int32_t count, bool across, std::int32_t w, std::int32_t h) {
  for (std::int32_t i = 0; i < count; ++i) {
    dc.SetPen(psSolid, 1, ramp.At(i));
    if (across) {
      dc.MoveTo(0, i);
      dc.LineTo(w, i);
    } else {
      dc.MoveTo(i, 0);
      dc.LineTo(i, h);
    }
  }
}

// ---- Captions ----

// a x b / c rounded to the nearest integer, halves away from zero.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  const std::int64_t product = a * b;
  const std::int64_t quotient = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
  return (product < 0) != (c < 0) ? -quotient : quotient;
}

platform::TextFont CaptionFont(int storedHeight, const std::string& style, int charSet, int pixelsPerInch) {
  platform::TextFont font;
  // The stored height is in points (negative for the character height); on the canvas it
  // becomes pixels of the opposite sign, usually a cell height.
  font.height = Clamp32(-MulDiv(storedHeight, pixelsPerInch, 72));
  if (style.find("1;") != std::string::npos) font.style |= platform::kTextBold;
  if (style.find("2;") != std::string::npos) font.style |= platform::kTextItalic;
  if (style.find("3;") != std::string::npos) font.style |= platform::kTextUnderline;
  if (style.find("4;") != std::string::npos) font.style |= platform::kTextStrikeOut;
  font.charSet = charSet;
  return font;
}

gfx::Point CaptionPosition(int code, std::int32_t w, std::int32_t h, std::int64_t tw, std::int64_t th,
                           std::int32_t left, std::int32_t top) {
  const std::int64_t centreX = (w - tw) / 2, leftX = 0, rightX = w - tw - kRightMargin;
  const std::int64_t topY = 0, middleY = (h - th) / 2, bottomY = h - th;
  std::int64_t x = 0, y = 0;
  // clang-format off
  switch (code) {
    case 0: x = centreX; y = topY; break;
    case 1: x = leftX; y = topY; break;
    case 2: x = rightX; y = topY; break;
    case 3: x = centreX; y = bottomY; break;
    case 4: x = leftX; y = bottomY; break;
    case 5: x = rightX; y = bottomY; break;
    case 6: x = centreX; y = middleY; break;
    case 7: x = leftX; y = middleY; break;
    case 8: x = rightX; y = middleY; break;
    case kCustomPlace: x = left; y = top; break;
    default: break;
  }
  // clang-format on
  return {Clamp32(x), Clamp32(y)};
}

// Captions are laid out only as far as the frame reaches, so that their cost is bounded by
// the frame and never by the text: a line until it has crossed the frame's width, a block
// until its lines cover the frame's height. Where a custom place puts a caption before the
// frame, the distance up to the frame counts too, up to one more frame. A caption larger than
// the frame thus shows its start.
std::int32_t Reach(std::int32_t extent, std::int64_t before) {
  return Clamp32(std::int64_t(extent) + std::clamp<std::int64_t>(before, 0, extent));
}

// A description's lines as one block: their text, each line cut where it has crossed
// `widthReach`, joined by LF; the widest line's width and the tallest line's height (-1
// without lines); and how many lines it has. Lines are taken until they cover `heightReach`.
struct CaptionBlock {
  std::string text;
  std::int32_t width = -1, lineHeight = -1;
  std::int64_t lines = 0;
};

CaptionBlock LayOutBlock(platform::TextRenderer& renderer, const platform::TextFont& font,
                         std::string_view description, std::int32_t widthReach, std::int64_t heightReach) {
  CaptionBlock block;
  if (description.empty()) return block;
  bool lastEmpty = false, cut = false;
  platform::ForEachTextLine(description, [&](std::string_view line, int) {
    if (block.lines * std::max(block.lineHeight, 1) >= heightReach) {
      cut = true;
      return false;
    }
    const platform::LineFit fit = renderer.FitLine(font, line, widthReach);
    block.width = std::max(block.width, fit.extent.width);
    block.lineHeight = std::max(block.lineHeight, fit.extent.height);
    if (block.lines > 0) block.text += '\n';
    block.text.append(line.substr(0, fit.length));
    lastEmpty = line.empty();
    ++block.lines;
    return true;
  });
  // An empty last line counts for the width only; one cut off by the frame is not the last.
  if (lastEmpty && !cut) {
    --block.lines;
    if (!block.text.empty()) block.text.pop_back();
  }
  return block;
}

}  // namespace

int RandomBelow(int n) { return n == 0 ? 0 : std::rand() % n; }

int PickFromList(const std::string& list) {
  const TIntArray entries = ReadIntList(list);
  if (entries.Count() == 0) return -1;
  return entries.Get(RandomBelow(entries.Count()));
}

CBackground::CBackground()
    : SolidPalette{0x000000, 0x008000, 0x008080, 0x808000, 0x0000FF, 0x00FF00, 0x00FFFF,
                   0xFF00FF, 0xFFFF00, 0x8000FF, 0xC0DCC0, 0xF0CAA6, 0x000080},
      GradientPalette{{{0xFFFFFF, 0xFFFF00},
                       {0x00FFFF, 0x8000FF},
                       {0x80FFFF, 0xFFFF00},
                       {0x0080FF, 0xFF80FF},
                       {0xFFFF00, 0xFF0080},
                       {0x00FF00, 0x000000},
                       {0x0080FF, 0x00FFFF},
                       {0xFF8000, 0xFF00FF},
                       {0x40FF00, 0x00FFFF},
                       {0xFF8000, 0x80FF80},
                       {0x8000FF, 0x40FF00},
                       {0x008000, 0xFFFF00},
                       {0x0080FF, 0x000000}}} {}

CBackground::~CBackground() = default;

void CBackground::Attach(CMediaSetting* settings, CZemraGlobeSettings* project) {
  Settings = settings;
  Project = project;
  Database = project ? project->Database : nullptr;
}

bool CBackground::HasTarget() const { return Target != nullptr && Target->Bitmap && Target->DC; }

void CBackground::FillTarget(ColorRef color) {
  Target->DC->SetBrushColor(color);
  Target->DC->FillRect(Target->GetRect());
}

void CBackground::Paint(TStartMode startMode) {
  PaintBackground();
  if (startMode == smPreview) return;
  PaintTitle();
  PaintDescription();
}

void CBackground::PaintBackground() {
  if (Settings == nullptr || !HasTarget()) return;
  std::string kinds;
  if (Settings->bgsolid) kinds = "0;";
  if (Settings->bgimage) kinds += "1;";
  if (Settings->bggradient) kinds += "2;";
  if (kinds.empty()) kinds = "0;";

  switch (PickFromList(kinds)) {
    case 0: {
      const ColorRef color =
          Settings->brandomsolidcolor ? SolidPalette[RandomBelow(13)] : ColorRef(Settings->solidcolor);
      FillTarget(color & gfx::kRgbMask);
      break;
    }
    case 1:
      PaintPicture();
      break;
    case 2: {
      const int style = PickFromList(Settings->gradientstring);
      ColorRef from = ColorRef(Settings->gradientcolorfrom), to = ColorRef(Settings->gradientcolorto);
      if (Settings->brandomgradientcolor) {
        const int i = RandomBelow(13);
        ZLOG("draw gradient backgroup %d", i);
        from = GradientPalette[i].From;
        to = GradientPalette[i].To;
      }
      PaintGradient(from, to, style);
      break;
    }
    default:
      break;
  }
}

void CBackground::PaintPicture() {
  std::string sources;
  if (Settings->imgbkdesktop) sources = "0;";
  if (Settings->imgbkexistingpicture) sources += "1;";
  if (Settings->imgbkuseraddpicture) sources += "2;";
  if (sources.empty()) sources = "1;";

  const int source = PickFromList(sources);
  if (source == 0) {
    PaintDesktop();
    return;
  }
  CComPicture picture;
  const int loaded = source == 1 ? LoadExistingPicture(picture) : LoadUserPicture(picture);
  if (loaded != 0) {
    PlaceBackgroundPicture(Settings->imagebkshowoptions, Settings->imagebksize, picture,
                           Settings->brandombksize);
  } else {
    FillTarget(gfx::kBlack);
  }
}

void CBackground::PaintDesktop() {
  const std::string folder =
      Project && Project->Container ? Project->Container->ProjectFolder() : std::string();
  CComPicture desktop;
  // A snapshot that is missing or cannot be read leaves the frame black: it would otherwise
  // keep whatever the target held.
  if (!folder.empty() && desktop.LoadFromFile(folder + kDesktopSnapshot) != 0) {
    desktop.DrawToPicture(*Target, 0, 0, gfx::Rop::SrcCopy);
  } else {
    FillTarget(gfx::kBlack);
  }
}

int CBackground::LoadExistingPicture(CComPicture& picture) {
  if (Database == nullptr) return 0;
  const std::vector<__media_file_info> pictures = ListPictureMedia(*Database);
  if (pictures.empty()) return 0;
  return LoadByName(pictures[std::size_t(RandomBelow(int(pictures.size())))].filename, picture);
}

int CBackground::LoadUserPicture(CComPicture& picture) {
  if (Settings == nullptr || Settings->selectedimagebackgroundstring.empty()) return 0;
  const int id = PickFromList(Settings->selectedimagebackgroundstring);
  if (Database == nullptr) return 0;
  std::string name;
  {
    const auto query = Database->Query("select * from backimage where id=%d", id);
    if (!query || query->Eof) return 0;
    name = LowerAscii(FileNamePart(query->GetString("name")));
  }
  return LoadByName(name, picture);
}

int CBackground::LoadByName(const std::string& name, CComPicture& picture) {
  if (Project == nullptr || Media == nullptr) return 0;
  if (Project->bincludepicturefile) {
    TBlobStream stream = Media->OpenByName(name);
    return picture.LoadFromStream(stream, name);
  }
  std::string path = Media->FindName(name);
  if (path.empty()) return 0;
  if (Project->lookcurrentpath) path = BesideProgram(Project->ProgramPath, path);
  return picture.LoadFromFile(path);
}

namespace {

void StretchWhole(CComPicture& target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  const CComPicture& picture) {
  StretchHalftone(*target.DC, x, y, w, h, *picture.DC, picture.Width(), picture.Height());
}

}  // namespace

void CBackground::PlaceBackgroundPicture(int mode, int size, CComPicture& picture, bool randomSize) {
  if (!HasTarget() || !picture.DC || picture.Width() <= 0 || picture.Height() <= 0) return;
  if (mode == 3) mode = RandomBelow(3);
  const std::int32_t w = Target->Width(), h = Target->Height();
  switch (mode) {
    case 0:
      StretchWhole(*Target, 0, 0, w, h, picture);
      break;
    case 1: {
      FillTarget(gfx::kBlack);
      std::int32_t dw = 0, dh = 0;
      ShrinkToFit(dw, dh, picture.Width(), picture.Height(), w, h);
      StretchWhole(*Target, (w - dw) / 2, (h - dh) / 2, dw, dh, picture);
      break;
    }
    case 2:
      TilePicture(size, picture, randomSize);
      break;
    default:
      break;
  }
}

void CBackground::TilePicture(int size, CComPicture& picture, bool randomSize) {
  const std::int32_t w = Target->Width(), h = Target->Height();
  const std::int32_t bw = picture.Width(), bh = picture.Height();
  // A size below 1 would divide by zero or give a negative width: it means one tile across.
  std::int64_t across = randomSize ? std::int64_t(RandomBelow(size)) + 1 : size;
  if (across < 1) across = 1;
  const std::int32_t tw = std::max<std::int32_t>(std::int32_t(w / across), kMinTileWidth);
  // A very wide picture would give tiles 0 pixels high: they are kept 1 pixel high.
  const std::int32_t th =
      std::max<std::int32_t>(Clamp32(std::int64_t(double(std::int64_t(bh) * tw) / bw)), 1);

  // Only the top H rows of a tile can ever be seen, so a tall tile is not made taller.
  CComPicture tile;
  if (tile.Create(tw, std::min(th, h), gfx::kBlack) == 0) return;
  StretchWhole(tile, 0, 0, tw, th, picture);

  const std::int32_t columns = w / tw + 1, rows = h / th + 1;
  for (std::int32_t c = 0; c < columns; ++c) {
    for (std::int32_t r = 0; r < rows; ++r) tile.DrawToPicture(*Target, c * tw, r * th, gfx::Rop::SrcCopy);
  }
}

void CBackground::PaintGradient(ColorRef from, ColorRef to, int style) {
  if (!HasTarget() || style < 0 || style > 11) return;
  if (style == 1 || style == 3) {
    std::swap(from, to);
    --style;
  }
  CDC& dc = *Target->DC;
  const std::int32_t w = Target->Width(), h = Target->Height();

  if (style == 0) {
    PaintLines(dc, Ramp(from, to, float(h)), h, true, w, h);
    return;
  }
  if (style == 2) {
    PaintLines(dc, Ramp(from, to, float(w)), w, false, w, h);
    return;
  }
  if (style <= 7) {
    const bool sides = style <= 5;  // 4, 5 shrink from the left and right, 6, 7 from top and bottom
    const std::int32_t extent = sides ? w : h;
    const std::int32_t count = (extent + 1) / 2;
    const bool fromEdges = style == 4 || style == 6;
    const Ramp ramp(from, to, float(extent * 0.5));
    PaintNested(
        dc, ramp, count, false,
        [&](std::int32_t i) {
          return sides ? Rect{i, 0, w - i, h} : Rect{0, i, w, h - i};
        },
        [&](std::int32_t i) { return fromEdges ? i : count - i; });
    return;
  }

  // 8 to 11: the shapes shrink in the frame's proportions along its longer side.
  const bool wide = h < w;
  const std::int32_t count = wide ? (w + 1) / 2 : h / 2;
  const float divisor = wide ? float(w * 0.5) : float(h * 0.5);
  const float ratio = wide ? float(double(h) / double(w)) : float(double(w) / double(h));
  const Ramp ramp(from, to, divisor);
  const auto rectAt = [&](std::int32_t i) {
    const std::int32_t along = std::int32_t(double(i) * double(ratio));
    const std::int32_t x = wide ? i : along, y = wide ? along : i;
    return Rect{x, y, w - x, h - y};
  };
  const bool ellipse = style >= 10;
  if (style == 10) {
    dc.SetBrushColor(to);
    dc.FillRect(Target->GetRect());
  } else if (style == 11) {
    dc.SetBrushColor(from);
    dc.FillRect(Target->GetRect());
  }
  const bool fromBorder = style == 9 || style == 11;
  PaintNested(dc, ramp, count, ellipse, rectAt, [&](std::int32_t i) { return fromBorder ? i : count - i; });
}

void CBackground::PaintTitle() {
  if (Settings == nullptr || !Settings->UsePictureTitle || !HasTarget()) return;
  platform::TextRenderer* text = platform::Current().text;
  if (text == nullptr) return;
  const platform::TextFont font = CaptionFont(Settings->PictureTitleFontHeight, Settings->titlefontstyle,
                                              Settings->PictureTitleFontCharSet, text->PixelsPerInchY());
  const std::int32_t w = Target->Width(), h = Target->Height();
  const bool custom = Settings->TitleLocation == kCustomPlace;
  const std::string_view title(Settings->title);
  const platform::LineFit fit =
      text->FitLine(font, title, Reach(w, custom ? -std::int64_t(Settings->TitleLeft) : 0));
  const gfx::Point at = CaptionPosition(Settings->TitleLocation, w, h, fit.extent.width, fit.extent.height,
                                        Settings->TitleLeft, Settings->TitleTop);
  text->DrawText(Target->Bitmap->Pixels, at.x, at.y, title.substr(0, fit.length), font,
                 ColorRef(Settings->PictureTitleFontColor) & gfx::kRgbMask, Target->Bitmap->Canvas.Clip());
}

void CBackground::PaintDescription() {
  if (Settings == nullptr || !Settings->UseDescription || !HasTarget()) return;
  platform::TextRenderer* text = platform::Current().text;
  if (text == nullptr) return;
  const platform::TextFont font = CaptionFont(Settings->DescriptionFontHeight, Settings->descfontstyle,
                                              Settings->DescriptionFontCharSet, text->PixelsPerInchY());
  const std::int32_t w = Target->Width(), h = Target->Height();
  const bool custom = Settings->DescriptionPosition == kCustomPlace;
  const std::int32_t widthReach = Reach(w, custom ? -std::int64_t(Settings->DescriptionLeft) : 0);
  // A centred block is raised as well, so it needs twice the raise to cover the frame.
  const std::int64_t heightReach =
      std::int64_t(Reach(h, custom ? -std::int64_t(Settings->DescriptionTop) : 0)) + 2 * kDescriptionRaise;

  const CaptionBlock block = LayOutBlock(*text, font, Settings->description, widthReach, heightReach);
  const std::int64_t blockHeight = block.lines * block.lineHeight;

  const gfx::Point at = CaptionPosition(Settings->DescriptionPosition, w, h, block.width, blockHeight,
                                        Settings->DescriptionLeft, Settings->DescriptionTop);
  // The block goes out in one call, its lines one cell apart, left-aligned at x.
  text->DrawText(Target->Bitmap->Pixels, at.x, Clamp32(std::int64_t(at.y) - kDescriptionRaise), block.text,
                 font, ColorRef(Settings->DescriptionFontColor) & gfx::kRgbMask,
                 Target->Bitmap->Canvas.Clip());
}

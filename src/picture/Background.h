#pragma once
// The background and captions of a frame, painted into a frame-sized picture from the
// settings of one medium: a solid colour, a gradient in one of twelve styles or a background
// picture (the desktop snapshot, another picture of the project, or one of the pictures the
// author added for backgrounds), then the title and the description.
//
// One painter serves one composition: construct, set Target and Media, Attach, then Paint or
// the single steps. Random choices come from rand(), in a fixed order: the kind; then the
// palette entry of a solid colour, or the picture source and the picture's own draws, or the
// gradient style and its palette entry.

#include <array>
#include <cstdint>
#include <string>

#include "app/ScreensaverApp.h"
#include "gfx/Color.h"

class CComPicture;
class CMedia;
class CMediaSetting;
class CZemraGlobeSettings;
class TSQLiteDB;

// rand() modulo n; 0 when n is 0.
int RandomBelow(int n);

// A random entry of a ";"-terminated integer list ("2; 5;9;"); -1 for a list without entries.
int PickFromList(const std::string& list);

struct TGradientColors {
  gfx::ColorRef From = 0;
  gfx::ColorRef To = 0;
};

class CBackground {
 public:
  CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;
  virtual ~CBackground();

  // Settings and Project must outlive the painter; Database comes from the project.
  void Attach(CMediaSetting* settings, CZemraGlobeSettings* project);

  // The background, then both captions unless the frame is the small preview.
  void Paint(TStartMode startMode);
  void PaintBackground();
  // Each does nothing when its caption is switched off.
  void PaintTitle();
  void PaintDescription();

  // Fill `picture` with a background picture: 1, or 0 when there is none or it cannot be
  // decoded.
  int LoadExistingPicture(CComPicture& picture);
  int LoadUserPicture(CComPicture& picture);

  // Mode 0 stretches the picture over Target, 1 centres it (shrunk to fit when too large) on
  // black, 2 tiles it `size` tiles across (a random count up to `size` with `randomSize`),
  // 3 picks one of the three. Any other mode draws nothing.
  void PlaceBackgroundPicture(int mode, int size, CComPicture& picture, bool randomSize);

  // Styles 0..11: 0-3 line ramps (1 and 3 reversed), 4-7 rectangles shrinking from two edges,
  // 8-11 rectangles and ellipses shrinking in the frame's proportions. Other styles draw nothing.
  void PaintGradient(gfx::ColorRef from, gfx::ColorRef to, int style);

  std::array<gfx::ColorRef, 13> SolidPalette;
  std::array<TGradientColors, 13> GradientPalette;
  CComPicture* Target = nullptr;         // not owned
  CMediaSetting* Settings = nullptr;     // not owned
  CZemraGlobeSettings* Project = nullptr;  // not owned
  CMedia* Media = nullptr;               // not owned
  TSQLiteDB* Database = nullptr;         // not owned

 private:
  bool HasTarget() const;
  void FillTarget(gfx::ColorRef color);
  void PaintPicture();
  void PaintDesktop();
  int LoadByName(const std::string& name, CComPicture& picture);
  void TilePicture(int size, CComPicture& picture, bool randomSize);
};

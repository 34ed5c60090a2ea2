#pragma once
// Caption text through GDI: drawn on a DIB section that holds a copy of the part of the
// bitmap the text can touch, which is then put back.

#include "platform/TextRenderer.h"

namespace platform::win32 {

class Win32TextRenderer : public TextRenderer {
 public:
  // The face used when a font names none; GDI's font mapper stands in for a face the system lacks.
  static constexpr const wchar_t* kDefaultFace = L"Tahoma";
  // The character height of a font that gives none, as on the other platforms.
  static constexpr int kDefaultPixelSize = 13;

  int PixelsPerInchY() override;
  LineFit FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) override;
  void DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                const TextFont& font, gfx::ColorRef color, const gfx::Region* clip = nullptr) override;
};

}  // namespace platform::win32

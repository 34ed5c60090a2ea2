#pragma once
// Caption text through QPainter, drawn straight into our bitmap's memory.

#include <QFont>

#include "platform/TextRenderer.h"

namespace platform::qt {

class QtTextRenderer : public TextRenderer {
 public:
  // The face used when a font names none or one the system lacks.
  static constexpr const char* kDefaultFace = "DejaVu Sans";

  // The Qt font for `font`: the face (or the default one, or a face that has the character
  // set's script when the chosen one lacks it), the pixel size and the style.
  static QFont FontFor(const TextFont& font);

  int PixelsPerInchY() override;
  LineFit FitLine(const TextFont& font, std::string_view text, std::int32_t maxWidth) override;
  void DrawText(gfx::Bitmap& target, std::int32_t x, std::int32_t y, std::string_view text,
                const TextFont& font, gfx::ColorRef color, const gfx::Region* clip = nullptr) override;
};

}  // namespace platform::qt

#pragma once

#include "gfx/Bitmap.h"
#include "gfx/Rect.h"

#include <cstdint>

namespace gfx {

class Region;

enum class StretchMode : std::uint8_t {
    // Area averaging along an axis that shrinks, bilinear along one that grows, a plain copy
    // along one that keeps its size.
    Halftone,
    // Nearest pixel: rows and columns are repeated or dropped. What a device context does
    // when no halftone mode was asked for.
    ColorOnColor,
};

// Scales the `srcRect` part of `src` onto `dstRect` of `dst`. Destination pixels whose centre
// maps outside the source bitmap, or that lie outside `dst` or outside `clip` (in `dst`
// coordinates), keep their colour; the filter reads only source pixels inside both `srcRect`
// and the bitmap. Rectangles with a width or height <= 0, or with
// coordinates beyond +-2^28, draw nothing. Equal sizes copy.
// Computed pixels get an X byte of 0. `src` may be `dst` itself (it is copied first). A large
// picture is drawn by the calling thread and one helper thread, which has ended when the call
// returns.
void StretchBlt(Bitmap& dst, const Rect& dstRect, const Bitmap& src, const Rect& srcRect,
                const Region* clip = nullptr, StretchMode mode = StretchMode::Halftone);

} // namespace gfx

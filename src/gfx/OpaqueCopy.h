#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/Color.h"

namespace gfx {

// Copies `count` pixels with their alpha byte set, for targets that read it (a premultiplied
// window store shows a pixel of alpha 0 as transparent). The ranges must not overlap.
void CopyOpaque(std::uint32_t* to, const Pixel* from, std::size_t count);

}  // namespace gfx

#pragma once

#include <cstddef>

#include "gfx/Color.h"

namespace gfx {

// Writes `count` pixels of a row: the pixel at column `column + k` comes from `even[k]` when that
// column is even, from `odd[k]` when it is odd. `even` or `odd` may be `to` itself (the pixels of
// that parity keep their values); neither may overlap `to` otherwise.
void InterleaveColumns(Pixel* to, const Pixel* even, const Pixel* odd, std::ptrdiff_t column,
                       std::size_t count);

}  // namespace gfx

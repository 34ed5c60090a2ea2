#pragma once

// Internal to the raster: integer division that rounds towards minus infinity, for the
// coordinate arithmetic of stretching and of shape rows, where operands may be negative.
// The divisor must be positive.

#include <cstdint>

namespace gfx {

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

}  // namespace gfx

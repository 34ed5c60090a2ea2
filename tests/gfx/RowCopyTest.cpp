/*
 * Checks two row loops against per-pixel expectations. InterleaveColumns writes count pixels, and
 * the parity of each column, counted from the given column index, picks the even or the odd source
 * row. CopyOpaque copies pixels with the top byte forced to 0xFF. Both run over many lengths and
 * unaligned starts, and every element outside the written range must keep its fill value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/Interleave.h"
#include "gfx/OpaqueCopy.h"

namespace {

// Every start parity and length around the four-pixel blocks, from two rows and in place.
TEST(GfxInterleave, EachColumnTakesTheRowOfItsParity) {
  std::vector<gfx::Pixel> even(40), odd(40);
  for (std::size_t i = 0; i < 40; ++i) {
    // The row tag in the upper half and the index in the low bits show any mixed-up row or
    // position.
    even[i] = 0x00010000u + std::uint32_t(i);
    odd[i] = 0x00020000u + std::uint32_t(i);
  }
  for (std::ptrdiff_t column : {0, 1, 6, 7}) {
    for (std::size_t count = 0; count <= 13; ++count) {
      std::vector<gfx::Pixel> to(40, 0x00FFFFFFu), keep(40);
      for (std::size_t i = 0; i < 40; ++i) keep[i] = 0x00030000u + std::uint32_t(i);
      gfx::InterleaveColumns(to.data() + 2, even.data() + 2, odd.data() + 2, column, count);
      // Here the odd row is the destination itself, so odd columns must keep their own values
      // while even ones take the even row.
      gfx::InterleaveColumns(keep.data() + 2, even.data() + 2, keep.data() + 2, column, count);
      for (std::size_t i = 0; i < 40; ++i) {
        const bool inside = i >= 2 && i < 2 + count;
        // Example: column 7 at i = 2 is odd, so to[2] must be odd[2].
        const bool evenColumn = (column + std::ptrdiff_t(i) - 2) % 2 == 0;
        const gfx::Pixel expected = !inside ? 0x00FFFFFFu : evenColumn ? even[i] : odd[i];
        ASSERT_EQ(to[i], expected) << column << " " << count << " " << i;
        const gfx::Pixel kept = inside && evenColumn ? even[i] : 0x00030000u + std::uint32_t(i);
        ASSERT_EQ(keep[i], kept) << "in place: " << column << " " << count << " " << i;
      }
    }
  }
}

// Lengths around the vector blocks and unaligned starts: every pixel gets alpha 255, its colour
// kept, and nothing beyond the count is written.
TEST(GfxOpaqueCopy, SetsAlphaAndKeepsColour) {
  std::vector<gfx::Pixel> from(40);
  // The product changes all four bytes, including the top one, as i grows.
  for (std::size_t i = 0; i < 40; ++i) from[i] = std::uint32_t(i * 0x01030507u);
  for (std::size_t offset : {0u, 1u, 3u}) {
    for (std::size_t count = 0; count <= 19; ++count) {
      std::vector<std::uint32_t> to(40, 0x12345678u);
      // Offsets 1 and 3 start the copy off the vector's start.
      gfx::CopyOpaque(to.data() + offset, from.data() + offset, count);
      for (std::size_t i = 0; i < 40; ++i) {
        const bool inside = i >= offset && i < offset + count;
        ASSERT_EQ(to[i], inside ? from[i] | 0xFF000000u : 0x12345678u) << offset << " " << count << " " << i;
      }
    }
  }
}

}  // namespace

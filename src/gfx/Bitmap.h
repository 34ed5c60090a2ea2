#pragma once

#include "gfx/Color.h"
#include "gfx/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gfx {

// A 32-bit, top-down picture in the memory layout of a Windows 32-bit DIB: each pixel is the
// bytes B, G, R, X (see Color.h), rows follow each other `Pitch()` bytes apart.
//
// A bitmap either owns its pixels (pitch = width * 4) or is a view on memory that someone
// else owns, such as a Qt RGB32 image or a DIB section; a view never frees that memory and
// must not outlive it. The pitch of a view may be larger than width * 4, or negative for
// memory that is stored bottom-up (the view then starts at the top row).
//
// Copies are explicit (`Clone`) because pictures are large; moves are cheap.
class Bitmap {
public:
    Bitmap() = default;
    // A new picture filled with `fill`; a width or height <= 0 gives an empty bitmap.
    // Throws std::length_error for sizes that do not fit in memory addressing.
    Bitmap(std::int32_t width, std::int32_t height, Pixel fill = kBlack);

    // A view on foreign memory; `bits` points at the top row.
    static Bitmap Wrap(void* bits, std::int32_t width, std::int32_t height, std::int32_t pitch);

    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap() = default;

    // An owning copy, also of a view.
    Bitmap Clone() const;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t Pitch() const { return pitch_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    bool OwnsPixels() const { return owned_ != nullptr; }
    Rect Bounds() const { return {0, 0, width_, height_}; }

    // The top row's first byte.
    std::uint8_t* Bits() { return bits_; }
    const std::uint8_t* Bits() const { return bits_; }

    Pixel* Row(std::int32_t y)
    {
        return reinterpret_cast<Pixel*>(bits_ + std::ptrdiff_t(y) * pitch_);
    }
    const Pixel* Row(std::int32_t y) const
    {
        return reinterpret_cast<const Pixel*>(bits_ + std::ptrdiff_t(y) * pitch_);
    }

    // Unchecked, like Row: the caller keeps (x, y) inside Bounds().
    Pixel GetPixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
    void SetPixel(std::int32_t x, std::int32_t y, Pixel p) { Row(y)[x] = p; }

    // Fills the part of `rect` that lies inside the bitmap.
    void Fill(const Rect& rect, Pixel p);
    void Fill(Pixel p) { Fill(Bounds(), p); }

    // New size; the overlapping top-left part keeps its pixels and new parts get `fill`, the
    // way a class-library bitmap behaves when its width and height are set. A view becomes
    // an owning bitmap. A width or height <= 0 empties the bitmap.
    void Resize(std::int32_t width, std::int32_t height, Pixel fill = kBlack);

    // True when both bitmaps touch the same bytes (a blit within one picture).
    bool SharesMemoryWith(const Bitmap& other) const;

private:
    std::unique_ptr<std::uint8_t[]> owned_;
    std::uint8_t* bits_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t pitch_ = 0;
};

} // namespace gfx

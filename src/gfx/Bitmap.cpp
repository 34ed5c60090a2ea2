/*
 * Owns or wraps 32-bit pixel memory: allocation with size checks, views on foreign buffers, moves
 * that leave the source empty, copying, filling, resizing and an overlap test. Every row access
 * goes through Row, which steps by the signed pitch, so these methods work for owned, padded and
 * bottom-up views alike.
 */
#include "gfx/Bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace gfx {

namespace {

// Pitches are 32-bit signed like a DIB's; the whole buffer must be addressable.
std::size_t CheckedByteSize(std::int32_t width, std::int32_t height)
{
    // Width 600000000 gives a pitch of 2400000000, above INT32_MAX, so it throws before the height
    // is used.
    constexpr std::int64_t kMaxPitch = INT32_MAX;
    const std::int64_t pitch = std::int64_t(width) * 4;
    if (pitch > kMaxPitch) throw std::length_error("bitmap too wide");
    const std::int64_t bytes = pitch * height;
    if (std::uint64_t(bytes) > std::uint64_t(PTRDIFF_MAX)) throw std::length_error("bitmap too large");
    return std::size_t(bytes);
}

} // namespace

Bitmap::Bitmap(std::int32_t width, std::int32_t height, Pixel fill)
{
    // An empty size gets no allocation and no fill.
    if (width <= 0 || height <= 0) return;
    const std::size_t bytes = CheckedByteSize(width, height);
    owned_.reset(new std::uint8_t[bytes]);
    bits_ = owned_.get();
    width_ = width;
    height_ = height;
    pitch_ = width * 4;
    Fill(fill);
}

Bitmap Bitmap::Wrap(void* bits, std::int32_t width, std::int32_t height, std::int32_t pitch)
{
    Bitmap view;
    if (bits == nullptr || width <= 0 || height <= 0) return view;
    // Each row must fit within the pitch's magnitude whatever its sign; checked only in debug
    // builds.
    assert(std::int64_t(pitch < 0 ? -std::int64_t(pitch) : pitch) >= std::int64_t(width) * 4);
    view.bits_ = static_cast<std::uint8_t*>(bits);
    view.width_ = width;
    view.height_ = height;
    view.pitch_ = pitch;
    return view;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : owned_(std::move(other.owned_)), bits_(other.bits_), width_(other.width_),
      height_(other.height_), pitch_(other.pitch_)
{
    // The source is left empty, so IsEmpty holds for it and it no longer refers to the pixels.
    other.bits_ = nullptr;
    other.width_ = other.height_ = other.pitch_ = 0;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    if (this != &other) {
        // Moving into owned_ frees whatever this bitmap owned before.
        owned_ = std::move(other.owned_);
        bits_ = other.bits_;
        width_ = other.width_;
        height_ = other.height_;
        pitch_ = other.pitch_;
        other.bits_ = nullptr;
        other.width_ = other.height_ = other.pitch_ = 0;
    }
    return *this;
}

Bitmap Bitmap::Clone() const
{
    if (IsEmpty()) return {};
    Bitmap copy(width_, height_);
    const std::size_t rowBytes = std::size_t(width_) * 4;
    // Equal pitches mean the source rows are contiguous too, so one memcpy copies everything;
    // padded and bottom-up views are copied row by row.
    if (pitch_ == copy.pitch_) {
        std::memcpy(copy.bits_, bits_, rowBytes * std::size_t(height_));
    } else {
        for (std::int32_t y = 0; y < height_; ++y) std::memcpy(copy.Row(y), Row(y), rowBytes);
    }
    return copy;
}

void Bitmap::Fill(const Rect& rect, Pixel p)
{
    const Rect r = rect.Intersected(Bounds());
    if (r.IsEmpty()) return;
    const std::int32_t w = r.Width();
    for (std::int32_t y = r.top; y < r.bottom; ++y) std::fill_n(Row(y) + r.left, w, p);
}

void Bitmap::Resize(std::int32_t width, std::int32_t height, Pixel fill)
{
    // An empty new size makes w and h zero, so nothing is copied and this bitmap ends up empty.
    Bitmap resized(width, height, fill);
    const std::int32_t w = std::min(width_, resized.width_);
    const std::int32_t h = std::min(height_, resized.height_);
    for (std::int32_t y = 0; y < h; ++y)
        std::memcpy(resized.Row(y), Row(y), std::size_t(w) * 4);
    *this = std::move(resized);
}

bool Bitmap::SharesMemoryWith(const Bitmap& other) const
{
    if (IsEmpty() || other.IsEmpty()) return false;
    // Addresses compared as integers: the two bitmaps need not belong to one allocation.
    auto span = [](const Bitmap& b) {
        std::uintptr_t first = reinterpret_cast<std::uintptr_t>(b.Row(0));
        std::uintptr_t last = reinterpret_cast<std::uintptr_t>(b.Row(b.height_ - 1));
        // A negative pitch puts the last row lowest in memory, so the ends are swapped.
        if (first > last) std::swap(first, last);
        return std::pair{first, last + std::uintptr_t(b.width_) * 4};
    };
    const auto [a0, a1] = span(*this);
    const auto [b0, b1] = span(other);
    // Half-open byte ranges: buffers that only touch give false.
    return a0 < b1 && b0 < a1;
}

} // namespace gfx

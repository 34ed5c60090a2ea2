#include "gfx/BitBlt.h"

#include "gfx/Region.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// ---- clipping, shared by every block transfer -------------------------------------------

// The part of a block that will be drawn, in destination coordinates, and the offset that
// turns a destination point into its source point.
struct BlitArea {
    Rect area;
    std::int32_t toSrcX = 0;
    std::int32_t toSrcY = 0;
};

// Works in 64 bits so that far-off coordinates cannot wrap around into the bitmaps.
// `source` is the part of the source that may be read, or nullptr when nothing is read.
BlitArea ClipBlock(const Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w,
                   std::int32_t h, const Rect* source, std::int32_t sx, std::int32_t sy)
{
    BlitArea out;
    if (w <= 0 || h <= 0 || dst.IsEmpty()) return out;
    std::int64_t l = std::max<std::int64_t>(dx, 0);
    std::int64_t t = std::max<std::int64_t>(dy, 0);
    std::int64_t r = std::min<std::int64_t>(std::int64_t(dx) + w, dst.Width());
    std::int64_t b = std::min<std::int64_t>(std::int64_t(dy) + h, dst.Height());
    const std::int64_t ox = std::int64_t(sx) - dx;
    const std::int64_t oy = std::int64_t(sy) - dy;
    if (source != nullptr) {
        l = std::max<std::int64_t>(l, source->left - ox);
        t = std::max<std::int64_t>(t, source->top - oy);
        r = std::min<std::int64_t>(r, source->right - ox);
        b = std::min<std::int64_t>(b, source->bottom - oy);
    }
    if (l >= r || t >= b) return out;
    out.area = {std::int32_t(l), std::int32_t(t), std::int32_t(r), std::int32_t(b)};
    // Inside both bitmaps now, so the offset of any point of the area fits in 32 bits.
    out.toSrcX = std::int32_t(ox);
    out.toSrcY = std::int32_t(oy);
    return out;
}

// ---- row operations ---------------------------------------------------------------------

using RowOp = void (*)(Pixel* d, const Pixel* s, std::int32_t n);

void RowCopy(Pixel* d, const Pixel* s, std::int32_t n) { std::memcpy(d, s, std::size_t(n) * 4); }
void RowAnd(Pixel* d, const Pixel* s, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) d[i] &= s[i];
}
void RowXor(Pixel* d, const Pixel* s, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) d[i] ^= s[i];
}
void RowOr(Pixel* d, const Pixel* s, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) d[i] |= s[i];
}
void RowInvert(Pixel* d, const Pixel*, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) d[i] = ~d[i];
}

RowOp RowOpFor(Rop rop)
{
    switch (rop) {
    case Rop::SrcCopy: return RowCopy;
    case Rop::SrcAnd: return RowAnd;
    case Rop::SrcInvert: return RowXor;
    case Rop::SrcPaint: return RowOr;
    case Rop::DstInvert: return RowInvert;
    }
    return RowCopy;
}

bool ReadsSource(Rop rop) { return rop != Rop::DstInvert; }

void BlitRows(Bitmap& dst, const Rect& r, const Bitmap& src, std::int32_t toSrcX,
              std::int32_t toSrcY, RowOp op)
{
    const std::int32_t n = r.Width();
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        op(dst.Row(y) + r.left, src.Row(y + toSrcY) + r.left + toSrcX, n);
}

// One copy of a whole block of full rows when both bitmaps store it without gaps.
bool TryWholeBlockCopy(Bitmap& dst, const BlitArea& b, const Bitmap& src)
{
    const std::int32_t rowBytes = b.area.Width() * 4;
    if (dst.Pitch() != rowBytes || src.Pitch() != rowBytes) return false;
    std::memcpy(dst.Row(b.area.top) + b.area.left,
                src.Row(b.area.top + b.toSrcY) + b.area.left + b.toSrcX,
                std::size_t(rowBytes) * std::size_t(b.area.Height()));
    return true;
}

// A block within one picture: a plain copy of a single rectangle is done in place, walking
// rows away from the side it writes towards; anything else reads from a copy of the source.
void BlitOverlapping(Bitmap& dst, const BlitArea& b, const Bitmap& src, Rop rop,
                     const Region* clip)
{
    if (rop == Rop::SrcCopy && dst.Pitch() == src.Pitch() && (clip == nullptr || clip->IsRect())) {
        const Rect r = clip ? b.area.Intersected(clip->BoundingBox()) : b.area;
        if (r.IsEmpty()) return;
        const std::size_t bytes = std::size_t(r.Width()) * 4;
        const bool upwards = dst.Row(r.top) > src.Row(r.top + b.toSrcY);
        for (std::int32_t i = 0; i < r.Height(); ++i) {
            const std::int32_t y = upwards ? r.bottom - 1 - i : r.top + i;
            std::memmove(dst.Row(y) + r.left, src.Row(y + b.toSrcY) + r.left + b.toSrcX, bytes);
        }
        return;
    }
    Bitmap copy(b.area.Width(), b.area.Height());
    for (std::int32_t y = 0; y < copy.Height(); ++y)
        std::memcpy(copy.Row(y), src.Row(b.area.top + y + b.toSrcY) + b.area.left + b.toSrcX,
                    std::size_t(copy.Width()) * 4);
    const RowOp op = RowOpFor(rop);
    ForEachClippedRect(b.area, clip, [&](const Rect& r) {
        BlitRows(dst, r, copy, -b.area.left, -b.area.top, op);
    });
}

// Drives a row rule `fn(dst row, src row, source y, source x, n)` over the clipped block; the
// source point lets a rule read a mask kept in source coordinates.
template <typename Fn>
void ForEachBlockRow(Bitmap& dst, const BlitArea& b, const Bitmap& src, const Region* clip, Fn fn)
{
    ForEachClippedRect(b.area, clip, [&](const Rect& r) {
        const std::int32_t n = r.Width();
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            fn(dst.Row(y) + r.left, src.Row(y + b.toSrcY) + r.left + b.toSrcX, y + b.toSrcY,
               r.left + b.toSrcX, n);
    });
}

// What a per-pixel copy reads from: the source itself, or a copy of it when the target is the
// same picture, so the rule sees the pixels as they were before the copy began.
const Bitmap& ReadableSource(const Bitmap& dst, const Bitmap& src, Bitmap& copy)
{
    if (!dst.SharesMemoryWith(src)) return src;
    copy = src.Clone();
    return copy;
}

} // namespace

std::uint32_t RopCode(Rop rop)
{
    switch (rop) {
    case Rop::SrcCopy: return 0x00CC0020;
    case Rop::SrcAnd: return 0x008800C6;
    case Rop::SrcInvert: return 0x00660046;
    case Rop::SrcPaint: return 0x00EE0086;
    case Rop::DstInvert: return 0x00550009;
    }
    return 0;
}

std::optional<Rop> RopFromCode(std::uint32_t code)
{
    for (Rop rop : {Rop::SrcCopy, Rop::SrcAnd, Rop::SrcInvert, Rop::SrcPaint, Rop::DstInvert})
        if (RopCode(rop) == code) return rop;
    return std::nullopt;
}

void BitBlt(Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
            const Bitmap& src, std::int32_t sx, std::int32_t sy, Rop rop, const Region* clip)
{
    const bool reads = ReadsSource(rop);
    const Rect srcBounds = src.Bounds();
    BlitArea b = ClipBlock(dst, dx, dy, w, h, reads ? &srcBounds : nullptr, sx, sy);
    if (clip != nullptr) {
        // The clip's box trims the block once; a rectangular clip needs nothing more.
        const Rect boxed = b.area.Intersected(clip->BoundingBox());
        if (boxed.IsEmpty()) return;
        b.area = boxed;
        if (clip->IsRect()) clip = nullptr;
    }
    if (b.area.IsEmpty()) return;

    if (!reads) {
        ForEachClippedRect(b.area, clip, [&](const Rect& r) { BlitRows(dst, r, dst, 0, 0, RowInvert); });
        return;
    }
    if (dst.SharesMemoryWith(src)) {
        BlitOverlapping(dst, b, src, rop, clip);
        return;
    }
    // The common case: a plain copy without clip.
    if (rop == Rop::SrcCopy && clip == nullptr && TryWholeBlockCopy(dst, b, src)) return;

    const RowOp op = RowOpFor(rop);
    ForEachClippedRect(b.area, clip, [&](const Rect& r) { BlitRows(dst, r, src, b.toSrcX, b.toSrcY, op); });
}

Bitmap MakeMask(const Bitmap& src, Pixel key)
{
    Bitmap mask(src.Width(), src.Height());
    for (std::int32_t y = 0; y < src.Height(); ++y) {
        const Pixel* s = src.Row(y);
        Pixel* m = mask.Row(y);
        for (std::int32_t x = 0; x < src.Width(); ++x) m[x] = SameRgb(s[x], key) ? kWhite : kBlack;
    }
    return mask;
}

void MaskedCopy(Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                const Bitmap& src, std::int32_t sx, std::int32_t sy, const Bitmap& mask,
                const Region* clip)
{
    const Rect readable = src.Bounds().Intersected(mask.Bounds());
    const BlitArea b = ClipBlock(dst, dx, dy, w, h, &readable, sx, sy);
    if (b.area.IsEmpty()) return;
    Bitmap copy;
    ForEachBlockRow(dst, b, ReadableSource(dst, src, copy), clip,
                    [&](Pixel* d, const Pixel* s, std::int32_t srcY, std::int32_t srcX, std::int32_t n) {
                        const Pixel* m = mask.Row(srcY) + srcX;
                        for (std::int32_t i = 0; i < n; ++i) d[i] = (d[i] & m[i]) | (s[i] & ~m[i]);
                    });
}

void TransparentCopy(Bitmap& dst, std::int32_t dx, std::int32_t dy, std::int32_t w,
                     std::int32_t h, const Bitmap& src, std::int32_t sx, std::int32_t sy,
                     Pixel key, const Region* clip)
{
    const Rect srcBounds = src.Bounds();
    const BlitArea b = ClipBlock(dst, dx, dy, w, h, &srcBounds, sx, sy);
    if (b.area.IsEmpty()) return;
    Bitmap copy;
    const Pixel keyRgb = key & kRgbMask;
    ForEachBlockRow(dst, b, ReadableSource(dst, src, copy), clip,
                    [&](Pixel* d, const Pixel* s, std::int32_t, std::int32_t, std::int32_t n) {
                        for (std::int32_t i = 0; i < n; ++i)
                            if ((s[i] & kRgbMask) != keyRgb) d[i] = s[i];
                    });
}

} // namespace gfx

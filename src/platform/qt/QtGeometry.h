#pragma once
// Our rectangles and regions in Qt's terms and back.

#include <QRect>
#include <QRegion>
#include <vector>

#include "gfx/Rect.h"
#include "gfx/Region.h"

namespace platform::qt {

inline gfx::Rect ToRect(const QRect& r) { return gfx::Rect::FromSize(r.x(), r.y(), r.width(), r.height()); }
inline QRect ToQRect(const gfx::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Our regions keep the banded form QRegion wants, so the rectangles go over as they are.
inline QRegion ToQRegion(const gfx::Region& region) {
  std::vector<QRect> rects;
  rects.reserve(region.Rects().size());
  for (const gfx::Rect& r : region) rects.push_back(ToQRect(r));
  QRegion result;
  if (!rects.empty()) result.setRects(rects.data(), int(rects.size()));
  return result;
}

}  // namespace platform::qt

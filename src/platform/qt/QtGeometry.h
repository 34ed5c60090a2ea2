#pragma once
// Our rectangles and regions in Qt's terms and back.

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <vector>

#include "gfx/Point.h"
#include "gfx/Rect.h"
#include "gfx/Region.h"

namespace platform::qt {

inline gfx::Rect ToRect(const QRect& r) { return gfx::Rect::FromSize(r.x(), r.y(), r.width(), r.height()); }
inline QRect ToQRect(const gfx::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Our screen coordinates put the primary monitor's top-left corner at (0, 0), as the core
// expects; Qt's desktop coordinates are the X root window's, where the primary monitor may lie
// anywhere (a laptop right of an external screen). Without an application both are the same.
inline QPoint PrimaryOrigin() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? primary->geometry().topLeft() : QPoint();
}
inline gfx::Rect FromDesktop(const QRect& r) { return ToRect(r.translated(-PrimaryOrigin())); }
inline QRect ToDesktop(const gfx::Rect& r) { return ToQRect(r).translated(PrimaryOrigin()); }
inline gfx::Point FromDesktop(const QPoint& p) {
  const QPoint q = p - PrimaryOrigin();
  return {q.x(), q.y()};
}
inline QPoint ToDesktop(const gfx::Point& p) { return QPoint(p.x, p.y) + PrimaryOrigin(); }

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

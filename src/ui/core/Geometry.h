/*
 * Points and half-open rectangles for placing and clipping views. The rectangle operations change
 * the object in place and return it, so calls can be chained; copy it first where the old value is
 * still needed.
 */
#pragma once

namespace ui {

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
  TPoint operator+(TPoint o) const { return {x + o.x, y + o.y}; }
  TPoint operator-(TPoint o) const { return {x - o.x, y - o.y}; }
};

// A rectangle covers columns a.x .. b.x-1 and rows a.y .. b.y-1.
struct TRect {
  TPoint a;
  TPoint b;

  TRect() = default;
  TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
  TRect(TPoint pa, TPoint pb) : a(pa), b(pb) {}

  friend bool operator==(const TRect&, const TRect&) = default;

  TRect& Move(int dx, int dy) {
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  // Moves each edge outwards, so the width changes by 2 * dx. Negative values shrink: (0,0,10,5)
  // grown by (-1,-1) is (1,1,9,4).
  TRect& Grow(int dx, int dy) {
    a.x -= dx;
    a.y -= dy;
    b.x += dx;
    b.y += dy;
    return *this;
  }
  // Rectangles that don't meet give crossed edges, with a negative width or height; test Empty()
  // before using the result.
  TRect& Intersect(const TRect& r) {
    if (r.a.x > a.x) a.x = r.a.x;
    if (r.a.y > a.y) a.y = r.a.y;
    if (r.b.x < b.x) b.x = r.b.x;
    if (r.b.y < b.y) b.y = r.b.y;
    return *this;
  }
  // An empty rectangle still counts by its corners: (0,0,0,0) joined with (5,5,8,8) gives
  // (0,0,8,8).
  TRect& Union(const TRect& r) {
    if (r.a.x < a.x) a.x = r.a.x;
    if (r.a.y < a.y) a.y = r.a.y;
    if (r.b.x > b.x) b.x = r.b.x;
    if (r.b.y > b.y) b.y = r.b.y;
    return *this;
  }
  bool Contains(TPoint p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
  bool Empty() const { return a.x >= b.x || a.y >= b.y; }
  int Width() const { return b.x - a.x; }
  int Height() const { return b.y - a.y; }
};

}  // namespace ui

#include "model/ear_clip.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

bool samePoint(const Point2& p, const Point2& q) { return p.x == q.x && p.y == q.y; }

double cross(const Point2& origin, const Point2& p, const Point2& q) {
  return (p.x - origin.x) * (q.y - origin.y) - (p.y - origin.y) * (q.x - origin.x);
}

constexpr uint32_t kNone = UINT32_MAX;

// A triangle widened by `margin` on every side, as the search below sees it.
struct Ear {
  Point2 a, b, c;
  double s;       // the polygon's winding: +1 anticlockwise
  double margin;
  double beyond[3];  // for the edges a-b, b-c, c-a: twice the margin times the edge's length

  Ear(Point2 a, Point2 b, Point2 c, double s, double margin) : a(a), b(b), c(c), s(s), margin(margin) {
    const Point2 edges[3][2] = {{a, b}, {b, c}, {c, a}};
    for (int k = 0; k < 3; ++k)
      beyond[k] = 2 * margin * std::hypot(edges[k][1].x - edges[k][0].x,
                                          edges[k][1].y - edges[k][0].y);
  }
};

// The remaining corners in a k-d tree over an index array: the subtree [lo, hi) keeps its
// median at mid = (lo + hi) / 2, split on x at even depths and y at odd ones, and the box
// around its corners. Corners cut off stay in place but are counted out, so a search skips
// every subtree that has none left, and every one whose box lies off the ear.
class CornerTree {
 public:
  explicit CornerTree(std::span<const Point2> p)
      : p_(p), order_(p.size()), at_(p.size()), left_(p.size()), box_(p.size()) {
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    build(0, order_.size(), 0);
    for (uint32_t k = 0; k < order_.size(); ++k) at_[order_[k]] = k;
  }

  void remove(uint32_t corner) {
    const size_t k = at_[corner];
    size_t lo = 0, hi = order_.size();
    for (;;) {
      const size_t mid = (lo + hi) / 2;
      --left_[mid];
      if (k == mid) return;
      if (k < mid)
        hi = mid;
      else
        lo = mid + 1;
    }
  }

  // The first remaining corner found near the ear for which `blocks` holds, else kNone.
  template <typename Blocks>
  uint32_t find(const Ear& ear, const Blocks& blocks) const {
    return find(0, order_.size(), ear, blocks);
  }

 private:
  struct Box {
    double x0, x1, y0, y1;
  };

  // Sorts [lo, hi) into its subtree; returns the box around it.
  Box build(size_t lo, size_t hi, int depth) {
    const size_t mid = (lo + hi) / 2;
    std::nth_element(order_.begin() + lo, order_.begin() + mid, order_.begin() + hi,
                     [&](uint32_t a, uint32_t b) {
                       return depth % 2 ? p_[a].y < p_[b].y : p_[a].x < p_[b].x;
                     });
    const Point2& q = p_[order_[mid]];
    Box box{q.x, q.x, q.y, q.y};
    for (const auto& [from, to] : {std::pair{lo, mid}, std::pair{mid + 1, hi}}) {
      if (from >= to) continue;
      const Box sub = build(from, to, depth + 1);
      box = {std::min(box.x0, sub.x0), std::max(box.x1, sub.x1), std::min(box.y0, sub.y0),
             std::max(box.y1, sub.y1)};
    }
    left_[mid] = static_cast<uint32_t>(hi - lo);
    box_[mid] = box;
    return box;
  }

  // False only when no point of the box can lie within the margin of the ear: the box is
  // beyond the ear's own box, or all its corners lie beyond one edge by twice the margin.
  static bool mayMeet(const Box& box, const Ear& e) {
    const double m = e.margin;
    if (box.x1 < std::min({e.a.x, e.b.x, e.c.x}) - m ||
        box.x0 > std::max({e.a.x, e.b.x, e.c.x}) + m ||
        box.y1 < std::min({e.a.y, e.b.y, e.c.y}) - m ||
        box.y0 > std::max({e.a.y, e.b.y, e.c.y}) + m)
      return false;
    const Point2 corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1},
                               {box.x1, box.y1}};
    const Point2 edges[3][2] = {{e.a, e.b}, {e.b, e.c}, {e.c, e.a}};
    for (int k = 0; k < 3; ++k)
      if (std::all_of(std::begin(corners), std::end(corners), [&](const Point2& q) {
            return e.s * cross(edges[k][0], edges[k][1], q) < -e.beyond[k];
          }))
        return false;
    return true;
  }

  template <typename Blocks>
  uint32_t find(size_t lo, size_t hi, const Ear& ear, const Blocks& blocks) const {
    if (lo >= hi) return kNone;
    const size_t mid = (lo + hi) / 2;
    if (left_[mid] == 0 || !mayMeet(box_[mid], ear)) return kNone;
    if (blocks(order_[mid])) return order_[mid];
    const uint32_t found = find(lo, mid, ear, blocks);
    return found != kNone ? found : find(mid + 1, hi, ear, blocks);
  }

  std::span<const Point2> p_;
  std::vector<uint32_t> order_;
  std::vector<uint32_t> at_;    // where each corner is in order_
  std::vector<uint32_t> left_;  // at each subtree's mid: how many of its corners remain
  std::vector<Box> box_;        // at each subtree's mid: the box around its corners
};

// The polygon as it is clipped: the remaining corners in a ring, and for every corner whether
// it is an ear now. A corner that is convex but not an ear keeps one corner that blocks it (a
// witness); it needs a new look only when its neighbours change or its witness is cut off,
// since cutting off another corner cannot make a blocked corner free.
class Clipper {
 public:
  explicit Clipper(std::span<const Point2> p) : p_(p), tree_(p) {
    const auto n = static_cast<uint32_t>(p.size());
    double area = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = (i + 1) % n;
      area += p[i].x * p[j].y - p[j].x * p[i].y;
    }
    s_ = area >= 0 ? 1.0 : -1.0;
    prev_.resize(n);
    next_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      prev_[i] = (i + n - 1) % n;
      next_[i] = (i + 1) % n;
    }
    removed_.assign(n, false);
    witness_.assign(n, kNone);
    watchers_.resize(n);
    for (uint32_t i = 0; i < n; ++i) look(i);
  }

  std::vector<std::array<uint32_t, 3>> run() {
    std::vector<std::array<uint32_t, 3>> out;
    size_t left = p_.size();
    while (left > 3 && !ears_.empty()) {
      const uint32_t b = *ears_.begin();
      const uint32_t a = prev_[b], c = next_[b];
      out.push_back({a, b, c});
      ears_.erase(ears_.begin());
      removed_[b] = true;
      tree_.remove(b);
      next_[a] = c;
      prev_[c] = a;
      --left;
      look(a);
      look(c);
      std::vector<uint32_t> watchers = std::move(watchers_[b]);
      for (uint32_t v : watchers)
        if (!removed_[v] && witness_[v] == b) look(v);
    }
    // Fan the rest from its first corner: the ring in corner order from the lowest number.
    uint32_t first = 0;
    while (removed_[first]) ++first;
    for (uint32_t k = next_[first]; next_[k] != first; k = next_[k])
      out.push_back({first, k, next_[k]});
    return out;
  }

 private:
  // Decides again whether corner b is an ear.
  void look(uint32_t b) {
    ears_.erase(b);
    witness_[b] = kNone;
    const uint32_t a = prev_[b], c = next_[b];
    const Point2 &pa = p_[a], &pb = p_[b], &pc = p_[c];
    if (s_ * cross(pa, pb, pc) <= 0) return;
    const uint32_t blocker = findBlocker(pa, pb, pc);
    if (blocker == kNone) {
      ears_.insert(b);
    } else {
      witness_[b] = blocker;
      watchers_[blocker].push_back(b);
    }
  }

  // A remaining corner inside the triangle a, b, c or on its border, as the test below judges
  // it in floating point; kNone when there is none.
  uint32_t findBlocker(const Point2& a, const Point2& b, const Point2& c) const {
    auto blocks = [&](uint32_t q) {
      if (removed_[q]) return false;
      const Point2& pq = p_[q];
      if (samePoint(pq, a) || samePoint(pq, b) || samePoint(pq, c)) return false;
      return s_ * cross(a, b, pq) >= 0 && s_ * cross(b, c, pq) >= 0 && s_ * cross(c, a, pq) >= 0;
    };
    // Rounding lets the test take in points a little outside the triangle: with every angle at
    // least 1e-8 radians, by under 2e-7 of its size. The search looks within ten times that;
    // a triangle thinner than that is searched through all corners.
    const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    const double ab = std::hypot(b.x - a.x, b.y - a.y), bc = std::hypot(c.x - b.x, c.y - b.y),
                 ca = std::hypot(a.x - c.x, a.y - c.y);
    const double shortest = std::min({ab, bc, ca});
    const double sinSmallest = std::fabs(cross(a, b, c)) / (ab * bc * ca / shortest);
    if (!(sinSmallest >= 1e-8)) {
      for (uint32_t q = 0; q < p_.size(); ++q)
        if (blocks(q)) return q;
      return kNone;
    }
    return tree_.find({a, b, c, s_, 2e-6 * std::max(x1 - x0, y1 - y0)}, blocks);
  }

  std::span<const Point2> p_;
  CornerTree tree_;
  double s_ = 1;  // the winding: +1 anticlockwise
  std::vector<uint32_t> prev_, next_;
  std::vector<bool> removed_;
  std::vector<uint32_t> witness_;                 // the corner that blocks a convex corner
  std::vector<std::vector<uint32_t>> watchers_;  // the corners a corner is the witness of
  std::set<uint32_t> ears_;                      // in corner order: the first is cut next
};

}  // namespace

std::vector<std::array<uint32_t, 3>> clipEars(std::span<const Point2> p) {
  return Clipper(p).run();
}

// Ear clipping of one polygon in its plane, as the .obj reader splits faces of more than three
// corners.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct Point2 {
  double x, y;
};

// The triangles of the polygon p[0] .. p[n - 1] (n > 3, finite coordinates), as corner
// numbers. Each round cuts the first corner in polygon order that is an ear: strictly convex
// in the polygon's winding, with no other remaining corner inside its triangle or on its
// border (corners at the ear's own points do not count, so a keyhole edge walked there and
// back does not block it). When no corner is an ear (degenerate or self-intersecting
// polygons), the rest is fanned from its first remaining corner.
// The corners that may block an ear are found through a k-d tree rather than by testing every
// corner, so a face of n corners costs about n log n, not n squared; the triangles are those
// of the plain scan, to the bit.
std::vector<std::array<uint32_t, 3>> clipEars(std::span<const Point2> p);

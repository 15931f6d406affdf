#include "image/draw.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The steps along the line's longer axis (0 .. length) whose pixels can lie in 0 .. size - 1,
// given that axis' start and direction; empty (first > last) when none can.
struct StepRange {
  int64_t first, last;
};
StepRange stepsWithin(int64_t start, int64_t direction, int64_t length, int64_t size) {
  int64_t first = direction > 0 ? -start : start - (size - 1);
  int64_t last = direction > 0 ? size - 1 - start : start;
  return {std::max<int64_t>(first, 0), std::min(last, length)};
}

// The pixel on the shorter axis at step `step` of the longer one: the Bresenham walk below
// takes it at floor((2 * minor * step + major) / (2 * major)).
int64_t minorAt(int64_t step, int64_t major, int64_t minor) {
  if (major == 0) return 0;  // a single point
  return static_cast<int64_t>((static_cast<__int128>(2) * minor * step + major) / (2 * major));
}

}  // namespace

void drawLine(Image& image, int x0, int y0, int x1, int y1, uint32_t colour) {
  const int64_t dx = std::abs(int64_t{x1} - x0), dy = -std::abs(int64_t{y1} - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Only the part over the image is walked: the walk starts at the first step of the longer
  // axis that lies within the image, with the error term that step has, so the pixels drawn
  // are exactly those of a walk from (x0, y0), however far off that lies.
  const bool xMajor = dx >= -dy;
  const StepRange steps = xMajor ? stepsWithin(x0, sx, dx, image.width)
                                 : stepsWithin(y0, sy, -dy, image.height);
  if (steps.first > steps.last) return;
  int64_t i = xMajor ? steps.first : minorAt(steps.first, -dy, dx);  // steps taken along x
  int64_t j = xMajor ? minorAt(steps.first, dx, -dy) : steps.first;  // steps taken along y
  int64_t x = x0 + sx * i, y = y0 + sy * j;
  const int64_t lastX = x0 + sx * (xMajor ? steps.last : minorAt(steps.last, -dy, dx));
  const int64_t lastY = y0 + sy * (xMajor ? minorAt(steps.last, dx, -dy) : steps.last);
  // The error term after i steps along x and j along y; within a few times the line's extent,
  // though its parts need more than 64 bits.
  auto error = static_cast<int64_t>(static_cast<__int128>(dx) * (j + 1) +
                                    static_cast<__int128>(dy) * (i + 1));
  for (;;) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height)
      image.at(static_cast<int>(x), static_cast<int>(y)) = colour;
    if (x == lastX && y == lastY) return;
    const int64_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void drawBorder(Image& image, uint32_t colour) {
  const int right = image.width - 1, bottom = image.height - 1;
  drawLine(image, 0, 0, right, 0, colour);
  drawLine(image, right, 0, right, bottom, colour);
  drawLine(image, right, bottom, 0, bottom, colour);
  drawLine(image, 0, bottom, 0, 0, colour);
}

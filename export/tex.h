// The game's own texture format (.tex): one 24-bit frame with its mip-map count, at most 1024
// pixels a side, sized in mex (1 metre = 1024 mex) to match what the model expects.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int64_t kMaxTexSide = 1024;

struct TexEncoded {
  std::vector<uint8_t> bytes;  // the whole file; empty when refused
  bool scaled = false;         // the image was halved to fit kMaxTexSide
  std::string message;         // why it was refused
  bool ok() const { return !bytes.empty(); }
};

// The .tex file of w x h pixels (row 0 at the top, red in the lowest byte).
// - Both sides must be powers of 2.
// - While a side exceeds 1024 both sides are halved (a side of 1 stays 1) by 2 x 2 averaging,
//   each channel (sum + 2) / 4.
// - The mex shift s is the smallest (at most 20) with w * 2^s >= expectedW; the texture must
//   then measure exactly expectedW x expectedH mex, else it is refused.
// Throws std::bad_alloc when memory is short.
TexEncoded encodeTex(std::span<const uint32_t> pixels, int64_t w, int64_t h, int64_t expectedW,
                     int64_t expectedH);

/*
 * Encodes 32-bit pixels as a .tex file. encodeTex checks that both sides are powers of 2 and that
 * enough pixels are given. It calls halve until both sides fit kMaxTexSide, then looks for the mex
 * shift that makes the sides match the expected size. Only then does it write the header, the
 * 24-bit frame and a single animation through TexBytes.
 */
#include "export/tex.h"

#include <bit>
#include <cstring>
#include <vector>

#include "base/le_bytes.h"

namespace {

// n & (n - 1) clears the lowest set bit, so it is zero only for a single bit; n > 0 rules out 0
// and negative values.
bool isPowerOf2(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Counts the shifts down to 1, which is the floor of log2: 1024 gives 10, and 1 or less gives 0.
int64_t log2Of(int64_t n) {
  int64_t k = 0;
  while (n > 1) {
    n >>= 1;
    ++k;
  }
  return k;
}

// One halving step: every side of at least 2 is halved; a side of 1 reads its single row or
// column twice.
std::vector<uint32_t> halve(std::span<const uint32_t> src, int64_t w, int64_t h, int64_t& newW,
                            int64_t& newH) {
  newW = w >= 2 ? w / 2 : w;
  newH = h >= 2 ? h / 2 : h;
  // A step of 0 on a side of 1 makes x1 equal x0 (or row1 equal row0), so there are still four
  // samples: 2048 x 1 becomes 1024 x 1.
  const int64_t stepX = w >= 2 ? 1 : 0, stepY = h >= 2 ? 1 : 0;
  std::vector<uint32_t> out(static_cast<size_t>(newW * newH));
  for (int64_t y = 0; y < newH; ++y) {
    const uint32_t* row0 = src.data() + (y * (stepY + 1)) * w;
    const uint32_t* row1 = row0 + stepY * w;
    uint32_t* dst = out.data() + y * newW;
    for (int64_t x = 0; x < newW; ++x) {
      const int64_t x0 = x * (stepX + 1), x1 = x0 + stepX;
      const uint32_t a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
      uint32_t colour = 0;
      // Only the three low bytes are averaged and the top byte is never set.
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sum = (a >> shift & 0xFF) + (b >> shift & 0xFF) + (c >> shift & 0xFF) +
                             (d >> shift & 0xFF);
        // The + 2 rounds to the nearest value: a sum of 6 gives 2 and a sum of 5 gives 1.
        colour |= ((sum + 2) / 4) << shift;
      }
      dst[x] = colour;  // alpha 0
    }
  }
  return out;
}

// The file's bytes, little-endian.
class TexBytes {
 public:
  explicit TexBytes(std::vector<uint8_t>& out) : out_(out) {}
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  void tag(const char (&text)[5]) { bytes(text, 4); }
  void u32(uint32_t v) {
    uint8_t b[4];
    setU32(b, v);
    bytes(b, 4);
  }
  void f32(float value) { u32(std::bit_cast<uint32_t>(value)); }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

TexEncoded encodeTex(std::span<const uint32_t> pixels, int64_t w, int64_t h, int64_t expectedW,
                     int64_t expectedH) {
  TexEncoded result;
  if (!isPowerOf2(w) || !isPowerOf2(h)) {
    result.message =
        "The texture size must be a power of 2 (" + std::to_string(w) + " x " + std::to_string(h) + ").";
    return result;
  }
  // Dividing instead of computing w * h keeps the check free of overflow; w is at least 1 after
  // the power check.
  if (pixels.size() / static_cast<uint64_t>(w) < static_cast<uint64_t>(h)) {
    result.message = "The texture holds fewer pixels than its size (" + std::to_string(w) + " x " +
                     std::to_string(h) + ").";
    return result;
  }

  std::vector<uint32_t> scaledPixels;
  // Pixels beyond w * h are ignored.
  std::span<const uint32_t> image = pixels.first(static_cast<size_t>(w * h));
  while (w > kMaxTexSide || h > kMaxTexSide) {
    int64_t newW, newH;
    // halve has finished reading the old scaledPixels before the assignment replaces them. For
    // example 4096 x 512 becomes 2048 x 256 and then 1024 x 128.
    scaledPixels = halve(image, w, h, newW, newH);
    image = scaledPixels;
    w = newW;
    h = newH;
    result.scaled = true;
  }

  int64_t shift = 0;
  while ((w << shift) < expectedW && shift < 20) ++shift;
  if ((w << shift) != expectedW || (h << shift) != expectedH) {
    result.message = "The texture (" + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels) does not fit the size the model expects\n(" +
                     std::to_string(expectedW) + " x " + std::to_string(expectedH) +
                     " mex = TEXTURE_DIM x 1024). Width and height must have the same\n"
                     "ratio as the texture size of the layout.";
    return result;
  }

  std::vector<uint8_t> bytes;
  // The reserve is 96 bytes of header plus 3 bytes per pixel.
  bytes.reserve(static_cast<size_t>(96 + w * h * 3));
  TexBytes file(bytes);
  file.tag("TVER");
  file.u32(4);
  file.tag("TDAT");
  file.u32(0);  // flags
  file.u32(static_cast<uint32_t>(w << shift));
  file.u32(static_cast<uint32_t>(h << shift));
  // The shorter side decides the count, so 1024 x 512 gives 1 + 9 = 10.
  file.u32(static_cast<uint32_t>(1 + log2Of(w < h ? w : h)));  // mip-maps
  file.u32(static_cast<uint32_t>(shift));
  file.u32(1);  // frames
  file.tag("FRMS");
  const size_t pixelsAt = bytes.size();
  // The frame is sized once and filled in place with red, green and blue from the three low bytes;
  // the top byte is not written.
  bytes.resize(pixelsAt + image.size() * 3);
  uint8_t* p = bytes.data() + pixelsAt;
  for (const uint32_t c : image) {
    *p++ = static_cast<uint8_t>(c);
    *p++ = static_cast<uint8_t>(c >> 8);
    *p++ = static_cast<uint8_t>(c >> 16);
  }
  file.tag("ANIM");
  file.tag("ADAT");
  file.u32(1);  // animations
  // The name field is a fixed 32 bytes with zeros after the text.
  char name[32] = {};
  std::memcpy(name, "OnlyAnim", 8);
  file.bytes(name, sizeof name);
  file.f32(0.02f);  // seconds per frame
  file.u32(1);      // frames in the animation
  file.u32(0);      // its frame index
  result.bytes = std::move(bytes);
  return result;
}

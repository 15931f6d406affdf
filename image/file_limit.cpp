#include "image/file_limit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/image.h"
#include "image/refusal.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint64_t kOtherChunkBytes = uint64_t{16} << 20;  // text, colour profiles, ...
constexpr uint64_t kSlack = uint64_t{1} << 20;             // before the header, after the end
constexpr size_t kHeadBytes = 64;  // more than any header the decoders read first
constexpr size_t kHeadDecoded = size_t{1} << 16;
constexpr const char* kTooMuchData = "it holds more data than an image of its size";

uint32_t bigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool isChunkType(const uint8_t* p) {
  return std::all_of(p, p + 4, [](uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

}  // namespace

size_t ImageFileLimit::refuse(const char* reason) {
  if (!refused_ && why_) *why_ = reason;
  refused_ = true;
  return 0;
}

size_t ImageFileLimit::operator()(std::span<const uint8_t> head) {
  if (refused_) return 0;
  // The decoders judge the header: sides beyond maxSide, an unknown format, damage. A few
  // bytes could be the start of anything.
  if (headChecked_ < kHeadDecoded && head.size() > headChecked_ && head.size() >= kHeadBytes) {
    headChecked_ = head.size();
    std::string reason;
    try {
      if (!decodeImage(head.first(std::min(head.size(), kHeadDecoded)), maxSide_, &reason) &&
          reason != kImageCutShort)
        return refuse(reason.c_str());
    } catch (const std::bad_alloc&) {
      // No memory to try now; the full decode later decides.
    }
  }
  png_ = head.size() >= 8 && std::memcmp(head.data(), kPngSignature, 8) == 0;
  if (png_) return walkPng(head);
  const uint64_t side = static_cast<uint64_t>(std::clamp(maxSide_, 0, kMaxImageSide));
  return static_cast<size_t>(5 * side * side + kSlack);
}

size_t ImageFileLimit::walkPng(std::span<const uint8_t> head) {
  const uint8_t* bytes = head.data();
  while (!ended_ && pos_ <= head.size() && head.size() - pos_ >= 8) {
    const uint32_t length = bigEndian32(bytes + pos_);
    const uint8_t* type = bytes + pos_ + 4;
    if (length > 0x7FFFFFFFu || !isChunkType(type)) return refuse(image_detail::kDamaged);
    if (!headerRead_) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return refuse(image_detail::kDamaged);
      if (head.size() - pos_ < 8 + 13) break;  // its fields have not come yet
      const uint64_t w = bigEndian32(bytes + pos_ + 8), h = bigEndian32(bytes + pos_ + 12);
      const int depth = bytes[pos_ + 16], colourType = bytes[pos_ + 17];
      const bool interlaced = bytes[pos_ + 20] != 0;
      static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
      const int channels = colourType < 7 ? kChannels[colourType] : 0;
      if (channels == 0 || depth == 0 || depth > 16) return refuse(image_detail::kDamaged);
      if (w > uint64_t(maxSide_) || h > uint64_t(maxSide_))
        return refuse(image_detail::tooLarge(maxSide_).c_str());
      // Filtered rows; Adam7's passes have more, shorter rows. Deflate can make it about an
      // eighth bigger at worst.
      uint64_t raw = h * (1 + (w * channels * depth + 7) / 8);
      if (interlaced) raw = 2 * raw + 64;
      pixelDataLeft_ = raw + raw / 8 + kSlack;
      otherLeft_ = kOtherChunkBytes;
      headerRead_ = true;
    }
    const bool pixelData = std::memcmp(type, "IDAT", 4) == 0;
    uint64_t& budget = pixelData ? pixelDataLeft_ : otherLeft_;
    const uint64_t takes = pixelData ? length : uint64_t{length} + 12;
    if (takes > budget) return refuse(kTooMuchData);
    budget -= takes;
    if (pixelData) {
      if (otherLeft_ < 12) return refuse(kTooMuchData);
      otherLeft_ -= 12;
    }
    ended_ = std::memcmp(type, "IEND", 4) == 0;
    pos_ += 12 + size_t{length};
  }
  if (ended_) return pos_ + kSlack;
  if (!headerRead_) return pos_ + kSlack;
  return static_cast<size_t>(pos_ + pixelDataLeft_ + otherLeft_);
}

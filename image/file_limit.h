// How far an image file read in pieces (out of a compressed archive, say) can still be an
// image, so that a few compressed bytes cannot make the reader hold gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Asked with the bytes read so far (the same bytes and more at every call), it answers the most
// bytes the file can have while it may still decode to an image of at most maxSide a side: 0
// once they show it cannot, with the reason in *why (when given) for the user. Its first bytes
// must not be refused by the decoders for anything but their end. A PNG's chunks are walked
// as they come, so its pixel data may not exceed what deflate could make of its declared
// sides, colour type and depth, its other chunks 16 MiB; other formats may have 5 bytes a
// pixel of maxSide squared.
class ImageFileLimit {
 public:
  ImageFileLimit(int maxSide, std::shared_ptr<std::string> why = nullptr)
      : maxSide_(maxSide), why_(std::move(why)) {}
  size_t operator()(std::span<const uint8_t> head);

 private:
  size_t refuse(const char* reason);
  size_t walkPng(std::span<const uint8_t> head);

  int maxSide_;
  std::shared_ptr<std::string> why_;
  size_t headChecked_ = 0;  // how many first bytes the decoders have seen
  bool png_ = false;
  bool refused_ = false;
  // The PNG walk: the next chunk starts at pos_; what the chunks still to come may hold.
  size_t pos_ = 8;
  bool headerRead_ = false, ended_ = false;
  uint64_t pixelDataLeft_ = 0, otherLeft_ = 0;
};

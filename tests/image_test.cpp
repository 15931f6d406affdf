/*
 * Tests the image codecs (PNG, BMP, TGA and JPEG decoding; PNG, BMP and TGA encoding), bilinear
 * scaling, saving and loading pictures, line drawing and the streaming size check for image files.
 * Helpers assemble files byte by byte, so each decoder sees exactly the input a case names: PNG
 * chunks with zlib CRCs and compression, TGA and BMP headers, and JPEGs made by libjpeg. Most
 * tests run a table of named cases through one decoder and compare pixels exactly, or check that a
 * refusal fills the reason string. The line drawer is checked against a reference walk on random
 * input, and ImageFileLimit is fed growing prefixes of a file.
 */
#include <gtest/gtest.h>


#include <algorithm>
#include <array>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>

#include <jpeglib.h>
#include <zlib.h>

#include "base/file_io.h"
#include "image/draw.h"
#include "image/file_limit.h"
#include "image/image.h"
#include "tests/byte_writer.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
// ---- helpers ---------------------------------------------------------------------------
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  // Appends the parts in the order given, so cat({a, b}) with sizes 3 and 2 gives 5 bytes with a
  // first.
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// n is clamped to the size, so asking for 14 bytes of a 10-byte buffer gives all 10 rather than
// reading past the end.
Bytes cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

Image makeImage(int w, int h, std::initializer_list<uint32_t> px) {
  Image img(w, h);
  // The list replaces the pixels in row order from the top, as the bottom-up cases below expect.
  // For example, makeImage(2, 2, {C, D, A, B}) has C and D on the top row.
  img.pixels.assign(px);
  return img;
}
Image opaque(Image img) {
  // Alpha sits in the top byte (the 0x00FFFFFF masks in the cases below rely on the same layout),
  // so this keeps the colour and sets alpha to 255. The image is taken by value, so the caller's
  // copy is unchanged. It gives the expected result for encoders that drop alpha.
  for (uint32_t& c : img.pixels) c |= 0xFF000000u;
  return img;
}
// Distinct values in every channel so a swapped channel, flipped row or shifted pixel shows.
Image pattern(int w, int h, std::function<uint32_t(int, int)> alpha) {
  Image img(w, h);
  // For example, at (1, 0) this gives red 37 + 3 = 40, green 13 + 5 = 18 and blue 101 ^ 0 = 101.
  // The callers' alpha lambdas keep their values below 256, such as 2 * 90 + 7 = 187 at most for
  // "odd width".
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = rgba((x * 37 + y * 11 + 3) & 255, (x * 13 + y * 71 + 5) & 255,
                          (x * 101 ^ y * 29) & 255, alpha(x, y));
  return img;
}

// A PNG put together chunk by chunk, so every colour type and depth can be fed to the
// decoder. `raw` is the filtered image data (a filter byte before each row).
Bytes pngChunk(const char* type, const Bytes& data) {
  // The CRC covers the type and the data but not the length, as PNG requires; the length is
  // written big-endian. An empty IEND chunk therefore comes out as 12 bytes: 4 for the length, 4
  // for the type and 4 for the CRC.
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  Bytes out;
  put32be(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), body.begin(), body.end());
  put32be(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  return out;
}
Bytes makePng(uint32_t w, uint32_t h, int depth, int colourType, const Bytes& raw,
              const std::vector<Bytes>& extraChunks = {}, bool interlaced = false) {
  Bytes ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  // The last five IHDR bytes are bit depth, colour type, compression method 0, filter method 0 and
  // the interlace flag. Together with width and height this makes the 13-byte IHDR body.
  ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, uint8_t(interlaced)});
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void, and this one returns the file. zlib's compress() makes the zlib stream that IDAT
  // holds.
  EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  packed.resize(packedSize);
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out = cat({out, pngChunk("IHDR", ihdr)});
  // Extra chunks go between IHDR and IDAT, where PLTE and tRNS have to appear for the decoder to
  // apply them to the pixels.
  for (const Bytes& c : extraChunks) out = cat({out, c});
  return cat({out, pngChunk("IDAT", packed), pngChunk("IEND", {})});
}

Bytes tgaHeader(uint8_t type, uint32_t w, uint32_t h, uint8_t bits, uint8_t descriptor,
                uint8_t idLength = 0, uint8_t mapType = 0, uint32_t mapLength = 0,
                uint8_t mapBits = 0) {
  // These are the id length, map type and image type, then the two bytes of the map's first index,
  // left at 0. ColourMappedImages overwrites byte 3 to start the map higher.
  Bytes b = {idLength, mapType, type, 0, 0};
  put16le(b, mapLength);
  b.push_back(mapBits);
  put32le(b, 0);  // x and y origin
  put16le(b, w);
  put16le(b, h);
  b.push_back(bits);
  // Descriptor bit 0x20 puts the origin at the top, bit 0x10 at the right, and the low four bits
  // count alpha bits. So 0x28 means top-left with 8 alpha bits, and 0x00 means bottom-left with
  // none.
  b.push_back(descriptor);
  return b;
}

// `extra` follows the 40 standard header bytes: inside the header when headerSize leaves room
// (the masks of a v4 header), after it otherwise (the masks of BI_BITFIELDS with 40 bytes).
Bytes bmpFile(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const Bytes& pixels,
              const Bytes& extra = {}, uint32_t headerSize = 40) {
  // The 40-byte info header in order holds: header size, width, height, planes, bits, compression,
  // image size, two resolutions, colours used and colours important. Colours used sits at file
  // byte 14 + 32 = 46, which PaletteAndRunLengthImages patches.
  Bytes info;
  put32le(info, headerSize);
  put32le(info, static_cast<uint32_t>(w));
  put32le(info, static_cast<uint32_t>(h));
  put16le(info, 1);
  put16le(info, bits);
  put32le(info, compression);
  put32le(info, static_cast<uint32_t>(pixels.size()));
  put32le(info, 2835);
  put32le(info, 2835);
  put32le(info, 0);
  put32le(info, 0);
  info.insert(info.end(), extra.begin(), extra.end());
  // A headerSize above 40 is padded with zeros, so a 108-byte v4 header keeps its masks inside. A
  // headerSize of 12 still writes the full 40 bytes, and the file is only a test of the declared
  // size.
  info.resize(std::max<size_t>(info.size(), headerSize), 0);
  Bytes file = {'B', 'M'};
  put32le(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
  put32le(file, 0);
  // The pixel offset points just past the header and any palette or masks in `extra`, so the
  // pixels follow directly.
  put32le(file, static_cast<uint32_t>(14 + info.size()));
  return cat({file, info, pixels});
}

// libjpeg's own compressor makes the JPEG inputs; 4:4:4 sampling keeps colours close.
Bytes makeJpeg(int w, int h, int components, J_COLOR_SPACE space, const Bytes& samples,
               bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest has libjpeg allocate the output buffer and grow it as needed. The bytes are
  // copied out and the buffer released with free() before the compressor is destroyed.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // jpeg_set_defaults subsamples the chroma of YCbCr images. Setting every component's factors to
  // 1 after it keeps full colour resolution, which the tight colour tolerances in the JPEG test
  // depend on.
  for (int i = 0; i < c.num_components; ++i)
    c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // Samples are packed rows of w * components bytes, so each scanline starts at next_scanline
    // times that row size.
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) +
                   size_t(c.next_scanline) * size_t(w) * size_t(components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes result(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&c);
  return result;
}
Bytes grayJpeg(int w, int h, uint8_t value) {
  // A single-channel image where every sample holds the same value. It is cheap to make at any
  // size, which the side-limit tests use.
  return makeJpeg(w, h, 1, JCS_GRAYSCALE, Bytes(size_t(w) * size_t(h), value));
}


// ---- round trips ------------------------------------------------------------------------

struct Codec {
  // keepsAlpha tells the round trip whether to expect the image back unchanged or with every alpha
  // forced to 255.
  const char* name;
  std::function<Bytes(const Image&)> encode;
  bool keepsAlpha;
};
const Codec kCodecs[] = {
    {"png rgba", [](const Image& i) { return encodePng(i, true); }, true},
    {"png rgb", [](const Image& i) { return encodePng(i, false); }, false},
    {"bmp", [](const Image& i) { return encodeBmp(i); }, false},
    {"tga rgba", [](const Image& i) { return encodeTga(i, true); }, true},
    {"tga rgb", [](const Image& i) { return encodeTga(i, false); }, false},
};

TEST(ImageCodecs, EncodeThenDecodeGivesTheImageBack) {
  // These cases cover a single pixel, an odd width (where BMP rows need padding), all alpha 0 and
  // a wider image. Each one runs through every codec in kCodecs.
  const struct {
    const char* name;
    Image image;
  } images[] = {
      {"1x1", pattern(1, 1, [](int, int) { return 255; })},
      {"odd width, mixed alpha", pattern(3, 2, [](int x, int y) { return x * 90 + y * 7; })},
      {"fully transparent", pattern(5, 3, [](int, int) { return 0; })},
      {"wide", pattern(7, 4, [](int x, int) { return 255 - x; })},
  };
  for (const auto& [name, image] : images) {
    for (const Codec& codec : kCodecs) {
      SCOPED_TRACE(std::string(name) + " / " + codec.name);
      const Bytes bytes = codec.encode(image);
      // decodeImage also proves each format is recognised (TGA by falling through).
      const std::optional<Image> back = decodeImage(bytes);
      ASSERT_TRUE(back);
      // Codecs that drop alpha are compared against opaque(image), so they must keep the colour
      // even where alpha was 0.
      EXPECT_EQ(*back, codec.keepsAlpha ? image : opaque(image));
    }
  }
}

TEST(ImageCodecs, EncodersRefuseWhatTheFormatCannotHold) {
  // An empty image has no size to encode, so each encoder gives an empty result instead of a file.
  EXPECT_TRUE(encodePng(Image(), true).empty());
  EXPECT_TRUE(encodeBmp(Image()).empty());
  // Image(65536, 0) holds no pixels, so this is cheap, but the side does not fit 16 bits.
  EXPECT_TRUE(encodeTga(Image(65536, 0), false).empty());
  EXPECT_TRUE(encodeTga(Image(0, 65536), true).empty());
  // 65535 is the largest side the 16-bit TGA fields hold, so it is accepted, while 65536 just
  // above is refused.
  EXPECT_FALSE(encodeTga(Image(65535, 0), true).empty());
  Image broken(2, 2);
  // With sides of 2 by 2 the image claims 4 pixels but holds only 3, so every encoder has to check
  // the count before reading pixels.
  broken.pixels.resize(3);  // fewer pixels than the sides say
  EXPECT_TRUE(encodePng(broken, true).empty());
  EXPECT_TRUE(encodeBmp(broken).empty());
  EXPECT_TRUE(encodeTga(broken, true).empty());
}

// ---- TGA --------------------------------------------------------------------------------

const Bytes kTgaFooter = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                          'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};

TEST(Tga, EncodeLaysOutHeaderPixelsAndFooterExactly) {
  const Image img = makeImage(2, 1, {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8)});
  // Reading the header: type 2 (uncompressed true colour), width 2 and height 1 little-endian, 24
  // bits, descriptor 0x20 (top-left). Pixels follow as BGR, then the 26-byte footer: two 4-byte
  // zero offsets and an 18-byte signature.
  const Bytes rgb = cat(
      {{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20}, {3, 2, 1, 7, 6, 5}, kTgaFooter});
  // The alpha version writes 32 bits with descriptor 0x28, declaring 8 alpha bits. Each pixel is
  // stored as BGRA.
  const Bytes rgbaBytes = cat({{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28},
                               {3, 2, 1, 4, 7, 6, 5, 8},
                               kTgaFooter});
  EXPECT_EQ(encodeTga(img, false), rgb);
  EXPECT_EQ(encodeTga(img, true), rgbaBytes);

  // Rows go from the top down.
  const Image tall = makeImage(1, 2, {rgba(10, 20, 30), rgba(40, 50, 60)});
  const Bytes tallBytes = encodeTga(tall, false);
  // This is 6 pixel bytes plus the 18-byte header and the 26-byte footer. Bytes 18 to 23 are then
  // the two pixels, with the top one written first.
  ASSERT_EQ(tallBytes.size(), 2 * 3 + 44u);
  EXPECT_EQ(Bytes(tallBytes.begin() + 18, tallBytes.begin() + 24), Bytes({30, 20, 10, 60, 50, 40}));
}

TEST(Tga, WriteTgaWritesTheEncodedBlockAndReportsFailure) {
  const TempFolder dir("quillmap_image");
  const Image img = pattern(3, 2, [](int x, int) { return x * 100; });
  ASSERT_TRUE(writeTga(img, dir.path("a.tga"), true));
  Bytes written;
  ASSERT_TRUE(readFileBytes(dir.path("a.tga"), written));
  EXPECT_EQ(written, encodeTga(img, true));

  // Each failure case must report false: a folder that does not exist, a side that does not fit 16
  // bits, and a device that refuses writes.
  EXPECT_FALSE(writeTga(img, dir.path("missing/dir/a.tga"), true));
  EXPECT_FALSE(writeTga(Image(65536, 0), dir.path("wide.tga"), false));
  // The oversized image is refused before any file is opened, so no empty file is left behind.
  EXPECT_FALSE(fs::exists(dir.path("wide.tga")));
  // /dev/full accepts the open but fails every write with "no space". The check only runs where
  // that device exists.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(writeTga(img, "/dev/full", false));  // disk full
  }
}

TEST(Tga, HandMadeFilesDecodeToTheExpectedPixels) {
  // All three colours are opaque, so the cases that mask alpha off below show exactly which alpha
  // the decoder chose.
  const uint32_t A = rgba(10, 20, 30), B = rgba(40, 50, 60), C = rgba(70, 80, 90);
  const struct {
    const char* name;
    Bytes file;
    Image expected;
  } cases[] = {
      // Bottom-left origin: the first stored row is the bottom one. The run of 3 crosses
      // from the bottom row into the top row.
      {"rle 24-bit bottom-left",
       cat({tgaHeader(10, 2, 2, 24, 0x00), {0x82, 30, 20, 10, 0x00, 60, 50, 40}}),
       makeImage(2, 2, {A, B, A, A})},
      {"raw 32-bit top-left with id field",
       cat({tgaHeader(2, 2, 2, 32, 0x28, 3),
            {'i', 'd', '!'},
            {30, 20, 10, 255, 60, 50, 40, 128, 90, 80, 70, 0, 30, 20, 10, 1}}),
       makeImage(2, 2, {A, B & 0x80FFFFFFu, C & 0x00FFFFFF, A & 0x01FFFFFF})},
      {"colour map present is skipped",
       cat({tgaHeader(2, 1, 1, 24, 0x20, 0, 1, 2, 24), {1, 2, 3, 4, 5, 6}, {60, 50, 40}}),
       makeImage(1, 1, {B})},
      {"15-bit colour map entries take 2 bytes",
       cat({tgaHeader(2, 1, 1, 24, 0x20, 0, 1, 3, 15), {1, 2, 3, 4, 5, 6}, {60, 50, 40}}),
       makeImage(1, 1, {B})},
      {"top-right origin mirrors the columns",
       cat({tgaHeader(2, 2, 1, 24, 0x30), {30, 20, 10, 60, 50, 40}}), makeImage(2, 1, {B, A})},
      {"rle raw packet then run",
       cat({tgaHeader(10, 3, 1, 24, 0x20), {0x01, 30, 20, 10, 60, 50, 40, 0x80, 90, 80, 70}}),
       makeImage(3, 1, {A, B, C})},
      {"8-bit grey raw", cat({tgaHeader(3, 2, 1, 8, 0x20), {0, 200}}),
       makeImage(2, 1, {rgba(0, 0, 0), rgba(200, 200, 200)})},
      {"8-bit grey rle bottom-left", cat({tgaHeader(11, 1, 3, 8, 0x00), {0x81, 7, 0x00, 9}}),
       makeImage(1, 3, {rgba(9, 9, 9), rgba(7, 7, 7), rgba(7, 7, 7)})},
      // 32-bit with no alpha bits declared and every fourth byte 0: meant opaque.
      {"32-bit, no alpha bits, all zero",
       cat({tgaHeader(2, 2, 1, 32, 0x20), {30, 20, 10, 0, 60, 50, 40, 0}}),
       makeImage(2, 1, {A, B})},
      {"32-bit, no alpha bits, some alpha",
       cat({tgaHeader(2, 2, 1, 32, 0x20), {30, 20, 10, 0, 60, 50, 40, 9}}),
       makeImage(2, 1, {A & 0x00FFFFFF, (B & 0x00FFFFFF) | 9u << 24})},
  };
  // Run-length packets work like this: with the high bit set, the low seven bits plus one give a
  // repeat count for the next single pixel. Without it, they count the raw pixels that follow. So
  // 0x82 repeats one pixel 3 times and 0x00 is one raw pixel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> img = decodeTga(c.file);
    ASSERT_TRUE(img);
    EXPECT_EQ(*img, c.expected);
  }
}

// Colour-mapped TGA: indices of 8 or 16 bits into a map that may start above 0, with 15/16-,
// 24- or 32-bit entries; an index outside the map gives its first entry.
TEST(Tga, ColourMappedImages) {
  // The entries are stored as BGR(A), so the 24-bit map {0,0,255, 0,255,0, 255,0,0} holds R, G and
  // B. Index 9 in the 16-bit case lies past the two entries at 2 and 3, so it gives R. The RLE
  // case repeats index 1 (blue, alpha 64) three times, then one raw index 0.
  const uint32_t R = rgba(255, 0, 0), G = rgba(0, 255, 0), B = rgba(0, 0, 255);
  Bytes firstTwo = tgaHeader(1, 3, 1, 16, 0x20, 0, 1, 2, 16);
  // Byte 3 is the low byte of the map's first index, so index 3 picks the second entry (green) and
  // index 2 the first (red).
  firstTwo[3] = 2;  // the map starts at index 2
  Bytes map16;
  put16le(map16, 0x7C00);  // red in 5-5-5
  put16le(map16, 0x03E0);  // green
  Bytes indices16;
  for (uint32_t i : {3u, 2u, 9u}) put16le(indices16, i);
  const struct {
    const char* name;
    Bytes file;
    Image expected;
  } cases[] = {
      {"8-bit indices, 24-bit map, bottom-left",
       cat({tgaHeader(1, 2, 2, 8, 0x00, 0, 1, 3, 24), {0, 0, 255, 0, 255, 0, 255, 0, 0}, {0, 1, 2, 0}}),
       makeImage(2, 2, {B, R, R, G})},
      {"16-bit indices from index 2, 16-bit map", cat({firstTwo, map16, indices16}),
       makeImage(3, 1, {G, R, R})},
      {"rle, 32-bit map with alpha",
       cat({tgaHeader(9, 4, 1, 8, 0x28, 0, 1, 2, 32), {0, 0, 255, 255, 255, 0, 0, 64},
            {0x82, 1, 0x00, 0}}),
       makeImage(4, 1, {rgba(0, 0, 255, 64), rgba(0, 0, 255, 64), rgba(0, 0, 255, 64),
                        rgba(255, 0, 0)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<Image> img = decodeTga(c.file, kMaxImageSide, &why);
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(*img, c.expected);
  }
}

// Palette files as ImageMagick writes them (convert -type Palette, BMP3 with and without
// -compress RLE, TGA plain and RLE), each decoded as ImageMagick decodes it (the .png beside
// it, written by convert file PNG32:file.png; for TGA with -auto-orient, as ImageMagick keeps
// the origin corner as a note instead of placing the rows by it).
TEST(ImageCodecs, PaletteFilesDecodeAsImageMagickDecodesThem) {
  // QM_TEST_DATA is a build-time path to the test files. Each file is compared against its .png
  // counterpart loaded by the same loadImage.
  const std::string folder = std::string(QM_TEST_DATA) + "/palette/";
  for (const char* name : {"pal1.bmp", "pal4.bmp", "pal8.bmp", "rle8.bmp", "rle8_runs.bmp",
                           "pal.tga", "palrle.tga", "palrle4.tga"}) {
    SCOPED_TRACE(name);
    std::string why;
    // The reason string is printed only if the load fails, so a failure shows why instead of just
    // false.
    const std::optional<Image> ours = loadImage(folder + name, &why);
    const std::optional<Image> theirs = loadImage(folder + name + ".png");
    ASSERT_TRUE(ours) << why;
    ASSERT_TRUE(theirs);
    EXPECT_EQ(*ours, *theirs);
  }
}

// ---- BMP --------------------------------------------------------------------------------

TEST(Bmp, RowOrderPaddingAndAlphaRules) {
  // The 0xEE padding bytes must be skipped, never read as pixels. In the bottom-up case the first
  // stored row (A, B) becomes the bottom row, which gives {C, D, A, B} from the top.
  const uint32_t A = rgba(10, 20, 30), B = rgba(40, 50, 60), C = rgba(70, 80, 90),
                 D = rgba(100, 110, 120);
  // Two 24-bit rows of 2 pixels, each padded from 6 to 8 bytes.
  const Bytes rows24 = {30, 20, 10, 60, 50, 40, 0xEE, 0xEE, 90, 80, 70, 120, 110, 100, 0xEE, 0xEE};
  const Bytes rows32 = {30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0, 120, 110, 100, 0};
  Bytes rows32Alpha = rows32;
  // Byte 7 is the alpha of the second pixel. One nonzero alpha is enough to make the decoder use
  // every stored alpha, so the other three pixels become fully transparent.
  rows32Alpha[7] = 128;
  Bytes standardMasks;
  for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) put32le(standardMasks, m);
  // With a 40-byte header, BI_BITFIELDS (compression 3) puts the three masks after the header. A
  // 108-byte v4 header holds four masks inside, and a zero alpha mask here means the fourth byte
  // is ignored.
  Bytes v4Masks = standardMasks;  // a 108-byte header holds the masks itself, alpha included
  put32le(v4Masks, 0);

  const struct {
    const char* name;
    Bytes file;
    Image expected;
  } cases[] = {
      {"bottom-up", bmpFile(2, 2, 24, 0, rows24), makeImage(2, 2, {C, D, A, B})},
      {"top-down", bmpFile(2, -2, 24, 0, rows24), makeImage(2, 2, {A, B, C, D})},
      {"last row padding missing", bmpFile(2, -2, 24, 0, cut(rows24, 14)),
       makeImage(2, 2, {A, B, C, D})},
      {"32-bit alpha all zero is opaque", bmpFile(2, -2, 32, 0, rows32),
       makeImage(2, 2, {A, B, C, D})},
      {"32-bit alpha used when present", bmpFile(2, -2, 32, 0, rows32Alpha),
       makeImage(2, 2,
                 {A & 0x00FFFFFF, (B & 0x00FFFFFF) | 128u << 24, C & 0x00FFFFFF, D & 0x00FFFFFF})},
      {"32-bit bitfields", bmpFile(2, -2, 32, 3, rows32Alpha, standardMasks),
       makeImage(2, 2,
                 {A & 0x00FFFFFF, (B & 0x00FFFFFF) | 128u << 24, C & 0x00FFFFFF, D & 0x00FFFFFF})},
      {"v4 header with zero alpha mask ignores alpha",
       bmpFile(2, -2, 32, 3, rows32Alpha, v4Masks, 108), makeImage(2, 2, {A, B, C, D})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> img = decodeBmp(c.file);
    ASSERT_TRUE(img);
    EXPECT_EQ(*img, c.expected);
  }
}

// Palette images, indices packed from the high bits, rows padded to 4 bytes; run-length codes
// with runs, row ends, moves and literal runs padded to 2 bytes. An index past the palette
// gives its first colour, and so does every pixel the runs skip.
TEST(Bmp, PaletteAndRunLengthImages) {
  // kwrgb holds five BGRx entries: K, W, R, G and B at indices 0 to 4. In the 4-bit bottom-up case
  // the stored first row is 0x23 0x40, which gives indices 2, 3, 4 (R, G, B) for the bottom row.
  // The next row is 0x01 0x90: indices 0 and 1, then 9, which lies past the palette and gives K.
  const uint32_t K = rgba(0, 0, 0), W = rgba(255, 255, 255), R = rgba(200, 10, 20),
                 G = rgba(30, 180, 40), B = rgba(50, 60, 170);
  const Bytes blackWhite = {0, 0, 0, 0, 255, 255, 255, 0};
  const Bytes kwrgb = {0, 0, 0, 0, 255, 255, 255, 0, 20, 10, 200, 0, 40, 180, 30, 0, 170, 60, 50, 0};
  // The row 0x12 0x40 is padded with two zero bytes to reach the 4-byte row size.
  Bytes explicitCount = bmpFile(3, 1, 4, 0, {0x12, 0x40, 0, 0}, kwrgb);
  // With colours used set to 3, index 4 lies past the palette. So 0x12 0x40 decodes to W, R, then
  // K.
  explicitCount[46] = 3;  // colours used: 3 of the 5 entries that follow the header
  const struct {
    const char* name;
    Bytes file;
    Image expected;
  } cases[] = {
      {"1-bit, 10 wide", bmpFile(10, 1, 1, 0, {0b10110000, 0b01000000, 0, 0}, blackWhite),
       makeImage(10, 1, {W, K, W, W, K, K, K, K, K, W})},
      {"4-bit bottom-up, index past the palette",
       bmpFile(3, 2, 4, 0, {0x23, 0x40, 0, 0, 0x01, 0x90, 0, 0}, kwrgb),
       makeImage(3, 2, {K, W, K, R, G, B})},
      {"4-bit, fewer colours used", explicitCount, makeImage(3, 1, {W, R, K})},
      {"8-bit top-down", bmpFile(2, -2, 8, 0, {4, 3, 0, 0, 2, 1, 0, 0}, kwrgb),
       makeImage(2, 2, {B, G, R, W})},
      // Bottom row: a run of 4; middle row skipped by a move; top row: 3 literal indices at x 1.
      {"rle8 run, row end, move, literal run",
       bmpFile(4, 3, 8, 1, {4, 1, 0, 0, 0, 2, 1, 1, 0, 3, 2, 1, 2, 0, 0, 1}, kwrgb),
       makeImage(4, 3, {K, R, W, R, K, K, K, K, W, W, W, W})},
      {"rle4 run of alternating indices, literal run of 3",
       bmpFile(8, 1, 4, 2, {5, 0x12, 0, 3, 0x23, 0x40, 0, 1}, kwrgb),
       makeImage(8, 1, {W, R, W, R, W, R, G, B})},
      {"rle8 without its end marker, every row ended", bmpFile(1, 1, 8, 1, {1, 3, 0, 0}, kwrgb),
       makeImage(1, 1, {G})},
      {"rle8 runs past the row end are cut there",
       bmpFile(2, 2, 8, 1, {3, 2, 0, 0, 0, 3, 4, 3, 1, 0, 0, 1}, kwrgb),
       makeImage(2, 2, {B, G, R, R})},
  };
  // Tracing the rle8 case: {4,1} is a run of four W in the bottom row and {0,0} ends the row.
  // {0,2,1,1} moves one right and one up, skipping the middle row. {0,3,2,1,2,0} is three literal
  // indices plus a pad byte, and {0,1} ends the image. In the cut-run case {3,2} fills only the 2
  // pixels of its row, and the literal run's third index is dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<Image> img = decodeBmp(c.file, kMaxImageSide, &why);
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(*img, c.expected);
  }
}

TEST(Bmp, EncodeWritesExactHeadersAndPaddedBottomUpRows) {
  // File size 62 is the 14-byte file header plus the 40-byte info header plus 8 pixel bytes. The
  // pixel bytes are two rows of 3 bytes, each padded to 4. 2835 is 0x0B13, stored low byte first.
  const Image img = makeImage(1, 2, {rgba(1, 2, 3), rgba(4, 5, 6)});
  // Every field spelt out byte by byte, so a field of the wrong size or byte order shows.
  const Bytes headers = {
      'B', 'M',                // signature
      62, 0, 0, 0,             // file size
      0, 0, 0, 0,              // reserved
      54, 0, 0, 0,             // offset of the pixels
      40, 0, 0, 0,             // info header size
      1, 0, 0, 0,              // width
      2, 0, 0, 0,              // height, positive: bottom-up
      1, 0,                    // planes
      24, 0,                   // bits per pixel
      0, 0, 0, 0,              // uncompressed
      8, 0, 0, 0,              // pixel bytes
      0x13, 0x0B, 0, 0,        // 2835 pixels per metre across
      0x13, 0x0B, 0, 0,        // and down
      0, 0, 0, 0, 0, 0, 0, 0,  // no palette
  };
  const Bytes rows = {6, 5, 4, 0, 3, 2, 1, 0};  // BGR, padded to 4 bytes, bottom row first
  EXPECT_EQ(encodeBmp(img), cat({headers, rows}));
}

// ---- PNG --------------------------------------------------------------------------------

TEST(Png, EveryColourTypeAndDepthBecomes8BitRgba) {
  // Sub-byte grey is scaled to 8 bits, so 2-bit values 0 to 3 become multiples of 85. 16-bit
  // samples keep their high byte. A tRNS key makes only exactly matching pixels transparent.
  // Palette entries past the tRNS list stay opaque, as index 2 shows.
  const uint32_t white = rgba(255, 255, 255), black = rgba(0, 0, 0);
  // Three RGB entries, so index 0 is red, index 1 green and index 2 blue.
  Bytes plte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const struct {
    const char* name;
    Bytes file;
    Image expected;
  } cases[] = {
      {"grey 1-bit", makePng(3, 1, 1, 0, {0, 0b10100000}), makeImage(3, 1, {white, black, white})},
      {"grey 2-bit", makePng(4, 1, 2, 0, {0, 0b00011011}),
       makeImage(4, 1, {black, rgba(85, 85, 85), rgba(170, 170, 170), white})},
      {"grey 16-bit", makePng(2, 1, 16, 0, {0, 0x12, 0x12, 0xFF, 0xFF}),
       makeImage(2, 1, {rgba(0x12, 0x12, 0x12), white})},
      {"grey with tRNS key", makePng(2, 1, 8, 0, {0, 0x50, 0x51}, {pngChunk("tRNS", {0, 0x50})}),
       makeImage(2, 1, {rgba(0x50, 0x50, 0x50, 0), rgba(0x51, 0x51, 0x51)})},
      {"grey + alpha", makePng(1, 1, 8, 4, {0, 77, 99}), makeImage(1, 1, {rgba(77, 77, 77, 99)})},
      {"palette with partial tRNS",
       makePng(3, 1, 8, 3, {0, 0, 1, 2}, {pngChunk("PLTE", plte), pngChunk("tRNS", {0, 0x80})}),
       makeImage(3, 1, {rgba(255, 0, 0, 0), rgba(0, 255, 0, 0x80), rgba(0, 0, 255)})},
      {"palette 4-bit", makePng(2, 1, 4, 3, {0, 0x21}, {pngChunk("PLTE", plte)}),
       makeImage(2, 1, {rgba(0, 0, 255), rgba(0, 255, 0)})},
      {"rgb 16-bit", makePng(1, 1, 16, 2, {0, 0xFF, 0xFF, 0x12, 0x12, 0, 0}),
       makeImage(1, 1, {rgba(255, 0x12, 0)})},
      {"rgba 16-bit", makePng(1, 1, 16, 6, {0, 1, 1, 2, 2, 3, 3, 0x80, 0x80}),
       makeImage(1, 1, {rgba(1, 2, 3, 0x80)})},
      {"rgb with tRNS key",
       makePng(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}, {pngChunk("tRNS", {0, 4, 0, 5, 0, 6})}),
       makeImage(2, 1, {rgba(1, 2, 3), rgba(4, 5, 6, 0)})},
      {"filtered rows (sub, up)", makePng(2, 2, 8, 0, {1, 10, 5, 2, 1, 1}),
       makeImage(2, 2, {rgba(10, 10, 10), rgba(15, 15, 15), rgba(11, 11, 11), rgba(16, 16, 16)})},
      // Adam7 on 2x2: pass 1 holds (0,0), pass 6 holds (1,0), pass 7 the bottom row.
      {"interlaced", makePng(2, 2, 8, 0, {0, 1, 0, 2, 0, 3, 4}, {}, true),
       makeImage(2, 2, {rgba(1, 1, 1), rgba(2, 2, 2), rgba(3, 3, 3), rgba(4, 4, 4)})},
  };
  // In the filtered case, row 0 uses filter 1 (sub): 10, then 10 + 5 = 15. Row 1 uses filter 2
  // (up): 10 + 1 = 11 and 15 + 1 = 16.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> img = decodePng(c.file);
    ASSERT_TRUE(img);
    EXPECT_EQ(*img, c.expected);
  }
}

// ---- JPEG -------------------------------------------------------------------------------

TEST(Jpeg, DecodesColourAndGreyOpaque) {
  // 16x8: left half one colour, right half another.
  const int w = 16, h = 8;
  // The colour edge at x = 8 falls on an 8x8 block boundary, so each block is one flat colour. A
  // tolerance of 6 then covers only the colour conversion and quantisation.
  const uint8_t left[3] = {200, 30, 40}, right[3] = {20, 90, 220};
  Bytes rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = x < 8 ? left : right;
      rgb.insert(rgb.end(), c, c + 3);
    }
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::optional<Image> img = decodeImage(makeJpeg(w, h, 3, JCS_RGB, rgb, progressive));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, w);
    ASSERT_EQ(img->height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = img->at(x, y);
        const uint8_t* want = x < 8 ? left : right;
        EXPECT_EQ(alphaOf(c), 255u);
        EXPECT_NEAR(int(redOf(c)), want[0], 6) << x << "," << y;
        EXPECT_NEAR(int(greenOf(c)), want[1], 6) << x << "," << y;
        EXPECT_NEAR(int(blueOf(c)), want[2], 6) << x << "," << y;
      }
  }
  // 9 by 5 is not a multiple of the block size, so the decoder must crop the padded blocks to the
  // stated sides.
  const std::optional<Image> grey = decodeJpeg(grayJpeg(9, 5, 100));
  ASSERT_TRUE(grey);
  ASSERT_EQ(grey->width, 9);
  ASSERT_EQ(grey->height, 5);
  for (uint32_t c : grey->pixels) {
    EXPECT_EQ(redOf(c), greenOf(c));
    EXPECT_EQ(redOf(c), blueOf(c));
    // Grey comes out the same in all three channels and is fully opaque. The tolerance of 2 allows
    // for rounding in the DCT.
    EXPECT_NEAR(int(redOf(c)), 100, 2);
    EXPECT_EQ(alphaOf(c), 255u);
  }
}

// ---- refusals ---------------------------------------------------------------------------

// Each decoder accepts a side of kMaxImageSide and refuses one more, in either direction.
TEST(ImageCodecs, SidesAboveTheLimitAreRefused) {
  // Image(w, h) of n by 1 holds only n pixels, so building files of a limit-sized side stays
  // cheap. JPEG is made by grayJpeg, because there is no JPEG encoder here.
  const int n = kMaxImageSide;
  const struct {
    const char* name;
    std::function<Bytes(int, int)> make;
  } formats[] = {
      {"png", [](int w, int h) { return encodePng(Image(w, h), false); }},
      {"bmp", [](int w, int h) { return encodeBmp(Image(w, h)); }},
      {"tga", [](int w, int h) { return encodeTga(Image(w, h), false); }},
      {"jpeg", [](int w, int h) { return grayJpeg(w, h, 0); }},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(decodeImage(f.make(n, 1)));
    EXPECT_TRUE(decodeImage(f.make(1, n)));
    EXPECT_FALSE(decodeImage(f.make(n + 1, 1)));
    EXPECT_FALSE(decodeImage(f.make(1, n + 1)));
  }
}

TEST(ImageCodecs, TruncatedFilesAreRefused) {
  // At 4 pixels wide, a 24-bit BMP row is 12 bytes and needs no padding. That way any cut lands in
  // real pixel data.
  const Image img = pattern(4, 3, [](int x, int) { return 60 * x; });  // 4 wide: no BMP padding
  const Bytes png = encodePng(img, true), bmp = encodeBmp(img), tga = encodeTga(img, true);
  Bytes jpegRgb(4 * 3 * 3, 128);
  const Bytes jpeg = makeJpeg(4, 3, 3, JCS_RGB, jpegRgb);
  // Each packet covers 2 of the 4 pixels: 0x81 repeats colour 1,2,3 twice, and 0x01 gives two raw
  // pixels.
  const Bytes tgaRle =
      cat({tgaHeader(10, 4, 1, 24, 0x20), {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}});
  const struct {
    const char* name;
    const Bytes& file;
    size_t end;  // cut anywhere below this; the TGA footer is optional, so it is left out
  } formats[] = {
      {"png", png, png.size()},     {"bmp", bmp, bmp.size()},           {"jpeg", jpeg, jpeg.size()},
      {"tga", tga, 18 + 4 * 3 * 4}, {"tga rle", tgaRle, tgaRle.size()},
  };
  for (const auto& f : formats) {
    // The whole file must decode first, so that every later refusal comes from the cut alone.
    ASSERT_TRUE(decodeImage(f.file)) << f.name;
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(8), size_t(17), size_t(18), size_t(30),
                     f.end / 2, f.end - 2, f.end - 1}) {
      // Fixed cut points above a short file's end are skipped, because they would not be prefixes.
      if (n >= f.end) continue;
      EXPECT_FALSE(decodeImage(cut(f.file, n))) << f.name << " cut at " << n;
    }
  }
}

TEST(ImageCodecs, MalformedFilesAreRefused) {
  Bytes badCrc = makePng(1, 1, 8, 0, {0, 7});
  // Past the 8-byte signature and the 8 bytes of IHDR length and type come the 13 data bytes. So
  // offset 29 is the first CRC byte, and flipping its low bit breaks the check.
  badCrc[8 + 8 + 13] ^= 1;  // first byte of the IHDR CRC
  const Bytes pixel24 = {1, 2, 3, 0};
  Bytes cmyk(4 * 4 * 4, 50);

  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"png bad IHDR crc", badCrc},
      {"png zero width", makePng(0, 1, 8, 0, {0})},
      {"png too little image data", makePng(2, 2, 8, 0, {0, 1, 2})},
      {"png bad bit depth", makePng(1, 1, 3, 0, {0, 0})},
      {"png palette index without PLTE", makePng(1, 1, 8, 3, {0, 0})},
      {"jpeg cmyk", makeJpeg(4, 4, 4, JCS_CMYK, cmyk)},
      {"jpeg signature only", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"tga huge sides, no data", tgaHeader(2, 65535, 65535, 24, 0x20)},
      {"tga zero width", cat({tgaHeader(2, 0, 1, 24, 0x20), {1, 2, 3}})},
      {"tga 16-bit", cat({tgaHeader(2, 1, 1, 16, 0x20), {1, 2}})},
      {"tga colour map past the end",
       cat({tgaHeader(2, 1, 1, 24, 0x20, 0, 1, 100, 24), {1, 2, 3}})},
      {"tga id field past the end", cat({tgaHeader(2, 1, 1, 24, 0x20, 200), {1, 2, 3}})},
      {"tga rle run past the image", cat({tgaHeader(10, 2, 1, 24, 0x20), {0x82, 1, 2, 3}})},
      {"tga rle raw packet past the image",
       cat({tgaHeader(10, 2, 1, 24, 0x20), {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}})},
      {"tga rle run without its colour", cat({tgaHeader(10, 1, 1, 24, 0x20), {0x80, 1, 2}})},
      {"bmp zero width", bmpFile(0, 1, 24, 0, pixel24)},
      {"bmp zero height", bmpFile(1, 0, 24, 0, pixel24)},
      {"bmp negative width", bmpFile(-1, 1, 24, 0, pixel24)},
      {"bmp most negative height", bmpFile(1, INT32_MIN, 24, 0, pixel24)},
      {"bmp huge sides, no data", bmpFile(16384, 16384, 24, 0, pixel24)},
      {"bmp 8-bit without a palette", bmpFile(1, 1, 8, 0, pixel24)},
      {"bmp 24-bit compressed", bmpFile(1, 1, 24, 1, pixel24)},
      {"bmp bitfields, other masks", bmpFile(1, 1, 32, 3, pixel24, Bytes(12, 0xFF))},
      {"bmp core header", bmpFile(1, 1, 24, 0, pixel24, {}, 12)},
      {"bmp header size past the end",
       [&] {
         Bytes b = bmpFile(1, 1, 24, 0, pixel24);
         // Byte 14 is the low byte of the info header size, so the header claims 240 bytes while
         // the file is much shorter.
         b[14] = 0xF0;
         return b;
       }()},
      {"bmp pixel offset past the end",
       [&] {
         Bytes b = bmpFile(1, 1, 24, 0, pixel24);
         // Byte 10 is the low byte of the pixel offset, which now points past the end of the file.
         b[10] = 0xF0;
         return b;
       }()},
      {"plain text",
       [] {
         const std::string text = "just some words, no picture";
         return Bytes(text.begin(), text.end());
       }()},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(decodeImage(c.file, kMaxImageSide, &why)) << c.name;
    // The refusal must also fill `why`, so the user is never shown an empty reason.
    EXPECT_FALSE(why.empty()) << c.name;  // every refusal says why
  }
}

// The reason a refused file gets, as the user reads it after "Could not load <path>: ".
TEST(ImageCodecs, RefusalsSayWhy) {
  // palette2 holds two BGRx entries, black and white.
  const Bytes pixel = {1, 2, 3, 0};
  const Bytes palette2 = {0, 0, 0, 0, 255, 255, 255, 0};
  Bytes cmyk(4 * 4 * 4, 50);
  const Bytes png = encodePng(Image(4, 3, rgba(1, 2, 3)), false);
  const struct {
    const char* name;
    Bytes file;
    std::string why;
  } cases[] = {
      {"empty", {}, "the file is empty"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PNG, JPEG, TGA or BMP image"},
      {"png cut short", cut(png, png.size() - 5), "the file is cut short"},
      {"png too wide", encodePng(Image(kMaxImageSide + 1, 1), false), "larger than 8192 pixels"},
      {"jpeg too tall", grayJpeg(1, kMaxImageSide + 1, 0), "larger than 8192 pixels"},
      {"jpeg cmyk", makeJpeg(4, 4, 4, JCS_CMYK, cmyk), "CMYK JPEG is not supported"},
      {"tga too wide", tgaHeader(2, kMaxImageSide + 1, 1, 24, 0x20), "larger than 8192 pixels"},
      {"tga 16-bit", cat({tgaHeader(2, 1, 1, 16, 0x20), {1, 2}}), "16-bit TGA is not supported"},
      {"tga pixels cut short", cat({tgaHeader(2, 2, 1, 24, 0x20), {1, 2, 3}}),
       "the file is cut short"},
      {"tga 4-bit indices", cat({tgaHeader(1, 1, 1, 4, 0x20, 0, 1, 1, 24), {1, 2, 3, 0}}),
       "TGA with 4-bit colour indices is not supported"},
      {"bmp 16-bit", bmpFile(1, 1, 16, 0, pixel), "16-bit BMP is not supported"},
      {"bmp 4-bit RLE8", bmpFile(1, 1, 4, 1, pixel, palette2),
       "4-bit BMP with compression 1 is not supported"},
      {"bmp OS/2 header", bmpFile(1, 1, 24, 0, pixel, {}, 12), "OS/2 BMP is not supported"},
      {"bmp too tall", bmpFile(1, -(kMaxImageSide + 1), 24, 0, pixel), "larger than 8192 pixels"},
      {"bmp rle run above the image", bmpFile(2, 1, 8, 1, {2, 1, 0, 0, 1, 1}, palette2),
       "the file is damaged"},
      {"bmp rle move above the image", bmpFile(2, 2, 8, 1, {0, 2, 0, 3, 0, 1}, palette2),
       "the file is damaged"},
      {"bmp rle without the last rows", bmpFile(2, 2, 8, 1, {2, 1, 0, 0}, palette2),
       "the file is cut short"},
      {"bmp rle top-down", bmpFile(1, -1, 8, 1, {1, 1, 0, 1}, palette2), "the file is damaged"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(decodeImage(c.file, kMaxImageSide, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  std::string why;
  EXPECT_FALSE(loadImage("/nonexistent/picture.png", &why));
  EXPECT_EQ(why, "the file cannot be read");
}

// ---- scaling ----------------------------------------------------------------------------

TEST(Scale, ConstantImageStaysConstant) {
  const uint32_t c = rgba(12, 34, 56, 78);
  // These cover growing, shrinking, same size and down to a single pixel. Blending equal colours
  // must give the same colour back with no rounding drift, alpha included.
  for (auto [sw, sh, w, h] : std::initializer_list<std::array<int, 4>>{
           {1, 1, 5, 3}, {7, 5, 2, 9}, {3, 3, 3, 3}, {4, 6, 1, 1}}) {
    const Image out = scaleBilinear(Image(sw, sh, c), w, h);
    EXPECT_EQ(out, Image(w, h, c)) << sw << "x" << sh << " -> " << w << "x" << h;
  }
}

TEST(Scale, SamplesAtPixelCentres) {
  // Channels are blended each on their own, not weighted by alpha. In "4x1 down to 2x1" the
  // transparent black pixel pulls the colour down: red (0 + 1) / 2 = 0.5 rounds to 1, and alpha
  // 127.5 rounds to 128. In the 2x1 case the centre at 0.25 gives 0.75 p + 0.25 q: green 150 and
  // alpha 191.25 + 13.75 = 205.
  const uint32_t p = rgba(0, 200, 40, 255), q = rgba(200, 0, 120, 55);
  const struct {
    const char* name;
    Image source;
    int w, h;
    Image expected;
  } cases[] = {
      // Destination centres at source x = -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
      {"2x1 up to 4x1", makeImage(2, 1, {p, q}), 4, 1,
       makeImage(4, 1, {p, rgba(50, 150, 60, 205), rgba(150, 50, 100, 105), q})},
      {"1x2 up to 1x4", makeImage(1, 2, {p, q}), 1, 4,
       makeImage(1, 4, {p, rgba(50, 150, 60, 205), rgba(150, 50, 100, 105), q})},
      // Down by two: each output is the mean of a pair; 0.5 rounds up.
      {"4x1 down to 2x1",
       makeImage(
           4, 1,
           {rgba(0, 0, 0, 0), rgba(1, 100, 3, 255), rgba(10, 200, 7, 255), rgba(20, 250, 8, 255)}),
       2, 1, makeImage(2, 1, {rgba(1, 50, 2, 128), rgba(15, 225, 8, 255)})},
      {"2x2 down to 1x1",
       makeImage(2, 2, {rgba(0, 0, 0, 0), rgba(4, 0, 0, 0), rgba(0, 8, 0, 0), rgba(0, 0, 12, 40)}),
       1, 1, makeImage(1, 1, {rgba(1, 2, 3, 10)})},
  };
  for (const auto& c : cases) EXPECT_EQ(scaleBilinear(c.source, c.w, c.h), c.expected) << c.name;
}

TEST(Scale, SameSizeKeepsPixelsAndBadSizesGiveEmpty) {
  const Image img = pattern(7, 5, [](int x, int y) { return x * 30 + y; });
  // At the same size each destination centre falls on a source centre, so the pixels come back
  // unchanged.
  EXPECT_EQ(scaleBilinear(img, 7, 5), img);
  // A zero or negative side, or an empty source, gives an empty image rather than an error.
  EXPECT_TRUE(scaleBilinear(img, 0, 5).empty());
  EXPECT_TRUE(scaleBilinear(img, 3, -1).empty());
  EXPECT_TRUE(scaleBilinear(Image(), 3, 3).empty());
}

// ---- savePicture and loadImage -----------------------------------------------------------

TEST(SavePicture, PicksTheFormatByExtensionAndDropsAlpha) {
  const TempFolder dir("quillmap_image");
  const Image img = pattern(3, 2, [](int x, int) { return x * 50; });
  // Extensions match in any letter case. Those that are neither TGA nor BMP, including .jpg and no
  // extension at all, get PNG bytes. The signature {0, 0, 2} reads as id length 0, no colour map,
  // type 2.
  const struct {
    const char* name;
    Bytes signature;
  } cases[] = {
      {"a.tga", {0, 0, 2}},
      {"b.TGA", {0, 0, 2}},
      {"c.bmp", {'B', 'M'}},
      {"d.Bmp", {'B', 'M'}},
      {"e.png", {0x89, 'P', 'N'}},
      {"f.jpg", {0x89, 'P', 'N'}},
      {"noextension", {0x89, 'P', 'N'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path(c.name);
    ASSERT_TRUE(savePicture(path, img.pixels, img.width, img.height));
    Bytes bytes;
    ASSERT_TRUE(readFileBytes(path, bytes));
    EXPECT_EQ(cut(bytes, c.signature.size()), c.signature);
    if (c.signature[0] == 0) {
      // Byte 16 is the TGA bits-per-pixel field, so 24 shows the alpha channel was left out.
      EXPECT_EQ(bytes[16], 24);  // TGA without alpha
    }
    const std::optional<Image> back = loadImage(path);
    ASSERT_TRUE(back);
    // Every format written here drops alpha, so each loaded picture should equal the opaque
    // version of the source.
    EXPECT_EQ(*back, opaque(img));
  }
}

TEST(SavePicture, FailsWithoutWritingForBadInput) {
  const TempFolder dir("quillmap_image");
  const std::vector<uint32_t> pixels(6, rgba(1, 2, 3));
  EXPECT_FALSE(savePicture(dir.path("zero.png"), pixels, 0, 3));
  EXPECT_FALSE(savePicture(dir.path("zero.tga"), pixels, 0, 3));
  // savePicture receives the pixel list apart from its sides, so it has to compare the list's
  // length against width times height.
  EXPECT_FALSE(savePicture(dir.path("short.png"), pixels, 4, 2));  // 8 pixels wanted, 6 given
  EXPECT_FALSE(fs::exists(dir.path("zero.png")));
  EXPECT_FALSE(fs::exists(dir.path("zero.tga")));
  EXPECT_FALSE(fs::exists(dir.path("short.png")));
  EXPECT_FALSE(savePicture(dir.path("no/such/dir/a.png"), pixels, 3, 2));
  EXPECT_FALSE(loadImage(dir.path("missing.png")));
}

// The line as a walk from one end to the other, pixel by pixel.
void drawLineByWalking(Image& image, int x0, int y0, int x1, int y1, uint32_t colour) {
  // Distances are kept in int64_t because ends as far as plus or minus 2e9 would overflow int.
  // Tracing (0,0) to (3,1): dx = 3, dy = -1, error starts at 2. The walk visits (0,0), (1,0),
  // (2,1) and (3,1). Only pixels inside the picture are set, but the walk covers the whole line.
  const int64_t dx = std::abs(int64_t{x1} - x0), dy = -std::abs(int64_t{y1} - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t error = dx + dy, x = x0, y = y0;
  for (;;) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.at(int(x), int(y)) = colour;
    if (x == x1 && y == y1) return;
    const int64_t e2 = 2 * error;
    // Both tests can pass on one step, giving a diagonal move. e2 >= dy steps in x and e2 <= dx
    // steps in y.
    if (e2 >= dy) error += dy, x += sx;
    if (e2 <= dx) error += dx, y += sy;
  }
}

// Lines that start or end far off the picture draw exactly the pixels of the whole walk.
TEST(Draw, LinesFromFarOffDrawTheWalksPixels) {
  // The fixed seed makes each failure repeat with the same lines. The ranges cycle between 40, 400
  // and 20000, so ends fall near, beyond and far outside pictures of up to 50 by 50.
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    const int range = round % 3 == 0 ? 40 : round % 3 == 1 ? 400 : 20000;
    std::uniform_int_distribution<int> coordinate(-range, range);
    const int w = 1 + int(random() % 50), h = 1 + int(random() % 50);
    const int x0 = coordinate(random), y0 = coordinate(random);
    int x1 = coordinate(random), y1 = coordinate(random);
    // Some rounds force special lines through the same comparison: every 7th is vertical, every
    // 11th horizontal, and every 13th a 45-degree diagonal.
    if (round % 7 == 0) x1 = x0;
    if (round % 11 == 0) y1 = y0;
    if (round % 13 == 0) x1 = x0 + (y1 - y0);
    Image walked(w, h, 0), drawn(w, h, 0);
    drawLineByWalking(walked, x0, y0, x1, y1, 1);
    drawLine(drawn, x0, y0, x1, y1, 1);
    ASSERT_EQ(drawn, walked) << w << "x" << h << ": " << x0 << "," << y0 << " " << x1 << "," << y1;
  }
  // Ends billions of pixels away: the diagonal through the picture.
  Image far(8, 8, 0);
  drawLine(far, -2000000000, -2000000000, 2000000000, 2000000000, 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(far.at(k, k), 1u) << k;
  // Exactly eight pixels: the diagonal only, with no stray pixel where the far ends were clipped.
  EXPECT_EQ(std::count(far.pixels.begin(), far.pixels.end(), 1u), 8);
}

// The bytes of a PNG file: signature, header, then `chunks` as given.
std::vector<uint8_t> pngStart(uint32_t w, uint32_t h, const std::vector<uint8_t>& chunks = {}) {
  // The 8-byte signature is followed by the IHDR length 13 and its type. The sides go in
  // big-endian, then five bytes: depth 8, colour type 2, and three zero fields.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                            'I',  'H', 'D', 'R'};
  for (uint32_t side : {w, h})
    for (int k = 3; k >= 0; --k) b.push_back(uint8_t(side >> (8 * k)));
  for (uint8_t v : {8, 2, 0, 0, 0}) b.push_back(v);  // RGB, 8 bits
  // The CRC runs over the 17 bytes from the type onward: 4 type bytes plus 13 data bytes.
  const uLong crc = crc32(0, b.data() + 12, 17);
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(crc >> (8 * k)));
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}
std::vector<uint8_t> pngChunk(const char* type, uint32_t length) {
  // Only the length and type are written, with no data or CRC. The limit judges a file by its
  // chunk headers, so a chunk can claim megabytes without the test allocating them.
  std::vector<uint8_t> b;
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(length >> (8 * k)));
  b.insert(b.end(), type, type + 4);
  return b;
}

// An image file read in pieces is given up as soon as its bytes show it cannot be an image the
// reader takes, with the reason; one that can be goes on.
TEST(ImageFileLimit, GivesUpAsSoonAsTheBytesCannotBeTheImage) {
  // ImageFileLimit returns the most bytes the file may still grow to, and fills the shared string
  // when it gives up. Calling it with a prefix gives 0 once the bytes rule the file out.
  struct Case {
    const char* name;
    std::vector<uint8_t> head;
    int maxSide;
    std::string why;  // empty: may still be an image
  };
  // A 64 by 64 RGB image needs 64 * (1 + 192) = 12352 filtered bytes, so 3 MiB of IDAT is far more
  // than it could hold. A 4096 by 4096 image needs about 4096 * 12289 bytes, and 50 MiB is
  // expected to pass within the limit's allowance.
  const Case cases[] = {
      {"header, then zeros", pngStart(8192, 8192, std::vector<uint8_t>(4096, 0)), 8192,
       "the file is damaged"},
      {"sides beyond the limit", pngStart(8192, 8192, pngChunk("IDAT", 1000)), 4096,
       "larger than 4096 pixels"},
      {"more pixel data than 64 x 64 RGB can need", pngStart(64, 64, pngChunk("IDAT", 3 << 20)),
       4096, "it holds more data than an image of its size"},
      {"other chunks beyond 16 MiB", pngStart(64, 64, pngChunk("prVt", 17 << 20)), 4096,
       "it holds more data than an image of its size"},
      {"pixel data a deflated 4096 x 4096 RGB image may have", pngStart(4096, 4096,
       pngChunk("IDAT", 50 << 20)), 4096, ""},
      {"not an image", std::vector<uint8_t>(64, 'x'), 4096, "not a PNG, JPEG, TGA or BMP image"},
  };
  for (const Case& c : cases) {
    auto why = std::make_shared<std::string>();
    ImageFileLimit limit(c.maxSide, why);
    const size_t most = limit(c.head);
    EXPECT_EQ(*why, c.why) << c.name;
    // An empty expected reason means the file may still be valid, so the limit must allow more
    // bytes than it has seen so far.
    if (c.why.empty())
      EXPECT_GT(most, c.head.size()) << c.name;
    else
      EXPECT_EQ(most, 0u) << c.name;
  }
}

// A whole file ends the walk: its end is where it may stop, and the pieces can come in any
// size.
TEST(ImageFileLimit, AWholePngEndsAtItsEnd) {
  const std::vector<uint8_t> png = encodePng(Image(300, 200, rgba(10, 200, 30)), false);
  ImageFileLimit limit(4096);
  size_t most = 0;
  // The prefixes grow by 7 bytes at a time, so chunk boundaries fall at many different points
  // within a piece. Each call must accept a longer view of the same bytes.
  for (size_t n = 1; n <= png.size(); n += 7) most = limit(std::span(png).first(n));
  most = limit(png);
  // Once the file is whole, the limit may not end below its real length. It may give at most 1 MiB
  // of slack beyond it.
  EXPECT_GE(most, png.size());
  EXPECT_LE(most, png.size() + (size_t{1} << 20));
}

}  // namespace

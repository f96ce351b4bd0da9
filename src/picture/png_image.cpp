#include "picture/png_image.h"

// zlib's input pointer (z_stream::next_in) as a pointer to const bytes.
#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "picture/palette.h"

namespace vorlix::picture {

namespace {

// The largest IDAT chunk written; a decoder takes the chunks as one stream.
constexpr std::size_t kIdatBytes = 64 * 1024;

// PNG's numbers are 4 bytes, the most significant first.
void put_u32(unsigned char* at, std::uint32_t v) {
  at[0] = static_cast<unsigned char>((v >> 24U) & 0xFFU);
  at[1] = static_cast<unsigned char>((v >> 16U) & 0xFFU);
  at[2] = static_cast<unsigned char>((v >> 8U) & 0xFFU);
  at[3] = static_cast<unsigned char>(v & 0xFFU);
}
void put_u32(std::string& out, std::uint32_t v) {
  std::array<unsigned char, 4> bytes{};
  put_u32(bytes.data(), v);
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One chunk: its length, its type, its data and the CRC-32 of type and data.
void put_chunk(std::string& out, std::string_view type, const unsigned char* data,
               std::size_t size) {
  put_u32(out, static_cast<std::uint32_t>(size));
  out += type;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), 4);
  if (size > 0) {  // crc32 of no buffer at all is its start value, not the sum so far
    out.append(reinterpret_cast<const char*>(data), size);
    crc = crc32(crc, data, static_cast<uInt>(size));
  }
  put_u32(out, static_cast<std::uint32_t>(crc));
}

// A zlib deflate stream, ended whatever happens.
class Deflater {
 public:
  Deflater() : ok_(deflateInit(&z_, Z_DEFAULT_COMPRESSION) == Z_OK) {}
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  [[nodiscard]] bool ok() const { return ok_; }
  z_stream& get() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// Compresses the rows into IDAT chunks, each written to out when full.
class IdatWriter {
 public:
  explicit IdatWriter(std::string& out) : out_(out), buffer_(kIdatBytes) { rewind(); }
  [[nodiscard]] bool ok() const { return deflater_.ok(); }

  // Feeds bytes (flush Z_NO_FLUSH) or ends the stream (Z_FINISH); false
  // when zlib fails.
  bool deflate_bytes(const unsigned char* bytes, std::size_t size, int flush) {
    z_stream& z = deflater_.get();
    z.next_in = bytes;
    z.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      const bool full = z.avail_out == 0;
      if (full) {
        put_chunk(out_, "IDAT", buffer_.data(), buffer_.size());
        rewind();
      }
      // Without Z_FINISH, zlib keeps what it could not write for the next call.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0) break;
      if (rc == Z_BUF_ERROR && !full) return false;  // no progress with room to spare
    }
    if (flush == Z_FINISH && z.avail_out < buffer_.size())
      put_chunk(out_, "IDAT", buffer_.data(), buffer_.size() - z.avail_out);
    return true;
  }

 private:
  void rewind() {
    deflater_.get().next_out = buffer_.data();
    deflater_.get().avail_out = static_cast<uInt>(buffer_.size());
  }

  std::string& out_;
  Deflater deflater_;
  std::vector<unsigned char> buffer_;
};

}  // namespace

bool encode_png(const Raster& raster, std::string& out, std::string& error) {
  out.clear();
  if (raster.width <= 0 || raster.height <= 0) {
    error = "an image without pixels";
    return false;
  }
  const auto width = static_cast<std::size_t>(raster.width);
  const auto height = static_cast<std::size_t>(raster.height);
  if (raster.pixels.size() / width != height || raster.pixels.size() % width != 0) {
    error = "the pixels are not width x height";
    return false;
  }

  static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};
  out.append(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());

  // Width, height, bit depth 4, colour type 3 (palette), deflate, adaptive
  // filtering (every row of filter type 0), no interlace.
  std::array<unsigned char, 13> header{};
  put_u32(header.data(), static_cast<std::uint32_t>(raster.width));
  put_u32(header.data() + 4, static_cast<std::uint32_t>(raster.height));
  header[8] = 4;
  header[9] = 3;
  put_chunk(out, "IHDR", header.data(), header.size());
  const unsigned char perceptual = 0;
  put_chunk(out, "sRGB", &perceptual, 1);
  std::array<unsigned char, 3 * kPalette.size()> palette{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    palette[3 * i] = kPalette[i].r;
    palette[3 * i + 1] = kPalette[i].g;
    palette[3 * i + 2] = kPalette[i].b;
  }
  put_chunk(out, "PLTE", palette.data(), palette.size());

  IdatWriter idat(out);
  if (!idat.ok()) {
    out.clear();
    error = "zlib cannot start (not enough memory)";
    return false;
  }
  // Each row: its filter type (0, none), then two pixels a byte, the left
  // one in the high half; an odd last pixel leaves the low half 0.
  std::vector<unsigned char> row(1 + (width + 1) / 2);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* p = raster.pixels.data() + y * width;
    for (std::size_t x = 0; x < width; x += 2) {
      const unsigned high = p[x] & 0x0FU;
      const unsigned low = x + 1 < width ? p[x + 1] & 0x0FU : 0U;
      row[1 + x / 2] = static_cast<unsigned char>((high << 4U) | low);
    }
    if (!idat.deflate_bytes(row.data(), row.size(), Z_NO_FLUSH)) {
      out.clear();
      error = "zlib failed";
      return false;
    }
  }
  if (!idat.deflate_bytes(nullptr, 0, Z_FINISH)) {
    out.clear();
    error = "zlib failed";
    return false;
  }
  put_chunk(out, "IEND", nullptr, 0);
  return true;
}

}  // namespace vorlix::picture

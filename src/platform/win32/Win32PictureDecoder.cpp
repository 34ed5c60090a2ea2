#include "platform/win32/Win32PictureDecoder.h"

#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32PictureDecoderSource.h"
#include "platform/win32/Win32StbDecoder.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32WicDecoder.h"

namespace platform::win32 {

// ---- Reading a file ----

FileSource::FileSource(const std::string& path) {
  HANDLE file =
      CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  // Only a file on a disk: a pipe or a device named like a picture is not read.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    CloseHandle(file);
    return;
  }
  handle_ = file;
  size_ = std::uint64_t(size.QuadPart);
}

FileSource::~FileSource() {
  if (handle_) CloseHandle(handle_);
}

std::size_t FileSource::Read(std::uint64_t offset, void* buffer, std::size_t length) {
  std::size_t done = 0;
  while (handle_ && done < length && offset + done < size_) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset + done);
    at.OffsetHigh = DWORD((offset + done) >> 32);
    const DWORD chunk = DWORD(std::min<std::size_t>(length - done, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(handle_, static_cast<char*>(buffer) + done, chunk, &n, &at) || n == 0) break;
    done += n;
  }
  return done;
}

namespace {

// ---- Structure checks ----
// Every header is read and its size refused against the budget before a decoder sees the
// file (some decoders allocate the whole picture as they open it); cut-off bitmaps and GIFs
// are refused rather than shown with a blank part, and a Targa file, which has no signature,
// must at least have a header that makes sense.

bool PngHeaderValid(SourceWindow& window, std::int64_t maxPixels) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Header<24> h(window);
  const std::uint8_t* b = h.bytes;
  return h.size == 24 && std::memcmp(b, kSignature, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0 &&
         PictureSizeAllowed(Be32(b, 16), Be32(b, 20), maxPixels);
}

// Calls fn(tag, value) for every entry of the first directory of the TIFF structure at
// `base` whose value is one SHORT or LONG; false when the structure is damaged. Directory
// entries past `end` are not read.
template <typename Fn>
bool ForEachFirstIfdValue(SourceWindow& window, std::uint64_t base, std::uint64_t end, Fn&& fn) {
  const Header<8> h(window, base);
  const std::uint8_t* b = h.bytes;
  const bool little = b[0] == 'I' && b[1] == 'I';
  if (h.size < 8 || (!little && !(b[0] == 'M' && b[1] == 'M'))) return false;
  auto u16 = [little](const std::uint8_t* p, std::size_t at) { return little ? Le16(p, at) : Be16(p, at); };
  auto u32 = [little](const std::uint8_t* p, std::size_t at) { return little ? Le32(p, at) : Be32(p, at); };
  if (u16(b, 2) != 42) return false;
  const std::uint64_t directory = base + u32(b, 4);
  const Header<2> count(window, directory);
  if (count.size < 2) return false;
  for (std::uint32_t i = 0, n = u16(count.bytes, 0); i < n; ++i) {
    const std::uint64_t at = directory + 2 + 12 * std::uint64_t(i);
    const Header<12> e(window, at);
    if (e.size < 12 || at + 12 > end) return false;
    const std::uint32_t type = u16(e.bytes, 2);
    if (u32(e.bytes, 4) != 1) continue;
    if (type == 3) fn(u16(e.bytes, 0), u16(e.bytes, 8));
    if (type == 4) fn(u16(e.bytes, 0), u32(e.bytes, 8));
  }
  return true;
}

constexpr std::uint32_t kTagWidth = 256, kTagHeight = 257, kTagOrientation = 274;

int KnownOrientation(std::uint32_t value) { return value >= 1 && value <= 8 ? int(value) : 1; }

bool TiffHeaderValid(SourceWindow& window, std::int64_t maxPixels, WicPicture& picture) {
  std::int64_t width = 0, height = 0;
  const bool read =
      ForEachFirstIfdValue(window, 0, window.Size(), [&](std::uint32_t tag, std::uint32_t value) {
        if (tag == kTagWidth) width = value;
        if (tag == kTagHeight) height = value;
        if (tag == kTagOrientation) picture.orientation = KnownOrientation(value);
      });
  return read && PictureSizeAllowed(width, height, maxPixels);
}

// The offset of the first marker (0xFF then a byte that is neither 0, a fill byte nor a
// restart marker) at or after `pos` inside entropy-coded data; the size when there is none.
std::uint64_t NextMarkerAfterScan(SourceWindow& window, std::uint64_t pos) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> chunk(kChunk + 1);
  while (pos < window.Size()) {
    const std::size_t n = window.Read(pos, chunk.data(), kChunk + 1);
    if (n < 2) break;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (chunk[i] != 0xFF) continue;
      const std::uint8_t next = chunk[i + 1];
      if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) return pos + i;
    }
    pos += n - 1;
  }
  return window.Size();
}

// Walks every marker segment and scan to the end marker: a cut-off photo is refused rather
// than shown with a grey part. The frame's size only has to be one a decoder may reduce to
// the budget; the budget is counted against the size decoded. The orientation comes from
// the EXIF block.
bool JpegComplete(SourceWindow& window, WicPicture& picture) {
  if (window.At(0) != 0xFF || window.At(1) != 0xD8) return false;
  bool frameSeen = false;
  std::uint64_t pos = 2;
  for (;;) {
    if (window.At(pos) != 0xFF) return false;
    int marker = 0;
    do marker = window.At(++pos);
    while (marker == 0xFF);
    if (marker < 0) return false;
    ++pos;
    if (marker == 0xD9) {
      window.EndAt(pos);  // what follows the picture is no part of it
      return frameSeen;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    const Header<7> segment(window, pos);
    const std::uint32_t length = Be16(segment.bytes, 0);
    if (segment.size < 2 || length < 2 || pos + length > window.Size()) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (frameSeen || segment.size < 7 || length < 7 ||
          !PictureSizeAllowed(Be16(segment.bytes, 5), Be16(segment.bytes, 3), INT64_MAX))
        return false;
      frameSeen = true;
    }
    const Header<6> exif(window, pos + 2);
    if (marker == 0xE1 && !frameSeen && length >= 8 && std::memcmp(exif.bytes, "Exif\0\0", 6) == 0) {
      ForEachFirstIfdValue(window, pos + 8, pos + length, [&](std::uint32_t tag, std::uint32_t value) {
        if (tag == kTagOrientation) picture.orientation = KnownOrientation(value);
      });
    }
    pos += length;
    if (marker == 0xDA) {
      if (!frameSeen) return false;  // a scan before the frame header
      pos = NextMarkerAfterScan(window, pos);
    }
  }
}

// The logical screen must be within the budget, and every block up to the end of the first
// image's data must be there. The picture is that image on its screen: the window ends with
// it, so nothing past it is read.
bool GifFirstFrameComplete(SourceWindow& window, std::int64_t maxPixels, WicPicture& picture) {
  const Header<13> h(window);
  const std::uint8_t* b = h.bytes;
  if (h.size < 13 || (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0)) return false;
  if (!PictureSizeAllowed(Le16(b, 6), Le16(b, 8), maxPixels)) return false;
  picture.screenWidth = std::int32_t(Le16(b, 6));
  picture.screenHeight = std::int32_t(Le16(b, 8));
  std::uint64_t pos = 13;
  if (b[10] & 0x80) pos += std::uint64_t(3) << ((b[10] & 7) + 1);
  auto skipSubBlocks = [&]() {
    for (int length = window.At(pos++); length >= 0; length = window.At(pos++)) {
      if (length == 0) return true;
      pos += std::uint64_t(length);
    }
    return false;
  };
  for (int introducer = window.At(pos++); introducer >= 0; introducer = window.At(pos++)) {
    if (introducer == 0x21) {  // extension: label, then data blocks
      ++pos;
      if (!skipSubBlocks()) return false;
    } else if (introducer == 0x2C) {  // image descriptor
      const Header<9> d(window, pos);
      if (d.size < 9) return false;
      picture.frame = gfx::Rect::FromSize(std::int32_t(Le16(d.bytes, 0)), std::int32_t(Le16(d.bytes, 2)),
                                          std::int32_t(Le16(d.bytes, 4)), std::int32_t(Le16(d.bytes, 6)));
      // Decoders hold the image at its own size, which may exceed its screen's.
      if (!PictureSizeAllowed(picture.frame.Width(), picture.frame.Height(), maxPixels)) return false;
      pos += 9;
      const int flags = d.bytes[8];
      if (flags & 0x80) pos += std::uint64_t(3) << ((flags & 7) + 1);
      ++pos;  // the LZW code size
      if (!skipSubBlocks()) return false;
      window.EndAt(pos);
      picture.trailer = 0x3B;
      return true;
    } else {
      return false;  // the trailer, or damage, before any image
    }
  }
  return false;
}

// The first image of an icon file, whose picture is either a PNG or a bitmap without its file
// header (twice its height: the colours, then the mask).
bool IcoHeaderValid(SourceWindow& window, std::int64_t maxPixels) {
  const Header<22> h(window);
  const std::uint8_t* b = h.bytes;
  if (h.size < 22 || Le16(b, 0) != 0 || Le16(b, 2) != 1 || Le16(b, 4) == 0) return false;
  const std::uint64_t offset = Le32(b, 18);
  const Header<24> image(window, offset);
  const std::uint8_t* p = image.bytes;
  if (image.size < 24) return false;
  if (p[0] == 0x89 && std::memcmp(p + 1, "PNG", 3) == 0)
    return PictureSizeAllowed(Be32(p, 16), Be32(p, 20), maxPixels);
  const std::int64_t height = std::int32_t(Le32(p, 8));
  return Le32(p, 0) >= 40 &&
         PictureSizeAllowed(std::int32_t(Le32(p, 4)), (height < 0 ? -height : height) / 2, maxPixels);
}

// An uncompressed Targa file must hold all its pixels; stb_image takes missing ones for black.
bool TgaComplete(SourceWindow& window, std::int64_t maxPixels) {
  const Header<18> h(window);
  const std::uint8_t* b = h.bytes;
  if (h.size < 18) return false;
  const std::uint8_t mapType = b[1], type = b[2], bits = b[16];
  const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool knownDepth = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
  const std::int64_t width = Le16(b, 12), height = Le16(b, 14);
  if (mapType > 1 || !knownType || !knownDepth || !PictureSizeAllowed(width, height, maxPixels)) return false;
  if (type > 3) return true;  // run-length coded: a cut is seen while decoding
  const std::uint64_t map = mapType ? std::uint64_t(Le16(b, 5)) * ((b[7] + 7u) / 8u) : 0;
  return 18 + b[0] + map + std::uint64_t(width * height) * ((bits + 7u) / 8u) <= window.Size();
}

bool PsdHeaderValid(SourceWindow& window, std::int64_t maxPixels) {
  const Header<22> h(window);
  const std::uint8_t* b = h.bytes;
  return h.size == 22 && std::memcmp(b, "8BPS", 4) == 0 && Be16(b, 4) == 1 &&
         PictureSizeAllowed(Be32(b, 18), Be32(b, 14), maxPixels);
}

// Softimage's PIC: its magic number, then "PICT" and the size after an 80-byte comment.
bool PicHeaderValid(SourceWindow& window, std::int64_t maxPixels) {
  const Header<96> h(window);
  const std::uint8_t* b = h.bytes;
  return h.size == 96 && Be32(b, 0) == 0x5380F634 && std::memcmp(b + 88, "PICT", 4) == 0 &&
         PictureSizeAllowed(Be16(b, 92), Be16(b, 94), maxPixels);
}

// Binary grey and colour maps, the ones stb_image reads, must hold all their samples: the
// text header gives width, height and the largest sample, then one white-space character.
bool PnmComplete(SourceWindow& window, std::int64_t maxPixels) {
  const Header<2> h(window);
  if (h.size < 2 || h.bytes[0] != 'P' || (h.bytes[1] != '5' && h.bytes[1] != '6')) return false;
  std::uint64_t pos = 2;
  std::int64_t numbers[3] = {};
  for (std::int64_t& number : numbers) {
    int c = window.At(pos);
    for (;; c = window.At(++pos)) {
      if (c == '#') {
        while (c >= 0 && c != '\n' && c != '\r') c = window.At(++pos);
      }
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') break;
    }
    if (c < '0' || c > '9') return false;
    for (; c >= '0' && c <= '9'; c = window.At(++pos)) {
      number = number * 10 + (c - '0');
      if (number > 65535) return false;
    }
  }
  const std::int64_t channels = h.bytes[1] == '6' ? 3 : 1, sampleBytes = numbers[2] > 255 ? 2 : 1;
  return numbers[2] > 0 && PictureSizeAllowed(numbers[0], numbers[1], maxPixels) &&
         pos + 1 + std::uint64_t(numbers[0] * numbers[1] * channels * sampleBytes) <= window.Size();
}

// ---- Kinds ----

std::optional<WicFormat> WicFormatOf(int kind) {
  switch (kind) {
    case 1:
      return WicFormat::Bmp;
    case 2:
      return WicFormat::Jpeg;
    case 5:
      return WicFormat::Tiff;
    case 11:
      return WicFormat::Gif;
    case 15:
      return WicFormat::Png;
    case -1:  // a name with no listed kind: icons are the one such format read
      return WicFormat::Ico;
    default:
      return std::nullopt;
  }
}

bool StbChecks(SourceWindow& window, int kind, std::int64_t maxPixels) {
  switch (kind) {
    case 4:
      return PicHeaderValid(window, maxPixels);
    case 6:
      return TgaComplete(window, maxPixels);
    case 9:
      return PnmComplete(window, maxPixels);
    case 13:
      return PsdHeaderValid(window, maxPixels);
    default:
      return false;
  }
}

bool HasDecoder(int kind) {
  return WicFormatOf(kind).has_value() ||
         (StbAvailable() && (kind == 4 || kind == 6 || kind == 9 || kind == 13));
}

bool WicChecks(SourceWindow& window, std::int64_t maxPixels, WicPicture& picture) {
  switch (picture.format) {
    case WicFormat::Bmp:
      return BmpComplete(window, maxPixels);
    case WicFormat::Jpeg:
      return JpegComplete(window, picture);
    case WicFormat::Gif:
      return GifFirstFrameComplete(window, maxPixels, picture);
    case WicFormat::Png:
      return PngHeaderValid(window, maxPixels);
    case WicFormat::Tiff:
      return TiffHeaderValid(window, maxPixels, picture);
    case WicFormat::Ico:
      return IcoHeaderValid(window, maxPixels);
  }
  return false;
}

}  // namespace

gfx::Bitmap Win32PictureDecoder::Decode(PictureSource& source, int kind, std::int64_t maxPixels,
                                        DrawSize drawSize) {
  if (!HasDecoder(kind) || source.Size() == 0) return {};
  SourceWindow window(source);
  if (const std::optional<WicFormat> format = WicFormatOf(kind)) {
    WicPicture picture;
    picture.format = *format;
    if (!WicChecks(window, maxPixels, picture)) return {};
    return DecodeWithWic(window, picture, maxPixels, drawSize);
  }
  if (!StbChecks(window, kind, maxPixels)) return {};
  return DecodeWithStb(window, maxPixels);
}

gfx::Bitmap Win32PictureDecoder::DecodeFile(const std::string& path, int kind, std::int64_t maxPixels,
                                            DrawSize drawSize) {
  if (!HasDecoder(kind)) return {};
  FileSource file(path);
  if (!file.IsOpen()) return {};
  return Decode(file, kind, maxPixels, drawSize);
}

}  // namespace platform::win32

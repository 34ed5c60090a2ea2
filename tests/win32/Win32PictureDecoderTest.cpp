// Pictures of every kind the Windows backend reads, made at test time: written byte by byte
// where the format is simple, by the Windows Imaging Component's own encoders for PNG and
// JPEG. Decoded from memory and from files, under Wine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32PictureDecoder.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::DrawSize;
using platform::win32::Win32PictureDecoder;

// 37 * 3 = 111 bytes a row is no multiple of 4, and neither side is a multiple of 8.
constexpr int kWidth = 37, kHeight = 21;  // odd sizes: row padding and partial blocks

// The six colours are given as red, green, blue. Each format writes them in its own byte order.
constexpr gfx::Pixel kColours[6] = {gfx::MakePixel(220, 30, 40),   gfx::MakePixel(20, 160, 60),
                                    gfx::MakePixel(30, 50, 210),   gfx::MakePixel(240, 230, 20),
                                    gfx::MakePixel(255, 255, 255), gfx::MakePixel(10, 10, 10)};

// Six flat colours in 8 x 8 blocks.
int ColourIndex(int x, int y) { return (x / 8 + (y / 8) * 5) % 6; }
// ColourIndex steps 5 per block row because 37 columns make five 8-wide blocks, so the colour
// sequence carries on down the rows. For example, (0,8) is colour 5 and (8,8) wraps to colour 0.
gfx::Pixel Reference(int x, int y) { return kColours[ColourIndex(x, y)]; }
// The grey picture is the green channel, the same sample that Pnm writes for P5.
gfx::Pixel GreyReference(int x, int y) {
  const std::uint8_t g = gfx::PixelGreen(Reference(x, y));
  return gfx::MakePixel(g, g, g);
}

// The Add helpers append bytes in little- or big-endian order, and the Put helpers overwrite bytes
// already placed at a given offset.
void Add16Le(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Add32Le(Bytes& b, std::uint32_t v) {
  Add16Le(b, v);
  Add16Le(b, v >> 16);
}
void Add16Be(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
void Add32Be(Bytes& b, std::uint32_t v) {
  Add16Be(b, v >> 16);
  Add16Be(b, v);
}
void AddText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
void Put16Le(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Put16Be(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}
void Put32Le(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16Le(b, at, v);
  Put16Le(b, at + 2, v >> 16);
}
void Put32Be(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16Be(b, at, v >> 16);
  Put16Be(b, at + 2, v);
}

// ---- Pictures written byte by byte ----

Bytes Bmp() {
  // Rows padded to 4 bytes: (111 + 3) & ~3 = 112.
  const std::uint32_t rowBytes = (kWidth * 3 + 3) & ~3u;
  Bytes b;
  AddText(b, "BM");
  // The file size: 14 bytes of file header plus 40 bytes of info header make 54, plus 112 * 21
  // bytes of pixels, which gives 2406.
  Add32Le(b, 54 + rowBytes * kHeight);
  Add32Le(b, 0);
  Add32Le(b, 54);
  Add32Le(b, 40);
  Add32Le(b, kWidth);
  Add32Le(b, kHeight);  // bottom-up
  Add16Le(b, 1);
  Add16Le(b, 24);
  // Compression 0, the image size, 2835 pixels a metre both ways, then zero used and important
  // colours.
  for (int i = 0; i < 6; ++i) Add32Le(b, i == 1 ? rowBytes * kHeight : i == 2 || i == 3 ? 2835 : 0);
  // Bottom-up: the last row is written first, as blue, green, red, and resize zero-fills each
  // row's padding.
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const gfx::Pixel p = Reference(x, y);
      b.insert(b.end(), {gfx::PixelBlue(p), gfx::PixelGreen(p), gfx::PixelRed(p)});
    }
    b.resize(b.size() + rowBytes - kWidth * 3);
  }
  return b;
}

// Uncompressed RGB in one strip; the first two entries are the width and the height.
Bytes Tiff(int orientation, int width = kWidth, int height = kHeight,
           const std::function<gfx::Pixel(int, int)>& pixel = Reference) {
  // One 12-byte directory entry: the tag, the field type, the count, then the value or the offset
  // of the values.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  // Nine entries, plus the orientation tag 274 when one is given.
  const int entries = orientation ? 10 : 9;
  // The three 16-bit bits-per-sample values sit after the 8-byte header, the 2-byte count, the
  // entries and the 4-byte next-directory offset, and the pixels follow them. With 9 entries that
  // is 122, and the pixels start at 128.
  const std::uint32_t bitsAt = 8 + 2 + 12 * entries + 4, dataAt = bitsAt + 6;
  // The entries go in ascending tag order, with 274 added between strip offsets (273) and samples
  // per pixel (277). Compression is 1 and the photometric value is 2 (RGB).
  std::vector<Entry> list = {{256, 3, 1, std::uint32_t(width)},
                             {257, 3, 1, std::uint32_t(height)},
                             {258, 3, 3, bitsAt},
                             {259, 3, 1, 1},
                             {262, 3, 1, 2},
                             {273, 4, 1, dataAt}};
  if (orientation) list.push_back({274, 3, 1, std::uint32_t(orientation)});
  // Three samples a pixel, rows per strip equal to the height so that there is a single strip, and
  // that strip's byte count.
  list.insert(
      list.end(),
      {{277, 3, 1, 3}, {278, 3, 1, std::uint32_t(height)}, {279, 4, 1, std::uint32_t(width * height * 3)}});
  Bytes b;
  AddText(b, "II");
  Add16Le(b, 42);
  Add32Le(b, 8);
  Add16Le(b, std::uint32_t(list.size()));
  for (const Entry& e : list) {
    Add16Le(b, e.tag);
    Add16Le(b, e.type);
    Add32Le(b, e.count);
    // A single SHORT (type 3) goes into the first two bytes of the value field, padded with zeros.
    // Everything else is written as 32 bits.
    if (e.type == 3 && e.count == 1) {
      Add16Le(b, e.value);
      Add16Le(b, 0);
    } else {
      Add32Le(b, e.value);
    }
  }
  // The next-directory offset is zero: there is only one directory.
  Add32Le(b, 0);
  for (int i = 0; i < 3; ++i) Add16Le(b, 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const gfx::Pixel p = pixel(x, y);
      b.insert(b.end(), {gfx::PixelRed(p), gfx::PixelGreen(p), gfx::PixelBlue(p)});
    }
  }
  return b;
}

// An image's colour indices as LZW codes that never build on each other: a clear code before
// every run of 200, so the codes stay 9 bits wide.
void AddLiteralLzw(Bytes& b, const std::vector<std::uint8_t>& indices) {
  // With an 8-bit code size, 256 is clear and 257 is end. A decoder adds one table entry per code
  // from 258 onward, so 200 codes after a clear reach at most code 457 and never need 10 bits.
  Bytes data;
  std::uint32_t bits = 0;
  int count = 0;
  // Packs each 9-bit code least significant bit first, emitting whole bytes as soon as 8 bits are
  // ready.
  auto code = [&](std::uint32_t c) {
    bits |= c << count;
    count += 9;
    while (count >= 8) {
      data.push_back(std::uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % 200 == 0) code(256);
    code(indices[i]);
  }
  code(257);
  // Flushes the last partial byte.
  if (count > 0) data.push_back(std::uint8_t(bits));
  b.push_back(8);  // LZW code size
  // The data goes out in length-prefixed sub-blocks of at most 255 bytes, and a zero-length block
  // ends them.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    b.push_back(std::uint8_t(n));
    b.insert(b.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
  }
  b.push_back(0);
}

// An image's place and size on the logical screen, its palette index per pixel, and a transparent
// index, where -1 means none.
struct GifImage {
  int left, top, width, height;
  std::function<int(int, int)> index;
  int transparent = -1;
};

// A GIF with the six colours (and black as entry 6) in its global table.
Bytes Gif(int screenWidth, int screenHeight, const std::vector<GifImage>& images) {
  Bytes b;
  AddText(b, "GIF89a");
  Add16Le(b, screenWidth);
  Add16Le(b, screenHeight);
  // 0xF7 flags a global colour table of 2^(7 + 1) = 256 entries. Then come background index 0 and
  // aspect 0.
  b.insert(b.end(), {0xF7, 0, 0});
  // Entries 6 to 255 are black.
  for (int i = 0; i < 256; ++i) {
    const gfx::Pixel p = i < 6 ? kColours[i] : gfx::kBlack;
    b.insert(b.end(), {gfx::PixelRed(p), gfx::PixelGreen(p), gfx::PixelBlue(p)});
  }
  for (const GifImage& image : images) {
    // A graphic control extension before each image: block size 4, flags with bit 0 set when a
    // transparent index is given, a delay of 10, the transparent index, and the terminator.
    b.insert(b.end(), {0x21, 0xF9, 4, std::uint8_t(image.transparent >= 0 ? 1 : 0), 10, 0,
                       std::uint8_t(std::max(image.transparent, 0)), 0});
    // The image descriptor: position, size, then 0, which means no local colour table and no
    // interlace.
    b.push_back(0x2C);
    for (int v : {image.left, image.top, image.width, image.height}) Add16Le(b, v);
    b.push_back(0);
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) indices.push_back(std::uint8_t(image.index(x, y)));
    AddLiteralLzw(b, indices);
  }
  // The trailer byte that ends the GIF.
  b.push_back(0x3B);
  return b;
}

// One full-screen image whose indices match Reference's colours.
Bytes ReferenceGif() { return Gif(kWidth, kHeight, {{0, 0, kWidth, kHeight, ColourIndex}}); }

// A 32-bit icon: the colours bottom-up with their alpha, then an empty mask.
Bytes Ico() {
  Bytes b;
  // The icon directory: reserved 0, type 1, one image. The 16-byte entry follows, so the bitmap
  // starts at 6 + 16 = 22.
  Add16Le(b, 0);
  Add16Le(b, 1);
  Add16Le(b, 1);
  // The AND mask uses 1 bit a pixel, with rows padded to 32 bits: (37 + 31) / 32 * 4 = 8 bytes.
  const std::uint32_t maskRow = (kWidth + 31) / 32 * 4;
  // 40 header bytes + 37 * 21 * 4 colour bytes + 8 * 21 mask bytes = 3316.
  const std::uint32_t size = 40 + kWidth * kHeight * 4 + maskRow * kHeight;
  b.insert(b.end(), {std::uint8_t(kWidth), std::uint8_t(kHeight), 0, 0});
  Add16Le(b, 1);
  Add16Le(b, 32);
  Add32Le(b, size);
  Add32Le(b, 22);
  Add32Le(b, 40);
  Add32Le(b, kWidth);
  // The bitmap header's height is doubled because it counts the colour rows and the mask rows
  // together.
  Add32Le(b, kHeight * 2);
  Add16Le(b, 1);
  Add16Le(b, 32);
  for (int i = 0; i < 6; ++i) Add32Le(b, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const gfx::Pixel p = Reference(x, y);
      b.insert(b.end(), {gfx::PixelBlue(p), gfx::PixelGreen(p), gfx::PixelRed(p), 255});
    }
  }
  b.resize(b.size() + maskRow * kHeight);
  return b;
}

// Raw planes of red, green and blue.
Bytes Psd() {
  Bytes b;
  // The signature, then version 1 and six reserved bytes.
  AddText(b, "8BPS");
  Add16Be(b, 1);
  // Six zero bytes for the reserved field.
  b.resize(b.size() + 6);
  Add16Be(b, 3);
  Add32Be(b, kHeight);
  Add32Be(b, kWidth);
  Add16Be(b, 8);
  Add16Be(b, 3);  // RGB
  // Empty colour-mode, resource and layer sections, each only a zero length.
  for (int i = 0; i < 3; ++i) Add32Be(b, 0);
  Add16Be(b, 0);  // raw
  // Planar layout: the whole red plane, then green, then blue, each top-down.
  for (int channel = 0; channel < 3; ++channel) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const gfx::Pixel p = Reference(x, y);
        b.push_back(channel == 0 ? gfx::PixelRed(p) : channel == 1 ? gfx::PixelGreen(p) : gfx::PixelBlue(p));
      }
    }
  }
  return b;
}

// 24-bit, bottom-up (the usual origin); 32-bit with `alpha`, top-down.
Bytes Tga(int bits = 24, const std::function<std::uint8_t(int, int)>& alpha = nullptr) {
  // An 18-byte header. Image type 2 is uncompressed true colour, and width and height go at
  // offsets 12 and 14.
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Add16Le(b, kWidth);
  Add16Le(b, kHeight);
  b.push_back(std::uint8_t(bits));
  // 0x28 sets the top-left origin bit (0x20) plus 8 alpha bits. A descriptor of 0 puts the origin
  // bottom-left, so the 24-bit rows are written last first.
  b.push_back(bits == 32 ? 0x28 : 0);
  for (int row = 0; row < kHeight; ++row) {
    const int y = bits == 32 ? row : kHeight - 1 - row;
    for (int x = 0; x < kWidth; ++x) {
      const gfx::Pixel p = Reference(x, y);
      b.insert(b.end(), {gfx::PixelBlue(p), gfx::PixelGreen(p), gfx::PixelRed(p)});
      if (bits == 32) b.push_back(alpha(x, y));
    }
  }
  return b;
}

// Only the header takes width and height; the samples are always the 37 x 21 reference. HugePnm's
// file therefore claims 16000 x 16000 over a small picture.
Bytes Pnm(bool colour, int width = kWidth, int height = kHeight) {
  Bytes b;
  AddText(b, std::string(colour ? "P6" : "P5") + "\n# made by the test\n" + std::to_string(width) + " " +
                 std::to_string(height) + "\n255\n");
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const gfx::Pixel p = Reference(x, y);
      if (colour) {
        b.insert(b.end(), {gfx::PixelRed(p), gfx::PixelGreen(p), gfx::PixelBlue(p)});
      } else {
        b.push_back(gfx::PixelGreen(p));
      }
    }
  }
  return b;
}

// Softimage's format: one uncompressed packet of red, green and blue.
Bytes Pic() {
  Bytes b;
  // The format's magic number.
  Add32Be(b, 0x5380F634);
  Add32Be(b, 0x40733333);  // version 3.8
  // Eighty zero bytes of comment come before "PICT", so width and height land at 92 and 94.
  b.resize(b.size() + 80);
  AddText(b, "PICT");
  Add16Be(b, kWidth);
  Add16Be(b, kHeight);
  Add32Be(b, 0x3F800000);  // aspect ratio 1
  Add16Be(b, 3);           // both fields
  Add16Be(b, 0);
  // One channel packet: not chained, 8 bits, type 0 (uncompressed), mask 0xE0.
  b.insert(b.end(), {0, 8, 0, 0xE0});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const gfx::Pixel p = Reference(x, y);
      b.insert(b.end(), {gfx::PixelRed(p), gfx::PixelGreen(p), gfx::PixelBlue(p)});
    }
  }
  return b;
}

// ---- Pictures made by the Windows Imaging Component's encoders ----

template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
  // Hands out the address of the held pointer, so that `&factory` can be passed straight to a
  // creating call as its out parameter.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// Encodes `pixels` (in `format`, rows `width` * 4 bytes apart) in the container's format.
Bytes WicEncode(const GUID& container, int width, int height, std::vector<std::uint8_t> pixels,
                const GUID& format = GUID_WICPixelFormat32bppBGR) {
  // The Released objects live in an inner block so that every interface is released before
  // CoUninitialize runs.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Bytes out;
  {
    Released<IWICImagingFactory> factory;
    Released<IStream> stream;
    Released<IWICBitmapEncoder> encoder;
    Released<IWICBitmapFrameEncode> frame;
    Released<IPropertyBag2> options;
    Released<IWICBitmap> bitmap;
    // The && chain stops at the first failing call. The source bitmap reads `pixels` with a stride
    // of width * 4.
    const bool ok =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   __uuidof(IWICImagingFactory), reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateBitmapFromMemory(UINT(width), UINT(height), format, UINT(width * 4),
                                                  UINT(pixels.size()), pixels.data(), &bitmap)) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
        SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, &options));
    EXPECT_TRUE(ok);
    if (!ok) return {};
    // Highest JPEG quality, to keep the loss within the format's tolerance.
    if (container == GUID_ContainerFormatJpeg) {
      PROPBAG2 option{};
      option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_R4;
      value.fltVal = 1.0f;
      options->Write(1, &option, &value);
    }
    // SetPixelFormat may replace the requested format with one the encoder takes, so it gets a
    // copy.
    WICPixelFormatGUID written = format;
    EXPECT_TRUE(
        SUCCEEDED(frame->Initialize(options.p)) && SUCCEEDED(frame->SetSize(UINT(width), UINT(height))) &&
        SUCCEEDED(frame->SetPixelFormat(&written)) && SUCCEEDED(frame->WriteSource(bitmap.p, nullptr)) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()));
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    // The stream's HGLOBAL may be bigger than what was written, so Stat's size bounds the copy.
    if (SUCCEEDED(GetHGlobalFromStream(stream.p, &memory)) &&
        SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
      const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(memory));
      out.assign(bytes, bytes + stat.cbSize.QuadPart);
      GlobalUnlock(memory);
    }
  }
  CoUninitialize();
  return out;
}

// Rows of blue, green, red, alpha, with alpha 255 when no alpha function is given.
std::vector<std::uint8_t> Pixels(int width, int height, const std::function<gfx::Pixel(int, int)>& pixel,
                                 const std::function<std::uint8_t(int, int)>& alpha = nullptr) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const gfx::Pixel p = pixel(x, y);
      pixels.insert(pixels.end(), {gfx::PixelBlue(p), gfx::PixelGreen(p), gfx::PixelRed(p),
                                   alpha ? alpha(x, y) : std::uint8_t(255)});
    }
  }
  return pixels;
}

Bytes Png() {
  return WicEncode(GUID_ContainerFormatPng, kWidth, kHeight, Pixels(kWidth, kHeight, Reference));
}

Bytes Jpeg(int width = kWidth, int height = kHeight,
           const std::function<gfx::Pixel(int, int)>& pixel = Reference) {
  return WicEncode(GUID_ContainerFormatJpeg, width, height, Pixels(width, height, pixel));
}

// The JPEG with an EXIF block holding `orientation` right after its start marker.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation) {
  // An APP1 marker with a placeholder length, then "Exif", two zero bytes and a big-endian TIFF
  // header with one directory at offset 8. Its single entry is tag 274, a SHORT, count 1, holding
  // the orientation in its first two bytes.
  Bytes exif = {0xFF, 0xE1, 0, 0};
  exif.insert(exif.end(), {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42});
  Add32Be(exif, 8);
  Add16Be(exif, 1);
  Add16Be(exif, 274);
  Add16Be(exif, 3);
  Add32Be(exif, 1);
  Add16Be(exif, std::uint32_t(orientation));
  Add16Be(exif, 0);
  Add32Be(exif, 0);
  // The segment length excludes the marker: 36 bytes - 2 = 34.
  Put16Be(exif, 2, std::uint32_t(exif.size() - 2));
  Bytes out = jpeg;
  // Inserted after the 2-byte start-of-image marker.
  out.insert(out.begin() + 2, exif.begin(), exif.end());
  return out;
}

// ---- Cases ----

void HugeBmp(Bytes& b) {
  // Width and height in the info header, at 18 and 22.
  Put32Le(b, 18, 16000);
  Put32Le(b, 22, 16000);
}
void HugePng(Bytes& b) {
  // After the 8-byte signature and IHDR's length and type, the width is at 16 and the height at
  // 20.
  Put32Be(b, 16, 16000);
  Put32Be(b, 20, 16000);
}
void HugeJpeg(Bytes& b) {
  // Finds the first SOF0 to SOF2 marker. Its length and precision take 3 bytes, so i + 5 is the
  // height; the i + 9 bound keeps the height and the width inside the buffer.
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xC2) {
      Put16Be(b, i + 5, 20000);  // past the longest side
      return;
    }
  }
}
void HugeTiff(Bytes& b) {
  // The value fields of the first two directory entries (width, then height) start 8 bytes into
  // entries at 10 and 22.
  Put16Le(b, 8 + 2 + 8, 16000);
  Put16Le(b, 8 + 2 + 12 + 8, 16000);
}
void HugeGif(Bytes& b) {
  // The logical screen's width and height, right after "GIF89a".
  Put16Le(b, 6, 16000);
  Put16Le(b, 8, 16000);
}
void HugeIco(Bytes& b) {
  // The bitmap header at 22: the width at 26 and the doubled height at 30, so 32000 stands for
  // 16000 rows.
  Put32Le(b, 22 + 4, 16000);
  Put32Le(b, 22 + 8, 32000);
}
void HugePsd(Bytes& b) {
  // The height at 14 and the width at 18, after the signature, version, reserved bytes and channel
  // count.
  Put32Be(b, 14, 16000);
  Put32Be(b, 18, 16000);
}
void HugeTga(Bytes& b) {
  // The width and height fields of the Targa header.
  Put16Le(b, 12, 16000);
  Put16Le(b, 14, 16000);
}
void HugePic(Bytes& b) {
  // The width and height after "PICT".
  Put16Be(b, 92, 16000);
  Put16Be(b, 94, 16000);
}
void HugePnm(Bytes& b) {
  // The second byte tells P6 from P5, so the huge file stays of the same kind.
  const Bytes huge = Pnm(b[1] == '6', 16000, 16000);
  b = huge;
}

// One format under test: the kind number the decoder picks its reader by, the file's bytes, the
// allowed error, the expected pixels, and how to make the header claim 16000 pixels a side.
struct Format {
  const char* name;
  int kind;
  Bytes bytes;
  int tolerance;  // per channel; for a lossy format, of the brightness
  gfx::Pixel (*expected)(int, int);
  void (*makeHuge)(Bytes&);
  bool lastByteIsPicture = true;  // so a file one byte short misses part of the picture
};

class Win32PictureDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Built once for the suite, since some entries come from the WIC encoders, and freed in
    // TearDownTestSuite. Only "jpg" has a tolerance (16, of brightness); every other format must
    // match exactly.
    formats = new std::vector<Format>{
        {"bmp", 1, Bmp(), 0, Reference, HugeBmp},
        {"jpg", 2, Jpeg(), 16, Reference, HugeJpeg},
        {"tif", 5, Tiff(0), 0, Reference, HugeTiff},
        {"gif", 11, ReferenceGif(), 0, Reference, HugeGif, false},  // the trailer
        {"png", 15, Png(), 0, Reference, HugePng, false},           // the end chunk's checksum
        {"ico (a name of no listed kind)", -1, Ico(), 0, Reference, HugeIco},
        {"psd", 13, Psd(), 0, Reference, HugePsd},
        {"tga", 6, Tga(), 0, Reference, HugeTga},
        {"pic", 4, Pic(), 0, Reference, HugePic},
        {"ppm", 9, Pnm(true), 0, Reference, HugePnm},
        {"pgm", 9, Pnm(false), 0, GreyReference, HugePnm},
    };
    dir = new zt::TempDir();
  }
  static void TearDownTestSuite() {
    delete formats;
    delete dir;
  }

  // A fresh decoder for each call. An empty DrawSize yields the full-size picture, as the scaling
  // test's first case shows.
  static gfx::Bitmap Decode(const Bytes& bytes, int kind,
                            std::int64_t maxPixels = platform::kPicturePixelBudget, DrawSize drawSize = {}) {
    Win32PictureDecoder decoder;
    return decoder.DecodeBytes(bytes, kind, maxPixels, drawSize);
  }

  // The largest difference of any channel between the picture and `expected`; of the
  // brightness alone for a lossy picture, whose colours are stored at half resolution.
  static int WorstDifference(const gfx::Bitmap& picture, gfx::Pixel (*expected)(int, int), bool lossy) {
    // Brightness with the weights 0.299, 0.587 and 0.114 in integers. For example, colour (220,
    // 30, 40) gives 87950 / 1000 = 87.
    const auto brightness = [](gfx::Pixel p) {
      return (299 * gfx::PixelRed(p) + 587 * gfx::PixelGreen(p) + 114 * gfx::PixelBlue(p)) / 1000;
    };
    int worst = 0;
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        const gfx::Pixel p = picture.GetPixel(x, y), e = expected(x, y);
        if (lossy) {
          worst = std::max(worst, std::abs(brightness(p) - brightness(e)));
          continue;
        }
        worst = std::max({worst, std::abs(gfx::PixelRed(p) - gfx::PixelRed(e)),
                          std::abs(gfx::PixelGreen(p) - gfx::PixelGreen(e)),
                          std::abs(gfx::PixelBlue(p) - gfx::PixelBlue(e))});
      }
    }
    return worst;
  }

  static std::vector<Format>* formats;
  static zt::TempDir* dir;
};

std::vector<Format>* Win32PictureDecoderTest::formats = nullptr;
zt::TempDir* Win32PictureDecoderTest::dir = nullptr;

TEST_F(Win32PictureDecoderTest, EveryKindDecodesToItsPixelsFromMemoryAndFromAFile) {
  for (const Format& f : *formats) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.bytes.empty());
    const std::string path = dir->File("picture");
    zt::WriteFile(path, f.bytes);
    Win32PictureDecoder decoder;
    const gfx::Bitmap fromMemory = decoder.DecodeBytes(f.bytes, f.kind);
    const gfx::Bitmap fromFile = decoder.DecodeFile(path, f.kind);
    for (const gfx::Bitmap* picture : {&fromMemory, &fromFile}) {
      ASSERT_EQ(picture->Bounds(), (gfx::Rect{0, 0, kWidth, kHeight}));
      // Only kind 2 (JPEG) is compared by brightness.
      EXPECT_LE(WorstDifference(*picture, f.expected, f.kind == 2), f.tolerance);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          ASSERT_EQ(picture->GetPixel(x, y) >> 24, 0u) << "the X byte at " << x << "," << y;
    }
  }
}

TEST_F(Win32PictureDecoderTest, CutOffOrDamagedFilesGiveNothing) {
  for (const Format& f : *formats) {
    SCOPED_TRACE(f.name);
    // For each format: half the file, the file one byte short (only where the last byte is picture
    // data), the first 30 bytes, the signature flipped, and nothing at all. Each must decode to an
    // empty bitmap.
    const std::size_t half = f.bytes.size() / 2;
    EXPECT_TRUE(Decode(Bytes(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(half)), f.kind).IsEmpty())
        << "half";
    if (f.lastByteIsPicture) {
      EXPECT_TRUE(Decode(Bytes(f.bytes.begin(), f.bytes.end() - 1), f.kind).IsEmpty()) << "one byte short";
    }
    EXPECT_TRUE(Decode(Bytes(f.bytes.begin(), f.bytes.begin() + 30), f.kind).IsEmpty()) << "header only";
    Bytes damaged = f.bytes;
    // XOR with 0x5A changes each of the first four bytes.
    for (std::size_t i = 0; i < 4; ++i) damaged[i] ^= 0x5A;
    EXPECT_TRUE(Decode(damaged, f.kind).IsEmpty()) << "damaged signature";
    EXPECT_TRUE(Decode({}, f.kind).IsEmpty()) << "empty";
  }
}

TEST_F(Win32PictureDecoderTest, AHeaderClaimingAHugePictureGivesNothing) {
  for (const Format& f : *formats) {
    Bytes bytes = f.bytes;
    f.makeHuge(bytes);
    EXPECT_TRUE(Decode(bytes, f.kind).IsEmpty()) << f.name;
  }
  // A GIF's image larger than its small screen: the image is what a decoder allocates.
  Bytes gif = ReferenceGif();
  // The 13-byte header, 256 * 3 table bytes and the 8-byte control extension put the descriptor at
  // 789. Its width is at +5 and its height at +7.
  const std::size_t descriptor = 13 + 256 * 3 + 8;
  ASSERT_EQ(gif[descriptor], 0x2C);
  Put16Le(gif, descriptor + 5, 60000);
  Put16Le(gif, descriptor + 7, 60000);
  EXPECT_TRUE(Decode(gif, 11).IsEmpty());
}

TEST_F(Win32PictureDecoderTest, EveryKindHonoursThePixelBudgetItIsGiven) {
  for (const Format& f : *formats) {
    // The budget is exact: 37 * 21 = 777 pixels. A budget of 776 must fail and 777 must decode.
    EXPECT_TRUE(Decode(f.bytes, f.kind, kWidth * kHeight - 1).IsEmpty()) << f.name;
    EXPECT_EQ(Decode(f.bytes, f.kind, kWidth * kHeight).Width(), kWidth) << f.name;
  }
}

// A picture followed by gigabytes of source that are never there to be read.
class PaddedSource : public platform::PictureSource {
 public:
  // Keeps a reference to `bytes`, which must outlive the source. Size reports `size` whatever the
  // bytes hold.
  PaddedSource(const Bytes& bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    // Clamps the read to the reported size; an offset at or past the end yields 0. Bytes beyond
    // the picture read as zeros.
    const std::size_t n = std::size_t(std::min<std::uint64_t>(length, size_ - std::min(offset, size_)));
    std::memset(buffer, 0, n);
    if (offset < bytes_.size()) {
      std::memcpy(buffer, bytes_.data() + offset,
                  std::min<std::size_t>(n, bytes_.size() - std::size_t(offset)));
    }
    // The total handed out, so the test can check how far a decoder reads.
    read += n;
    return n;
  }
  std::uint64_t read = 0;

 private:
  const Bytes& bytes_;
  std::uint64_t size_;
};

TEST_F(Win32PictureDecoderTest, APictureAtTheStartOfAHugeSourceIsReadNoFurtherThanItNeeds) {
  for (const Format& f : *formats) {
    // A 3 GiB source. At most 256 KiB past the picture may be read.
    PaddedSource source(f.bytes, 3ULL << 30);
    Win32PictureDecoder decoder;
    const gfx::Bitmap picture = decoder.Decode(source, f.kind);
    EXPECT_EQ(picture.Width(), kWidth) << f.name;
    EXPECT_LE(source.read, f.bytes.size() + 256 * 1024) << f.name;
  }
}

TEST_F(Win32PictureDecoderTest, TheKindChoosesTheDecoder) {
  // Only kind 15 decodes PNG. Every other kind in the list, and the unknown -1, 0 and 99, must
  // give nothing.
  const Bytes png = Png();
  // Kinds without a decoder, and kinds whose decoder does not read PNG.
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1, 0, 99}) {
    EXPECT_TRUE(Decode(png, kind).IsEmpty()) << kind;
  }
  EXPECT_FALSE(Decode(png, 15).IsEmpty());
  // A Targa file carries no signature; one given as another stb kind is still refused.
  for (int kind : {4, 9, 13}) EXPECT_TRUE(Decode(Tga(), kind).IsEmpty()) << kind;

  Win32PictureDecoder decoder;
  // A missing file, a folder and a device name must all give nothing.
  EXPECT_TRUE(decoder.DecodeFile(dir->File("missing.png"), 15).IsEmpty());
  EXPECT_TRUE(decoder.DecodeFile(dir->Path(), 15).IsEmpty());  // a folder
  EXPECT_TRUE(decoder.DecodeFile("NUL", 15).IsEmpty());        // a device
}

TEST_F(Win32PictureDecoderTest, AGifIsItsFirstImageOnItsLogicalScreen) {
  // An image placed inside a larger screen, with a transparent colour, then a second image.
  const auto index = [](int x, int y) { return x == 1 && y == 1 ? 6 : (x + y) % 6; };
  // An 8 x 4 image at 5,3 on a 20 x 12 screen, with index 6 transparent at its 1,1, then a
  // full-screen image of index 4. Only the first image may show, and everything outside it is
  // black.
  const Bytes gif = Gif(20, 12, {{5, 3, 8, 4, index, 6}, {0, 0, 20, 12, [](int, int) { return 4; }}});
  const gfx::Bitmap picture = Decode(gif, 11);
  ASSERT_EQ(picture.Bounds(), (gfx::Rect{0, 0, 20, 12}));
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 13 && y >= 3 && y < 7;
      // Index 6 is black in the table, and it is also what the transparent pixel and the rest of
      // the screen come out as.
      const int i = inside ? index(x - 5, y - 3) : 6;
      EXPECT_EQ(picture.GetPixel(x, y), i < 6 ? kColours[i] : gfx::kBlack) << x << "," << y;
    }
  }
  // An image reaching past its screen is cut to it.
  const gfx::Bitmap cut = Decode(Gif(10, 10, {{6, 6, 8, 8, [](int, int) { return 1; }}}), 11);
  ASSERT_EQ(cut.Bounds(), (gfx::Rect{0, 0, 10, 10}));
  EXPECT_EQ(cut.GetPixel(9, 9), kColours[1]);
  EXPECT_EQ(cut.GetPixel(5, 5), gfx::kBlack);
}

TEST_F(Win32PictureDecoderTest, TransparentPartsComeOutComposedOverBlack) {
  // A spread of alpha values across the picture.
  const auto alpha = [](int x, int y) { return std::uint8_t((x * 7 + y * 11) % 256); };
  const auto over = [&](int x, int y) {
    const gfx::Pixel p = Reference(x, y);
    const unsigned a = alpha(x, y);
    // Composing over black scales each channel by alpha, rounded. For example, 220 at alpha 128
    // gives (28160 + 127) / 255 = 110.
    auto c = [a](unsigned v) { return std::uint8_t((v * a + 127) / 255); };
    return gfx::MakePixel(c(gfx::PixelRed(p)), c(gfx::PixelGreen(p)), c(gfx::PixelBlue(p)));
  };
  const Bytes png = WicEncode(GUID_ContainerFormatPng, kWidth, kHeight,
                              Pixels(kWidth, kHeight, Reference, alpha), GUID_WICPixelFormat32bppBGRA);
  // The PNG is encoded from BGRA so that the alpha is kept, and the Targa is 32-bit with the same
  // alpha. Each channel may be off by 1.
  for (const auto& [name, bytes, kind] : {std::tuple{"png", png, 15}, std::tuple{"tga", Tga(32, alpha), 6}}) {
    const gfx::Bitmap picture = Decode(bytes, kind);
    ASSERT_EQ(picture.Bounds(), (gfx::Rect{0, 0, kWidth, kHeight})) << name;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const gfx::Pixel p = picture.GetPixel(x, y), e = over(x, y);
        ASSERT_LE(std::abs(gfx::PixelRed(p) - gfx::PixelRed(e)), 1) << name << " at " << x << "," << y;
        ASSERT_LE(std::abs(gfx::PixelGreen(p) - gfx::PixelGreen(e)), 1) << name << " at " << x << "," << y;
        ASSERT_LE(std::abs(gfx::PixelBlue(p) - gfx::PixelBlue(e)), 1) << name << " at " << x << "," << y;
        ASSERT_EQ(p >> 24, 0u);
      }
    }
  }
}

// Stored as four flat quarters: red, green over blue, white.
constexpr gfx::Pixel kRed = gfx::MakePixel(230, 20, 20), kGreen = gfx::MakePixel(20, 200, 40),
                     kBlue = gfx::MakePixel(20, 40, 220), kWhite = gfx::MakePixel(250, 250, 250);
// A 64 x 32 picture with one flat colour in each quarter, so that lossy decoding still keeps the
// corners apart.
constexpr int kPhotoWidth = 64, kPhotoHeight = 32;
std::function<gfx::Pixel(int, int)> Quarters(int width, int height) {
  return [=](int x, int y) {
    return y < height / 2 ? (x < width / 2 ? kRed : kGreen) : (x < width / 2 ? kBlue : kWhite);
  };
}

// 40 per channel allows for JPEG's loss.
bool Near(gfx::Pixel a, gfx::Pixel b) {
  return std::abs(gfx::PixelRed(a) - gfx::PixelRed(b)) <= 40 &&
         std::abs(gfx::PixelGreen(a) - gfx::PixelGreen(b)) <= 40 &&
         std::abs(gfx::PixelBlue(a) - gfx::PixelBlue(b)) <= 40;
}

// For each orientation 1 to 8, the colours expected at the four quarters once the picture is
// upright. For example, 6 turns it clockwise, so the blue lower-left ends up top-left and red
// top-right.
TEST_F(Win32PictureDecoderTest, APhotoComesOutUprightWhateverItsOrientation) {
  struct Case {
    int orientation;
    gfx::Pixel topLeft, topRight, bottomLeft, bottomRight;
  } cases[] = {
      {1, kRed, kGreen, kBlue, kWhite}, {2, kGreen, kRed, kWhite, kBlue}, {3, kWhite, kBlue, kGreen, kRed},
      {4, kBlue, kWhite, kRed, kGreen}, {5, kRed, kBlue, kGreen, kWhite}, {6, kBlue, kRed, kWhite, kGreen},
      {7, kWhite, kGreen, kBlue, kRed}, {8, kGreen, kWhite, kRed, kBlue},
  };
  const Bytes jpeg = Jpeg(kPhotoWidth, kPhotoHeight, Quarters(kPhotoWidth, kPhotoHeight));
  for (const Case& c : cases) {
    for (const auto& [name, bytes, kind] :
         {std::tuple{"jpeg", WithExifOrientation(jpeg, c.orientation), 2},
          std::tuple{"tiff",
                     Tiff(c.orientation, kPhotoWidth, kPhotoHeight, Quarters(kPhotoWidth, kPhotoHeight)),
                     5}}) {
      SCOPED_TRACE(std::string(name) + " orientation " + std::to_string(c.orientation));
      const gfx::Bitmap picture = Decode(bytes, kind);
      // Orientations 5 to 8 swap width and height.
      const bool turned = c.orientation >= 5;
      ASSERT_EQ(picture.Width(), turned ? kPhotoHeight : kPhotoWidth);
      ASSERT_EQ(picture.Height(), turned ? kPhotoWidth : kPhotoHeight);
      const int w = picture.Width(), h = picture.Height();
      // Quarter points sample the middle of each block, away from the blurred edges.
      EXPECT_TRUE(Near(picture.GetPixel(w / 4, h / 4), c.topLeft));
      EXPECT_TRUE(Near(picture.GetPixel(3 * w / 4, h / 4), c.topRight));
      EXPECT_TRUE(Near(picture.GetPixel(w / 4, 3 * h / 4), c.bottomLeft));
      EXPECT_TRUE(Near(picture.GetPixel(3 * w / 4, 3 * h / 4), c.bottomRight));
    }
  }
  // Other pictures are upright as stored, whatever their bytes hold.
  const gfx::Bitmap png =
      Decode(WicEncode(GUID_ContainerFormatPng, kPhotoWidth, kPhotoHeight,
                       Pixels(kPhotoWidth, kPhotoHeight, Quarters(kPhotoWidth, kPhotoHeight))),
             15);
  // Without an orientation the PNG keeps its stored 64-pixel width.
  ASSERT_EQ(png.Width(), kPhotoWidth);
}

TEST_F(Win32PictureDecoderTest, AJpegDrawnSmallerDecodesAtTheSmallestScaleThatCoversItsFit) {
  // The cases show reductions of 1, 1/2, 1/4 and 1/8, never an enlargement. 64 x 64 fits 256 x 128
  // at 64 x 32, which 1/4 gives. 65 x 64 needs 65 columns, so 1/2 gives 128 x 64. 8 x 8 still gets
  // 1/8, that is 32 x 16.
  const Bytes jpeg = Jpeg(256, 128, Quarters(256, 128));
  struct Case {
    DrawSize box;
    int width, height;
  } cases[] = {
      {{}, 256, 128},      {{1920, 1080}, 256, 128}, {{64, 64}, 64, 32},
      {{65, 64}, 128, 64}, {{32, 16}, 32, 16},       {{8, 8}, 32, 16},
  };
  for (const Case& c : cases) {
    const gfx::Bitmap picture = Decode(jpeg, 2, platform::kPicturePixelBudget, c.box);
    EXPECT_EQ(picture.Width(), c.width) << c.box.width << "x" << c.box.height;
    EXPECT_EQ(picture.Height(), c.height) << c.box.width << "x" << c.box.height;
    if (!picture.IsEmpty()) {
      EXPECT_TRUE(Near(picture.GetPixel(picture.Width() / 4, picture.Height() / 4), kRed))
          << std::hex << picture.GetPixel(picture.Width() / 4, picture.Height() / 4);
      EXPECT_TRUE(Near(picture.GetPixel(3 * picture.Width() / 4, 3 * picture.Height() / 4), kWhite))
          << std::hex << picture.GetPixel(3 * picture.Width() / 4, 3 * picture.Height() / 4);
    }
  }
  // A turned photo is reduced for the fit of its upright size.
  const gfx::Bitmap turned = Decode(WithExifOrientation(jpeg, 6), 2, platform::kPicturePixelBudget, {32, 64});
  EXPECT_EQ(turned.Width(), 32);
  EXPECT_EQ(turned.Height(), 64);
}

}  // namespace

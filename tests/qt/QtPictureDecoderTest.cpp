// Pictures of every kind the Linux backend reads, made by real encoders at test time (Qt's
// image writers, ImageMagick's convert, ffmpeg), decoded from memory and from files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e/Process.h"
#include "picture/ComPicture.h"
#include "platform/qt/QtBackend.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 37, kHeight = 21;  // odd sizes: row padding and partial blocks

// The encoders are found on PATH, which RunProcess does not search; env does.
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/env");
  return zt::RunProcess(args, {}).exitCode;
}

// Six flat colours in 8 x 8 blocks.
QImage Reference() {
  static const QRgb colours[] = {qRgb(220, 30, 40),  qRgb(20, 160, 60),   qRgb(30, 50, 210),
                                 qRgb(240, 230, 20), qRgb(255, 255, 255), qRgb(10, 10, 10)};
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, colours[(x / 8 + (y / 8) * 5) % 6]);
  }
  return image;
}

void Put16Le(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void Put16Be(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}
void Put32Le(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void Put32Be(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}
std::uint32_t Get32Le(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Header patches that make a file claim a huge picture (each format's largest size field).
void HugeBmp(Bytes& b) {
  Put32Le(b, 18, 100000);
  Put32Le(b, 22, 100000);
}
void HugePng(Bytes& b) {
  Put32Be(b, 16, 100000);
  Put32Be(b, 20, 100000);
  Put32Be(b, 29, Crc32(&b[12], 17));  // IHDR's checksum, so the header stays valid
}
void HugeJpeg(Bytes& b) {
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC1 || b[i + 1] == 0xC2)) {
      Put16Be(b, i + 5, 65000);
      Put16Be(b, i + 7, 65000);
      return;
    }
  }
  FAIL() << "no frame header";
}
void HugeGif(Bytes& b) {
  Put16Le(b, 6, 65000);
  Put16Le(b, 8, 65000);
  const std::size_t table = (b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0;
  for (std::size_t i = 13 + table; i + 9 < b.size(); ++i) {
    if (b[i] == 0x2C) {  // image descriptor
      Put16Le(b, i + 5, 65000);
      Put16Le(b, i + 7, 65000);
      return;
    }
  }
  FAIL() << "no image descriptor";
}
void HugeTiff(Bytes& b) {
  ASSERT_EQ(b[0], 'I') << "little-endian TIFF expected";
  const std::size_t ifd = Get32Le(b, 4);
  const std::size_t entries = b[ifd] | b[ifd + 1] << 8;
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t at = ifd + 2 + 12 * e;
    const unsigned tag = b[at] | b[at + 1] << 8, type = b[at + 2] | b[at + 3] << 8;
    if (tag != 256 && tag != 257) continue;  // ImageWidth, ImageLength
    if (type == 3) Put16Le(b, at + 8, 65000);
    if (type == 4) Put32Le(b, at + 8, 100000);
  }
}
void HugeNetpbm(Bytes& b) {
  const std::string text(b.begin(), b.end());
  const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight);
  const std::size_t at = text.find(size);
  ASSERT_NE(at, std::string::npos);
  const std::string huge = "100000 100000";
  b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + size.size()));
  b.insert(b.begin() + std::ptrdiff_t(at), huge.begin(), huge.end());
}
void HugeTga(Bytes& b) {
  Put16Le(b, 12, 65000);
  Put16Le(b, 14, 65000);
}
void HugePcx(Bytes& b) {
  Put16Le(b, 8, 64999 + (b[4] | b[5] << 8));
  Put16Le(b, 10, 64999 + (b[6] | b[7] << 8));
}
void HugeSgi(Bytes& b) {
  Put16Be(b, 6, 65000);
  Put16Be(b, 8, 65000);
}
void HugePsd(Bytes& b) {
  Put32Be(b, 14, 100000);
  Put32Be(b, 18, 100000);
}

// Damage that leaves no picture: the format's signature or type byte.
void BreakFirstBytes(Bytes& b) {
  for (std::size_t i = 0; i < 4 && i < b.size(); ++i) b[i] = std::uint8_t(~b[i]);
}
void BreakTga(Bytes& b) { b[2] = 0x7F; }  // no such image type

enum class Tone { Colour, Grey, Mono };

struct Format {
  std::string file;                                              // its name gives the kind
  std::function<bool(const QImage&, const std::string&)> write;  // writes `file`
  Tone tone;
  int tolerance;  // per channel; 0 for lossless kinds
  std::function<void(Bytes&)> makeHuge;
  std::function<void(Bytes&)> corrupt;
};

auto Qt(const char* format, int quality = -1) {
  return [=](const QImage& image, const std::string& path) {
    return image.save(QString::fromStdString(path), format, quality);
  };
}
auto Convert(std::vector<std::string> options, std::string prefix = "") {
  return [=](const QImage& image, const std::string& path) {
    const std::string source = path + ".src.png";
    if (!image.save(QString::fromStdString(source), "PNG")) return false;
    std::vector<std::string> args{"convert", source};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(prefix + path);
    return RunTool(args) == 0;
  };
}
auto Ffmpeg(std::vector<std::string> options) {
  return [=](const QImage& image, const std::string& path) {
    const std::string source = path + ".src.png";
    if (!image.save(QString::fromStdString(source), "PNG")) return false;
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-y", "-i", source};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    return RunTool(args) == 0;
  };
}

// The footer of a Targa 2.0 file, which Qt's reader asks for.
auto WithTargaFooter(std::function<bool(const QImage&, const std::string&)> write) {
  return [=](const QImage& image, const std::string& path) {
    if (!write(image, path)) return false;
    Bytes bytes = zt::ReadFile(path);
    const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    bytes.insert(bytes.end(), footer, footer + sizeof footer);
    zt::WriteFile(path, bytes);
    return true;
  };
}

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"qt.bmp", Qt("BMP"), Tone::Colour, 0, HugeBmp, BreakFirstBytes},
      {"qt.jpg", Qt("JPEG", 95), Tone::Colour, 12, HugeJpeg, BreakFirstBytes},
      {"qt.png", Qt("PNG"), Tone::Colour, 0, HugePng, BreakFirstBytes},
      {"qt.tiff", Qt("TIFF"), Tone::Colour, 0, HugeTiff, BreakFirstBytes},
      {"qt.ppm", Qt("PPM"), Tone::Colour, 0, HugeNetpbm, BreakFirstBytes},
      {"qt.pgm", Qt("PGM"), Tone::Grey, 0, HugeNetpbm, BreakFirstBytes},
      {"qt.pbm", Qt("PBM"), Tone::Mono, 0, HugeNetpbm, BreakFirstBytes},
      {"im.gif", Convert({}), Tone::Colour, 0, HugeGif, BreakFirstBytes},
      {"ff.gif",
       Ffmpeg({"-vf", "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none"}),
       Tone::Colour, 0, HugeGif, BreakFirstBytes},
      {"im.tga", Convert({"-orient", "TopLeft", "-compress", "None"}), Tone::Colour, 0, HugeTga, BreakTga},
      {"v2.tga", WithTargaFooter(Convert({"-orient", "TopLeft", "-compress", "None"})), Tone::Colour, 0,
       HugeTga, BreakTga},
      {"ff.tga", Ffmpeg({}), Tone::Colour, 0, HugeTga, BreakTga},  // run-length coded
      {"im.pcx", Convert({}), Tone::Colour, 0, HugePcx, BreakFirstBytes},
      {"ff.pcx", Ffmpeg({}), Tone::Colour, 0, HugePcx, BreakFirstBytes},
      {"im.rgb", Convert({"-compress", "None"}, "SGI:"), Tone::Colour, 0, HugeSgi, BreakFirstBytes},
      {"ff.sgi", Ffmpeg({}), Tone::Colour, 0, HugeSgi, BreakFirstBytes},  // run-length coded
      {"im.psd", Convert({"-type", "TrueColor", "-compress", "None"}), Tone::Colour, 0, HugePsd,
       BreakFirstBytes},
  };
  return formats;
}

// The pixels each tone should decode to, as 0x00RRGGBB.
QImage Expected(Tone tone) {
  const QImage reference = Reference();
  switch (tone) {
    case Tone::Colour:
      return reference;
    case Tone::Grey:
      return reference.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    case Tone::Mono:
      return reference.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
          .convertToFormat(QImage::Format_RGB32);
  }
  return {};
}

QImage Source(Tone tone) {
  const QImage reference = Reference();
  switch (tone) {
    case Tone::Colour:
      return reference;
    case Tone::Grey:
      return reference.convertToFormat(QImage::Format_Grayscale8);
    case Tone::Mono:
      return reference.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  }
  return {};
}

// The largest channel difference between the picture and the expected image. A lossy kind
// is judged inside the flat blocks, away from the edges that its compression blurs.
int WorstDifference(const CComPicture& picture, const QImage& expected, bool lossy) {
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (lossy && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5)) continue;
      const gfx::Pixel p = picture.Bitmap->Pixels.GetPixel(x, y);
      const QRgb e = expected.pixel(x, y);
      worst = std::max({worst, std::abs(int(gfx::PixelRed(p)) - qRed(e)),
                        std::abs(int(gfx::PixelGreen(p)) - qGreen(e)),
                        std::abs(int(gfx::PixelBlue(p)) - qBlue(e))});
    }
  }
  return worst;
}

class QtPictureDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new zt::TempDir();
    for (const Format& f : Formats()) {
      ASSERT_TRUE(f.write(Source(f.tone), dir->File(f.file))) << "cannot make " << f.file;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override { platform::Install(backend.services()); }
  void TearDown() override { platform::Install({}); }

  // A picture of the test's own colour, so that a loader that wrongly changes it shows.
  static void Prefill(CComPicture& picture) { ASSERT_EQ(picture.Create(3, 2, 0x00ABCDEF), 1); }
  static bool Untouched(const CComPicture& picture) {
    return picture.Width() == 3 && picture.Height() == 2 &&
           gfx::SameRgb(picture.Bitmap->Pixels.GetPixel(2, 1), gfx::ColorRefToPixel(0x00ABCDEF));
  }
  // Loads `bytes` named `name` both ways: from memory and from a file of that name.
  static void ExpectRefused(const Bytes& bytes, const std::string& name, const std::string& what) {
    const std::string path = dir->File("refused-" + name);
    zt::WriteFile(path, bytes);
    CComPicture fromStream, fromFile;
    Prefill(fromStream);
    Prefill(fromFile);
    EXPECT_EQ(fromStream.LoadFromStream(bytes, name), 0) << what << " " << name;
    EXPECT_EQ(fromFile.LoadFromFile(path), 0) << what << " " << name;
    EXPECT_TRUE(Untouched(fromStream)) << what << " " << name;
    EXPECT_TRUE(Untouched(fromFile)) << what << " " << name;
  }

  static zt::TempDir* dir;
  platform::qt::QtBackend backend;
};

zt::TempDir* QtPictureDecoderTest::dir = nullptr;

TEST_F(QtPictureDecoderTest, EveryKindDecodesToTheEncodedPixelsFromMemoryAndFromAFile) {
  for (const Format& f : Formats()) {
    const std::string path = dir->File(f.file);
    const Bytes bytes = zt::ReadFile(path);
    CComPicture fromStream, fromFile;
    ASSERT_EQ(fromStream.LoadFromStream(bytes, f.file), 1) << f.file;
    ASSERT_EQ(fromFile.LoadFromFile(path), 1) << f.file;
    for (const CComPicture* picture : {&fromStream, &fromFile}) {
      ASSERT_EQ(picture->GetRect(), (gfx::Rect{0, 0, kWidth, kHeight})) << f.file;
      EXPECT_LE(WorstDifference(*picture, Expected(f.tone), f.tolerance > 0), f.tolerance) << f.file;
      EXPECT_EQ(picture->Bitmap->Pixels.GetPixel(5, 5) >> 24, 0u) << f.file << ": the X byte is 0";
    }
  }
}

TEST_F(QtPictureDecoderTest, CutOffOrDamagedFilesGiveNothing) {
  for (const Format& f : Formats()) {
    const Bytes bytes = zt::ReadFile(dir->File(f.file));
    ExpectRefused(Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)), f.file, "half");
    ExpectRefused(
        Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min<std::size_t>(bytes.size(), 30))), f.file,
        "header only");
    Bytes damaged = bytes;
    f.corrupt(damaged);
    ExpectRefused(damaged, f.file, "damaged");
    ExpectRefused({}, f.file, "empty");
  }
}

TEST_F(QtPictureDecoderTest, AHeaderClaimingAHugePictureGivesNothing) {
  for (const Format& f : Formats()) {
    Bytes bytes = zt::ReadFile(dir->File(f.file));
    f.makeHuge(bytes);
    ExpectRefused(bytes, f.file, "huge");
  }
}

TEST_F(QtPictureDecoderTest, TheKindOfTheNameChoosesTheDecoder) {
  const Bytes png = zt::ReadFile(dir->File("qt.png"));
  // Kinds without a decoder, and a kind whose decoder does not read PNG.
  for (const std::string name : {"picture.psp", "picture.cut", "picture.rla", "picture", "picture.jpg"}) {
    ExpectRefused(png, name, "other kind");
  }
  CComPicture picture;
  EXPECT_EQ(picture.LoadFromFile(dir->File("missing.png")), 0);
  EXPECT_EQ(picture.LoadFromFile(dir->Path()), 0);  // a folder
  EXPECT_FALSE(picture.Bitmap);
}

TEST_F(QtPictureDecoderTest, AnAnimatedGifGivesItsFirstFrame) {
  QImage second = Reference();
  second.invertPixels();
  const std::string first = dir->File("frame1.png"), next = dir->File("frame2.png"),
                    gif = dir->File("anim.gif");
  ASSERT_TRUE(Reference().save(QString::fromStdString(first)));
  ASSERT_TRUE(second.save(QString::fromStdString(next)));
  ASSERT_EQ(RunTool({"convert", "-delay", "10", first, next, "-loop", "0", gif}), 0);
  CComPicture picture;
  ASSERT_EQ(picture.LoadFromFile(gif), 1);
  ASSERT_EQ(picture.GetRect(), (gfx::Rect{0, 0, kWidth, kHeight}));
  EXPECT_EQ(WorstDifference(picture, Reference(), false), 0);
}

TEST_F(QtPictureDecoderTest, ASavedPictureReadsBackWithTheSamePixels) {
  CComPicture picture, loaded;
  ASSERT_EQ(picture.Create(kWidth, kHeight, 0), 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      picture.Bitmap->Pixels.SetPixel(x, y, gfx::MakePixel(std::uint8_t(x * 7), std::uint8_t(y * 12), 99));
    }
  }
  const std::string path = dir->File("zemradsk.bmp");
  ASSERT_EQ(picture.SaveToFile(path), 1);
  ASSERT_EQ(loaded.LoadFromFile(path), 1);
  ASSERT_EQ(loaded.GetRect(), picture.GetRect());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_TRUE(gfx::SameRgb(loaded.Bitmap->Pixels.GetPixel(x, y), picture.Bitmap->Pixels.GetPixel(x, y)))
          << x << "," << y;
    }
  }
}

}  // namespace

namespace {

// A picture's bytes at the start of a source `size` bytes long, zeros after them; counts the
// bytes read and traps reads outside the source.
class PaddedSource : public platform::PictureSource {
 public:
  PaddedSource(Bytes head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    EXPECT_LE(offset, size_);
    if (offset >= size_) return 0;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(length, size_ - offset));
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < n; ++i)
      out[i] = offset + i < head_.size() ? head_[std::size_t(offset + i)] : 0;
    read += n;
    return n;
  }
  std::uint64_t read = 0;

 private:
  Bytes head_;
  std::uint64_t size_;
};

constexpr std::uint64_t kThreeGigabytes = std::uint64_t(3) << 30;

platform::PictureDecoder& Decoder() { return *platform::Current().decoder; }

// The files FFmpeg decodes: it takes a file whole, so these come with a size limit. A Targa
// file at the start of a larger source also lacks the footer that Qt's reader looks for at
// the end.
bool ReadWhole(const std::string& file) {
  for (const char* suffix : {".pcx", ".rgb", ".sgi", ".psd", ".tga"}) {
    if (file.ends_with(suffix)) return true;
  }
  return false;
}

TEST_F(QtPictureDecoderTest, APictureAtTheStartOfAHugeSourceIsReadNoFurtherThanItNeeds) {
  // Kinds read in place stop at the picture's end; the whole-file kinds refuse a source
  // larger than their budget before reading past the header.
  for (const Format& f : Formats()) {
    const Bytes bytes = zt::ReadFile(dir->File(f.file));
    PaddedSource source(bytes, kThreeGigabytes);
    const gfx::Bitmap picture = Decoder().Decode(source, PictureKindOf(f.file));
    EXPECT_EQ(picture.IsEmpty(), ReadWhole(f.file)) << f.file;
    EXPECT_LE(source.read, bytes.size() + 128 * 1024) << f.file;
  }
}

TEST_F(QtPictureDecoderTest, EveryKindHonoursThePixelBudgetItIsGiven) {
  for (const Format& f : Formats()) {
    const Bytes bytes = zt::ReadFile(dir->File(f.file));
    const int kind = PictureKindOf(f.file);
    EXPECT_TRUE(Decoder().DecodeBytes(bytes, kind, kWidth * kHeight - 1).IsEmpty()) << f.file;
    EXPECT_EQ(Decoder().DecodeBytes(bytes, kind, kWidth * kHeight).Width(), kWidth) << f.file;
    EXPECT_EQ(Decoder().DecodeFile(dir->File(f.file), kind, kWidth * kHeight - 1).Width(), 0) << f.file;
  }
}

// Pixel formats the readers produce besides 32-bit ones, each on a picture taller than the
// bands it is converted in, come out as Qt composes them over black.
TEST_F(QtPictureDecoderTest, EveryPixelFormatComesOutComposedOverBlackWithoutItsXByte) {
  QImage source(53, 150, QImage::Format_ARGB32);
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x)
      source.setPixel(x, y, qRgba(x * 4, y, 255 - x * 2, (x * 5 + y) % 256));
  }
  const struct {
    const char* name;
    QImage image;
  } cases[] = {
      {"argb.png", source},
      {"rgb.png", source.convertToFormat(QImage::Format_RGB32)},
      {"deep.png", source.convertToFormat(QImage::Format_RGBA64)},
      {"deep-opaque.png", source.convertToFormat(QImage::Format_RGBX64)},
      {"grey.png", source.convertToFormat(QImage::Format_Grayscale8)},
      {"indexed.png", source.convertToFormat(QImage::Format_Indexed8)},
      {"mono.png", source.convertToFormat(QImage::Format_Mono)},
      {"argb.tiff", source},
  };
  for (const auto& c : cases) {
    const std::string path = dir->File(c.name);
    ASSERT_TRUE(c.image.save(QString::fromStdString(path))) << c.name;
    const QImage expected =
        QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    CComPicture picture;
    ASSERT_EQ(picture.LoadFromFile(path), 1) << c.name;
    ASSERT_EQ(picture.GetRect(), (gfx::Rect{0, 0, 53, 150})) << c.name;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 53; ++x) {
        ASSERT_EQ(picture.Bitmap->Pixels.GetPixel(x, y), expected.pixel(x, y) & 0x00FFFFFFu)
            << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(QtPictureDecoderTest, APipeNamedLikeAPictureIsNotWaitedOn) {
  const std::string pipe = dir->File("pipe.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  CComPicture picture;
  EXPECT_EQ(picture.LoadFromFile(pipe), 0);
  EXPECT_FALSE(picture.Bitmap);
}

}  // namespace

namespace {

// ---- Camera photos: DCT scaling and orientation ----

const QRgb kMark = qRgb(230, 20, 20), kField = qRgb(20, 40, 220);

// A JPEG of `width` x `height` in one colour with its top-left `mark` x `mark` block marked.
Bytes MarkedJpeg(int width, int height, int mark) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kField);
  for (int y = 0; y < mark; ++y) {
    for (int x = 0; x < mark; ++x) image.setPixel(x, y, kMark);
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  EXPECT_TRUE(writer.write(image));
  return Bytes(data.begin(), data.end());
}

// The JPEG with a minimal EXIF block holding only an orientation, right after its SOI.
Bytes WithOrientation(Bytes jpeg, int orientation) {
  Bytes app1 = {0xFF, 0xE1,
                0,    34,
                'E',  'x',
                'i',  'f',
                0,    0,  // marker, length, EXIF name
                'M',  'M',
                0,    42,
                0,    0,
                0,    8,  // big-endian TIFF, IFD at 8
                0,    1,  // one entry
                0x01, 0x12,
                0,    3,
                0,    0,
                0,    1,  // orientation, SHORT, count 1
                0,    std::uint8_t(orientation),
                0,    0,  // its value
                0,    0,
                0,    0};  // no further IFD
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

bool Near(gfx::Pixel p, QRgb c) {
  return std::abs(int(gfx::PixelRed(p)) - qRed(c)) < 40 &&
         std::abs(int(gfx::PixelGreen(p)) - qGreen(c)) < 40 &&
         std::abs(int(gfx::PixelBlue(p)) - qBlue(c)) < 40;
}

// The corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) the mark is in.
int MarkedCorner(const gfx::Bitmap& picture) {
  const std::int32_t r = picture.Width() - 3, b = picture.Height() - 3;
  const gfx::Pixel corners[] = {picture.GetPixel(2, 2), picture.GetPixel(r, 2), picture.GetPixel(r, b),
                                picture.GetPixel(2, b)};
  int found = -1;
  for (int i = 0; i < 4; ++i) {
    if (Near(corners[i], kMark))
      found = found == -1 ? i : -2;
    else if (!Near(corners[i], kField))
      return -3;
  }
  return found;
}

// One 6000 x 4000 camera-sized picture for all the photo tests.
const Bytes& LargePhoto() {
  static const Bytes bytes = MarkedJpeg(6000, 4000, 800);
  return bytes;
}

constexpr std::int64_t kLargeBudget = 6000LL * 4000;

TEST_F(QtPictureDecoderTest, AJpegDrawnSmallerDecodesAtTheSmallestDctScaleThatCoversItsFit) {
  const struct {
    platform::DrawSize box;
    int width, height;
  } cases[] = {
      {{1920, 1080}, 3000, 2000},  // fit 1620 x 1080: a quarter would be too small
      {{1500, 1000}, 1500, 1000},  // a fit on a scale itself decodes exactly there
      {{1501, 1001}, 3000, 2000},  // one pixel more needs the next scale
      {{640, 480}, 750, 500},      // the smallest scale, an eighth
      {{100, 50}, 750, 500},      {{4000, 4000}, 6000, 4000},  // drawn nearly at full size: no scaling
      {{9000, 9000}, 6000, 4000},                              // drawn larger
      {{}, 6000, 4000},                                        // no box: the whole picture
  };
  for (const auto& c : cases) {
    const gfx::Bitmap picture = Decoder().DecodeBytes(LargePhoto(), 2, kLargeBudget, c.box);
    EXPECT_EQ(picture.Width(), c.width) << c.box.width << "x" << c.box.height;
    EXPECT_EQ(picture.Height(), c.height) << c.box.width << "x" << c.box.height;
    if (!picture.IsEmpty()) EXPECT_EQ(MarkedCorner(picture), 0) << c.box.width << "x" << c.box.height;
  }
}

TEST_F(QtPictureDecoderTest, ASizeNotDividedByTheScaleComesOutRoundedDown) {
  // Fit 200 x 120 (119.8 rounded up): a quarter, 250.75 x 150.25, covers it.
  const Bytes bytes = MarkedJpeg(1003, 601, 100);
  const gfx::Bitmap picture = Decoder().DecodeBytes(bytes, 2, platform::kPicturePixelBudget, {200, 200});
  EXPECT_EQ(picture.Width(), 250);
  EXPECT_EQ(picture.Height(), 150);
  EXPECT_EQ(MarkedCorner(picture), 0);
}

TEST_F(QtPictureDecoderTest, APhotoDrawnSmallIsBudgetedAtItsDecodedSize) {
  // Too many pixels at full size for the usual budget, so only its fit may be decoded.
  EXPECT_TRUE(Decoder().DecodeBytes(LargePhoto(), 2).IsEmpty());
  EXPECT_EQ(Decoder().DecodeBytes(LargePhoto(), 2, platform::kPicturePixelBudget, {1920, 1080}).Width(),
            3000);
  // A budget of exactly the scaled picture: a reader that decoded the whole picture and
  // shrank it afterwards would exceed its allocation limit.
  EXPECT_EQ(Decoder().DecodeBytes(LargePhoto(), 2, 3000 * 2000, {1920, 1080}).Width(), 3000);
  EXPECT_TRUE(Decoder().DecodeBytes(LargePhoto(), 2, 3000 * 2000 - 1, {1920, 1080}).IsEmpty());
}

TEST_F(QtPictureDecoderTest, APhotoFittedToAFrameIsExactAfterHalftoning) {
  CComPicture photo;
  ASSERT_EQ(photo.LoadFromStream(LargePhoto(), "camera.jpg", {1920, 1080}), 1);
  std::int32_t w = 0, h = 0;
  FitInside(w, h, photo.Width(), photo.Height(), 1920, 1080);
  EXPECT_EQ(w, 1620);
  EXPECT_EQ(h, 1080);
  CComPicture frame;
  ASSERT_EQ(frame.Create(w, h, 0), 1);
  ASSERT_TRUE(StretchHalftone(*frame.DC, 0, 0, w, h, *photo.DC, photo.Width(), photo.Height()));
  // The mark is 800 of 6000 pixels: 216 of 1620.
  const gfx::Bitmap& out = frame.Bitmap->Pixels;
  EXPECT_TRUE(Near(out.GetPixel(210, 210), kMark));
  EXPECT_TRUE(Near(out.GetPixel(222, 222), kField));
  EXPECT_TRUE(Near(out.GetPixel(w - 1, h - 1), kField));
}

TEST_F(QtPictureDecoderTest, APhotoComesOutUprightWhateverItsOrientation) {
  // Decoded whole, and halved for a box the upright picture fits at half its size.
  const Bytes jpeg = MarkedJpeg(64, 32, 16);
  const struct {
    int orientation;
    int width, height, corner;
    platform::DrawSize box;
  } cases[] = {
      {1, 64, 32, 0, {32, 32}},
      {3, 64, 32, 2, {32, 32}},  // turned half round
      {6, 32, 64, 1, {32, 32}},  // the stored top row is the right side
      {8, 32, 64, 3, {32, 32}},  // the stored top row is the left side
  };
  for (const auto& c : cases) {
    const Bytes bytes = WithOrientation(jpeg, c.orientation);
    const std::string path = dir->File("oriented-" + std::to_string(c.orientation) + ".jpg");
    zt::WriteFile(path, bytes);
    const gfx::Bitmap whole = Decoder().DecodeBytes(bytes, 2);
    EXPECT_EQ(whole.Width(), c.width) << c.orientation;
    EXPECT_EQ(whole.Height(), c.height) << c.orientation;
    EXPECT_EQ(MarkedCorner(whole), c.corner) << c.orientation;
    const gfx::Bitmap half = Decoder().DecodeFile(path, 2, platform::kPicturePixelBudget, c.box);
    EXPECT_EQ(half.Width(), c.width / 2) << c.orientation;
    EXPECT_EQ(half.Height(), c.height / 2) << c.orientation;
    EXPECT_EQ(MarkedCorner(half), c.corner) << c.orientation;
  }
}

TEST_F(QtPictureDecoderTest, ATurnedPhotoIsScaledForTheFitOfItsUprightSize) {
  // Upright 4000 x 6000 fits 1920 x 1080 at 720 x 1080, which a quarter covers; unturned it
  // would need half.
  const gfx::Bitmap picture =
      Decoder().DecodeBytes(WithOrientation(LargePhoto(), 6), 2, kLargeBudget, {1920, 1080});
  EXPECT_EQ(picture.Width(), 1000);
  EXPECT_EQ(picture.Height(), 1500);
  EXPECT_EQ(MarkedCorner(picture), 1);
}

TEST_F(QtPictureDecoderTest, ATiffPhotoComesOutUpright) {
  QImage image(64, 32, QImage::Format_RGB32);
  image.fill(kField);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) image.setPixel(x, y, kMark);
  }
  const std::string path = dir->File("turned.tiff");
  QImageWriter writer(QString::fromStdString(path), "tiff");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(image));
  CComPicture picture;
  ASSERT_EQ(picture.LoadFromFile(path), 1);
  EXPECT_EQ(picture.Width(), 32);
  EXPECT_EQ(picture.Height(), 64);
  EXPECT_EQ(MarkedCorner(picture.Bitmap->Pixels), 1);
}

}  // namespace

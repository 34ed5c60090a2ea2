#include "platform/qt/QtPictureDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/PictureBytes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace platform::qt {

namespace {

// The decoders of each kind, tried in order. Kinds that are not listed have no decoder.
struct KindDecoders {
  int kind;
  const char* qtFormat;  // Qt image reader, or null
  AVCodecID codec;       // FFmpeg image decoder, or AV_CODEC_ID_NONE
};

constexpr KindDecoders kDecoders[] = {
    {1, "bmp", AV_CODEC_ID_NONE},       // .bmp .dib
    {2, "jpeg", AV_CODEC_ID_NONE},      // .jpg .jpeg
    {3, nullptr, AV_CODEC_ID_SGI},      // .bw .rgb .rgba .sgi
    {4, nullptr, AV_CODEC_ID_PICTOR},   // .pic (.cel has no decoder here)
    {5, "tiff", AV_CODEC_ID_NONE},      // .tif .tiff
    {6, "tga", AV_CODEC_ID_TARGA},      // Qt reads plain Targa files, FFmpeg the rest
    {7, nullptr, AV_CODEC_ID_PCX},      // .pcx .pcc .scr
    {8, nullptr, AV_CODEC_ID_PHOTOCD},  // .pcd
    {9, "ppm", AV_CODEC_ID_NONE},       // .ppm .pgm .pbm
    {11, "gif", AV_CODEC_ID_NONE},      // the first frame
    {13, nullptr, AV_CODEC_ID_PSD},     // .psd .pdd
    {15, "png", AV_CODEC_ID_NONE},
};

const KindDecoders* DecodersOf(int kind) {
  for (const KindDecoders& entry : kDecoders) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

std::int64_t BudgetBytes(std::int64_t maxPixels) { return maxPixels * kBytesPerPixel; }

// What a whole-file picture may hold besides its pixels' bytes: headers, palettes, the
// overhead of run-length coding.
constexpr std::uint64_t kEncodedSlack = 1 << 20;

// ---- Reading a source ----

// The window as a device for Qt's image readers, which read it in place.
class SourceDevice : public QIODevice {
 public:
  explicit SourceDevice(SourceWindow& window) : window_(window) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return qint64(std::min<std::uint64_t>(window_.Size(), INT64_MAX)); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    // Unbuffered, so pos() is where the reader is.
    if (maxSize <= 0 || pos() < 0) return 0;
    return qint64(window_.Read(std::uint64_t(pos()), data, std::size_t(maxSize)));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  SourceWindow& window_;
};

// A picture file, read in place a range at a time.
class FileSource : public PictureSource {
 public:
  explicit FileSource(const std::string& path) {
    // Non-blocking, so that a pipe named like a picture cannot stall the open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = std::uint64_t(info.st_size);
  }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t length) override {
    std::size_t done = 0;
    while (done < length && offset + done < size_) {
      const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, length - done, off_t(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += std::size_t(n);
    }
    return done;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// ---- Structure checks ----
// Some readers turn a cut-off file into a picture with a blank part, Targa files carry no
// signature, and a GIF's picture is its logical screen, which Qt does not report. These
// checks read headers (and a GIF's blocks) and refuse such files before any reader sees them.

// The logical screen must be within the budget, and every block up to the end of the first
// image's data must be there. The picture is that image: the window ends with it, since Qt's
// reader would otherwise walk every block of the file to report a size.
bool GifFirstFrameComplete(SourceWindow& window, std::int64_t maxPixels) {
  const Header<13> h(window);
  const std::uint8_t* b = h.bytes;
  if (h.size < 13 || (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0)) return false;
  if (!PictureSizeAllowed(Le16(b, 6), Le16(b, 8), maxPixels)) return false;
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
      pos += 9;
      const int flags = window.At(pos - 1);
      if (flags < 0) return false;
      if (flags & 0x80) pos += std::uint64_t(3) << ((flags & 7) + 1);
      ++pos;  // the LZW code size
      if (!skipSubBlocks()) return false;
      window.EndAt(pos);
      return true;
    } else {
      return false;  // the trailer, or damage, before any image
    }
  }
  return false;
}

bool TgaHeaderValid(SourceWindow& window, std::int64_t maxPixels) {
  const Header<18> h(window);
  const std::uint8_t* b = h.bytes;
  if (h.size < 18) return false;
  const std::uint8_t mapType = b[1], type = b[2], bits = b[16];
  const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool knownDepth = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
  return mapType <= 1 && knownType && knownDepth && PictureSizeAllowed(Le16(b, 12), Le16(b, 14), maxPixels);
}

bool StructureValid(SourceWindow& window, int kind, std::int64_t maxPixels) {
  switch (kind) {
    case 1:
      return BmpComplete(window, maxPixels);
    case 6:
      return TgaHeaderValid(window, maxPixels);
    case 11:
      return GifFirstFrameComplete(window, maxPixels);
    default:
      return true;
  }
}

// The FFmpeg decoders take the whole file at once: before it is read, its signature and the
// size its header claims must be right.
bool CodecHeaderAllowed(SourceWindow& window, AVCodecID codec, std::int64_t maxPixels) {
  const Header<22> h(window);
  const std::uint8_t* b = h.bytes;
  std::int64_t width = 0, height = 0;
  switch (codec) {
    case AV_CODEC_ID_SGI:
      if (Be16(b, 0) != 474) return false;
      width = Be16(b, 6);
      height = Be16(b, 8);
      break;
    case AV_CODEC_ID_PICTOR:
      if (Le16(b, 0) != 0x1234) return false;
      width = Le16(b, 2);
      height = Le16(b, 4);
      break;
    case AV_CODEC_ID_PCX:
      if (b[0] != 0x0A) return false;
      width = std::int64_t(Le16(b, 8)) - Le16(b, 4) + 1;
      height = std::int64_t(Le16(b, 10)) - Le16(b, 6) + 1;
      break;
    case AV_CODEC_ID_PSD:
      if (std::memcmp(b, "8BPS", 4) != 0) return false;
      height = Be32(b, 14);
      width = Be32(b, 18);
      break;
    case AV_CODEC_ID_TARGA:
      return TgaHeaderValid(window, maxPixels);
    default:
      return true;  // Photo CD pictures have a few fixed sizes, all small
  }
  return h.size == sizeof h.bytes && PictureSizeAllowed(width, height, maxPixels);
}

// ---- Qt readers ----

bool Is32Bit(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// A 32-bit picture decoded into our memory becomes ours in place: transparent parts composed
// over black (that is what premultiplied pixels are) and the X byte cleared.
void FinishInPlace(gfx::Bitmap& bitmap, QImage::Format format) {
  const bool premultiply = format == QImage::Format_ARGB32;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    gfx::Pixel* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      row[x] = (premultiply ? qPremultiply(row[x]) : row[x]) & gfx::kRgbMask;
    }
  }
}

// Copies a picture in any other format into `bitmap` (of its size) a band of rows at a time,
// so that converting never makes a second picture-sized buffer.
void ConvertInto(const QImage& image, gfx::Bitmap& bitmap) {
  constexpr int kBand = 64;
  const QImage::Format target =
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  for (int y = 0; y < image.height(); y += kBand) {
    const int rows = std::min(kBand, image.height() - y);
    QImage band(image.constScanLine(y), image.width(), rows, image.bytesPerLine(), image.format());
    band.setColorTable(image.colorTable());
    const QImage converted = band.convertToFormat(target);
    for (int r = 0; r < rows; ++r) {
      const auto* in = reinterpret_cast<const gfx::Pixel*>(converted.constScanLine(r));
      gfx::Pixel* out = bitmap.Row(y + r);
      for (int x = 0; x < image.width(); ++x) out[x] = in[x] & gfx::kRgbMask;
    }
  }
}

// The largest of 1, 2, 4, 8 that `size` may be divided by and still cover, on both sides,
// the fit of the upright picture in `box`: the scales libjpeg decodes at.
int DctScale(QSize size, bool turned, DrawSize box) {
  if (box.IsEmpty() || size.isEmpty()) return 1;
  const double w = turned ? size.height() : size.width();
  const double h = turned ? size.width() : size.height();
  const double ratio = std::min(box.width / w, box.height / h);
  // Rounded up, so that a fit computed with any rounding is covered.
  const std::int64_t fitW = std::int64_t(std::ceil(w * ratio)), fitH = std::int64_t(std::ceil(h * ratio));
  const std::int64_t needW = turned ? fitH : fitW, needH = turned ? fitW : fitH;
  for (int scale = 8; scale > 1; scale /= 2) {
    if (size.width() / scale >= needW && size.height() / scale >= needH) return scale;
  }
  return 1;
}

// JPEG and TIFF photos carry the camera's orientation; the others are upright as stored.
bool HasOrientation(int kind) { return kind == 2 || kind == 5; }

gfx::Bitmap DecodeWithQt(SourceWindow& window, int kind, const char* format, std::int64_t maxPixels,
                         DrawSize drawSize) {
  SourceDevice device(window);
  QImageReader reader(&device, format);
  // Only the reader of this kind: a file named .jpg is read as a JPEG or not at all.
  reader.setAutoDetectImageFormat(false);
  if (!reader.canRead()) return {};
  reader.setAutoTransform(HasOrientation(kind));
  QSize size = reader.size();
  if (kind == 2 && size.isValid()) {
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const int scale = DctScale(size, turned, drawSize);
    if (scale > 1) {
      // Sizes the DCT scale gives exactly, rounded down, so Qt's reader picks that scale.
      size = QSize(size.width() / scale, size.height() / scale);
      reader.setScaledSize(size);
    }
  }
  // The budget is for the picture we get, not the one the file holds.
  if (size.isValid() && !PictureSizeAllowed(size.width(), size.height(), maxPixels)) return {};
  // A reader that announces a 32-bit picture decodes it straight into our bitmap.
  gfx::Bitmap bitmap;
  QImage image;
  const QImage::Format announced = reader.imageFormat();
  if (size.isValid() && Is32Bit(announced)) {
    bitmap = gfx::Bitmap(size.width(), size.height());
    image = QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Pitch(), announced);
  }
  if (!reader.read(&image) || image.isNull()) return {};
  if (!PictureSizeAllowed(image.width(), image.height(), maxPixels)) return {};
  if (image.constBits() == bitmap.Bits() && image.size() == size) {
    FinishInPlace(bitmap, image.format());
    return bitmap;
  }
  // The reader used a buffer of its own (or turned the picture); ours is made (or kept) at
  // the picture's size.
  if (bitmap.Width() != image.width() || bitmap.Height() != image.height()) {
    bitmap = gfx::Bitmap();
    bitmap = gfx::Bitmap(image.width(), image.height());
  }
  ConvertInto(image, bitmap);
  return bitmap;
}

// ---- FFmpeg decoders ----

struct CodecContextDeleter {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct ScaleDeleter {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};

// Every frame buffer is asked for here once the header is parsed: the last moment to refuse
// a picture, by its size and by the bytes its pixel format takes, before its pixels are
// allocated. The budget rides in the context's opaque pointer.
int GetBufferWithinLimits(AVCodecContext* context, AVFrame* frame, int flags) {
  const std::int64_t maxPixels = *static_cast<const std::int64_t*>(context->opaque);
  const int bytes = av_image_get_buffer_size(AVPixelFormat(frame->format), frame->width, frame->height, 1);
  if (!PictureSizeAllowed(frame->width, frame->height, maxPixels) || bytes < 0 ||
      bytes > BudgetBytes(maxPixels)) {
    return AVERROR(EINVAL);
  }
  return avcodec_default_get_buffer2(context, frame, flags);
}

gfx::Bitmap FromFrame(const AVFrame& frame) {
  const auto format = AVPixelFormat(frame.format);
  std::unique_ptr<SwsContext, ScaleDeleter> scale(
      sws_getContext(frame.width, frame.height, format, frame.width, frame.height, AV_PIX_FMT_BGRA,
                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
  if (!scale) return {};
  gfx::Bitmap bitmap(frame.width, frame.height);
  std::uint8_t* planes[4] = {bitmap.Bits(), nullptr, nullptr, nullptr};
  int strides[4] = {bitmap.Pitch(), 0, 0, 0};
  if (sws_scale(scale.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) != frame.height) {
    return {};
  }
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  const bool alpha = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    gfx::Pixel* row = bitmap.Row(y);
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const gfx::Pixel p = row[x];
      if (!alpha) {
        row[x] = p & gfx::kRgbMask;
        continue;
      }
      const unsigned a = p >> 24;
      auto over = [a](unsigned c) { return std::uint8_t((c * a + 127) / 255); };
      row[x] = gfx::MakePixel(over(gfx::PixelRed(p)), over(gfx::PixelGreen(p)), over(gfx::PixelBlue(p)));
    }
  }
  return bitmap;
}

// An image file is one packet for these decoders, the way FFmpeg's image demuxers hand it on;
// a file much larger than its pixels may be is no picture we could show.
gfx::Bitmap DecodeWithCodec(SourceWindow& window, AVCodecID id, std::int64_t maxPixels) {
  const std::uint64_t size = window.Size();
  if (size == 0 || size > std::uint64_t(BudgetBytes(maxPixels)) + kEncodedSlack ||
      size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
    return {};
  const AVCodec* codec = avcodec_find_decoder(id);
  if (codec == nullptr) return {};
  std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
  if (!context) return {};
  context->thread_count = 1;
  // FFmpeg counts rows padded to its alignment; the exact limit is GetBufferWithinLimits'.
  context->max_pixels = maxPixels + std::int64_t(64) * kMaxPictureSide;
  context->opaque = &maxPixels;
  context->get_buffer2 = GetBufferWithinLimits;
  // A damaged or cut-off file is an error, not a picture with a grey part.
  context->err_recognition = AV_EF_EXPLODE | AV_EF_BUFFER;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), int(size)) < 0) return {};
  if (window.Read(0, packet->data, std::size_t(size)) != size) return {};
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!frame || avcodec_send_packet(context.get(), packet.get()) < 0) return {};
  int received = avcodec_receive_frame(context.get(), frame.get());
  if (received == AVERROR(EAGAIN)) {
    avcodec_send_packet(context.get(), nullptr);
    received = avcodec_receive_frame(context.get(), frame.get());
  }
  if (received < 0 || frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0)
    return {};
  // The file's bytes go before the picture is made: the frame is the one buffer kept.
  packet.reset();
  context.reset();
  return FromFrame(*frame);
}

int AllocationLimitMb(std::int64_t maxPixels) {
  return int(std::min<std::int64_t>((BudgetBytes(maxPixels) + (1 << 20) - 1) >> 20, INT_MAX));
}

}  // namespace

QtPictureDecoder::QtPictureDecoder() {
  // Pictures that cannot be decoded are an expected answer, not something to print.
  av_log_set_level(AV_LOG_QUIET);
}

gfx::Bitmap QtPictureDecoder::Decode(PictureSource& source, int kind, std::int64_t maxPixels,
                                     DrawSize drawSize) {
  const KindDecoders* decoders = DecodersOf(kind);
  if (decoders == nullptr || source.Size() == 0) return {};
  SourceWindow window(source);
  if (!StructureValid(window, kind, maxPixels)) return {};
  if (decoders->qtFormat != nullptr) {
    // No image a reader allocates may exceed the budget either.
    QImageReader::setAllocationLimit(AllocationLimitMb(maxPixels));
    gfx::Bitmap bitmap = DecodeWithQt(window, kind, decoders->qtFormat, maxPixels, drawSize);
    if (!bitmap.IsEmpty()) return bitmap;
  }
  if (decoders->codec != AV_CODEC_ID_NONE && CodecHeaderAllowed(window, decoders->codec, maxPixels)) {
    return DecodeWithCodec(window, decoders->codec, maxPixels);
  }
  return {};
}

gfx::Bitmap QtPictureDecoder::DecodeFile(const std::string& path, int kind, std::int64_t maxPixels,
                                         DrawSize drawSize) {
  if (DecodersOf(kind) == nullptr) return {};
  FileSource file(path);
  if (!file.IsOpen()) return {};
  return Decode(file, kind, maxPixels, drawSize);
}

}  // namespace platform::qt

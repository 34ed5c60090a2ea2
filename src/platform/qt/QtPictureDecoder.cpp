#include "platform/qt/QtPictureDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace platform::qt {

namespace {

// Bigger files are not pictures we could show anyway (the pixel limits allow 256 MB).
constexpr std::int64_t kMaxFileBytes = 1LL << 30;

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

// ---- Structure checks ----
// Some readers turn a cut-off file into a picture with a blank part, and Targa files carry no
// signature. These checks refuse such files before any reader sees them.

std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}

// An uncompressed bitmap must hold all its rows.
bool BmpComplete(std::span<const std::uint8_t> b) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t headerSize = Le32(b, 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0;
  if (headerSize == 12) {
    width = Le16(b, 18);
    height = Le16(b, 20);
    bits = Le16(b, 24);
  } else {
    if (headerSize < 40 || b.size() < 34) return false;
    width = std::int32_t(Le32(b, 18));
    height = std::int32_t(Le32(b, 22));
    bits = Le16(b, 28);
    compression = Le32(b, 30);
  }
  if (height < 0) height = -height;
  if (!PictureSizeAllowed(width, height)) return false;
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (!uncompressed) return true;
  const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
  return std::int64_t(Le32(b, 10)) + rowBytes * height <= std::int64_t(b.size());
}

// The signature and every block up to the end of the first image's data must be there.
bool GifFirstFrameComplete(std::span<const std::uint8_t> b) {
  if (b.size() < 13 || (std::memcmp(b.data(), "GIF87a", 6) != 0 && std::memcmp(b.data(), "GIF89a", 6) != 0)) {
    return false;
  }
  std::size_t pos = 13;
  if (b[10] & 0x80) pos += std::size_t(3) << ((b[10] & 7) + 1);
  auto skipSubBlocks = [&]() {
    while (pos < b.size()) {
      const std::size_t length = b[pos++];
      if (length == 0) return true;
      pos += length;
    }
    return false;
  };
  while (pos < b.size()) {
    const std::uint8_t introducer = b[pos++];
    if (introducer == 0x21) {  // extension: label, then data blocks
      ++pos;
      if (!skipSubBlocks()) return false;
    } else if (introducer == 0x2C) {  // image descriptor
      pos += 9;
      if (pos > b.size()) return false;
      const std::uint8_t flags = b[pos - 1];
      if (flags & 0x80) pos += std::size_t(3) << ((flags & 7) + 1);
      ++pos;  // the LZW code size
      return skipSubBlocks();
    } else {
      return false;  // the trailer, or damage, before any image
    }
  }
  return false;
}

bool TgaHeaderValid(std::span<const std::uint8_t> b) {
  if (b.size() < 18) return false;
  const std::uint8_t mapType = b[1], type = b[2], bits = b[16];
  const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool knownDepth = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
  return mapType <= 1 && knownType && knownDepth && Le16(b, 12) > 0 && Le16(b, 14) > 0;
}

bool StructureValid(std::span<const std::uint8_t> bytes, int kind) {
  switch (kind) {
    case 1:
      return BmpComplete(bytes);
    case 6:
      return TgaHeaderValid(bytes);
    case 11:
      return GifFirstFrameComplete(bytes);
    default:
      return true;
  }
}

// ---- Qt readers ----

gfx::Bitmap FromQImage(const QImage& decoded) {
  // Transparent parts are composed over black: premultiplied pixels are exactly that.
  const QImage image = decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                         : QImage::Format_RGB32);
  if (image.isNull()) return {};
  gfx::Bitmap bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const gfx::Pixel*>(image.constScanLine(y));
    gfx::Pixel* out = bitmap.Row(y);
    for (int x = 0; x < image.width(); ++x) out[x] = in[x] & gfx::kRgbMask;
  }
  return bitmap;
}

gfx::Bitmap DecodeWithQt(std::span<const std::uint8_t> bytes, const char* format) {
  if (bytes.size() > std::size_t(INT_MAX)) return {};
  QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, format);
  // Only the reader of this kind: a file named .jpg is read as a JPEG or not at all.
  reader.setAutoDetectImageFormat(false);
  if (!reader.canRead()) return {};
  const QSize size = reader.size();
  if (size.isValid() && !PictureSizeAllowed(size.width(), size.height())) return {};
  QImage image;
  if (!reader.read(&image) || image.isNull()) return {};
  if (!PictureSizeAllowed(image.width(), image.height())) return {};
  return FromQImage(image);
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
// a picture before its pixels are allocated.
int GetBufferWithinLimits(AVCodecContext* context, AVFrame* frame, int flags) {
  if (!PictureSizeAllowed(frame->width, frame->height)) return AVERROR(EINVAL);
  return avcodec_default_get_buffer2(context, frame, flags);
}

gfx::Bitmap FromFrame(const AVFrame& frame) {
  if (!PictureSizeAllowed(frame.width, frame.height)) return {};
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

// An image file is one packet for these decoders, the way FFmpeg's image demuxers hand it on.
gfx::Bitmap DecodeWithCodec(std::span<const std::uint8_t> bytes, AVCodecID id) {
  if (bytes.empty() || bytes.size() > std::size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return {};
  const AVCodec* codec = avcodec_find_decoder(id);
  if (codec == nullptr) return {};
  std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
  if (!context) return {};
  context->thread_count = 1;
  context->max_pixels = kMaxPicturePixels;
  context->get_buffer2 = GetBufferWithinLimits;
  // A damaged or cut-off file is an error, not a picture with a grey part.
  context->err_recognition = AV_EF_EXPLODE | AV_EF_BUFFER;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), int(bytes.size())) < 0) return {};
  std::memcpy(packet->data, bytes.data(), bytes.size());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!frame || avcodec_send_packet(context.get(), packet.get()) < 0) return {};
  int received = avcodec_receive_frame(context.get(), frame.get());
  if (received == AVERROR(EAGAIN)) {
    avcodec_send_packet(context.get(), nullptr);
    received = avcodec_receive_frame(context.get(), frame.get());
  }
  if (received < 0 || frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0)
    return {};
  return FromFrame(*frame);
}

// ---- Files ----

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes;
  if (ok) {
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += std::size_t(n);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

QtPictureDecoder::QtPictureDecoder() {
  // Room for the largest picture we accept, as 32-bit pixels, and no more.
  QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 16);
  // Pictures that cannot be decoded are an expected answer, not something to print.
  av_log_set_level(AV_LOG_QUIET);
}

gfx::Bitmap QtPictureDecoder::DecodeBytes(std::span<const std::uint8_t> bytes, int kind) {
  const KindDecoders* decoders = DecodersOf(kind);
  if (decoders == nullptr || bytes.empty() || !StructureValid(bytes, kind)) return {};
  if (decoders->qtFormat != nullptr) {
    gfx::Bitmap bitmap = DecodeWithQt(bytes, decoders->qtFormat);
    if (!bitmap.IsEmpty()) return bitmap;
  }
  if (decoders->codec != AV_CODEC_ID_NONE) return DecodeWithCodec(bytes, decoders->codec);
  return {};
}

gfx::Bitmap QtPictureDecoder::DecodeFile(const std::string& path, int kind) {
  if (DecodersOf(kind) == nullptr) return {};
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return DecodeBytes(bytes, kind);
}

}  // namespace platform::qt

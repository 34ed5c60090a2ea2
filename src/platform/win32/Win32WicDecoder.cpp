/*
 * Decodes the first frame of a BMP, JPEG, GIF, PNG, TIFF or ICO picture through WIC into an
 * upright 32-bit bitmap. DecodeWithWic enters COM for the call, presents the SourceWindow as a
 * read-only IStream that can add one trailer byte, and creates only the decoder for the declared
 * format. For JPEG and TIFF it reads the orientation from the metadata. DecodeFrame then chooses a
 * path: a GIF onto its logical screen, a JPEG at a reduced scale when the draw size allows,
 * anything else whole through a premultiplied BGRA converter. Pixel budgets are checked with
 * PictureSizeAllowed before buffers are made, and Upright applies the orientation last.
 */
#include "platform/win32/Win32WicDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "platform/win32/Win32Api.h"

// The decoders' own scaling, which mingw-w64's headers lack.
struct IWICBitmapSourceTransform : public IUnknown {
  // The methods follow IUnknown in vtable order, so their order here must stay as declared.
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* area, UINT width, UINT height,
                                               WICPixelFormatGUID* format,
                                               WICBitmapTransformOptions transform, UINT stride,
                                               UINT bufferSize, BYTE* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform,
                                                         BOOL* supported) = 0;
};
// Gives the interface its IID, so __uuidof and QueryInterface below can name it.
__CRT_UUID_DECL(IWICBitmapSourceTransform, 0x3b16811b, 0x6a43, 0x4ec9, 0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13,
                0xb9, 0x40)

namespace platform::win32 {

namespace {

// An owned COM interface pointer.
template <class T>
class Com {
 public:
  Com() = default;
  // Takes over a reference the caller already holds; nothing is AddRef'd.
  explicit Com(T* p) : p_(p) {}
  ~Com() { Reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;

  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** Out() {
    // The pointer held before is released first, so passing Out to a creating call cannot leak it.
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// COM on the calling thread for one decode: joined when the thread has none, left alone when
// it has one already.
class ComApartment {
 public:
  // S_FALSE (COM already joined in this model) also counts as success and needs its
  // CoUninitialize; a failure such as another threading model is left alone.
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// The source as a read-only stream, so WIC reads the picture in place.
class SourceStream final : public IStream {
 public:
  SourceStream(SourceWindow& window, int trailer)
      : window_(window), trailer_(trailer), size_(window.Size() + (trailer >= 0 ? 1 : 0)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ISequentialStream) || iid == __uuidof(IStream)) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1, the reference of whoever calls new.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The destructor is private, so only the last Release ends the object.
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG length, ULONG* read) override {
    // A position at or past the window's end reads no window bytes.
    std::size_t n = position_ < window_.Size() ? window_.Read(position_, buffer, length) : 0;
    position_ += n;
    // The trailer is given once, when a read reaches exactly the window's end: window 10, position
    // 8, length 5 gives two bytes, then the trailer, so 3 and S_FALSE.
    if (n < length && trailer_ >= 0 && position_ == window_.Size()) {
      static_cast<std::uint8_t*>(buffer)[n++] = std::uint8_t(trailer_);
      ++position_;
    }
    if (read) *read = ULONG(n);
    // A short read answers S_FALSE, as IStream reads do at the end.
    return n == length ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    std::int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) {
      base = std::int64_t(position_);
    } else if (origin == STREAM_SEEK_END) {
      base = std::int64_t(size_);
    } else if (origin != STREAM_SEEK_SET) {
      return STG_E_INVALIDFUNCTION;
    }
    // A position before the start is refused; one past the end is allowed and reads nothing there.
    if (move.QuadPart < -base) return STG_E_INVALIDFUNCTION;
    position_ = std::uint64_t(base + move.QuadPart);
    if (position) position->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    // The size includes the trailer byte, matching Seek from the end.
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~SourceStream() = default;

  SourceWindow& window_;
  int trailer_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  std::atomic<ULONG> references_{1};
};

const GUID& ContainerOf(WicFormat format) {
  switch (format) {
    case WicFormat::Bmp:
      return GUID_ContainerFormatBmp;
    case WicFormat::Jpeg:
      return GUID_ContainerFormatJpeg;
    case WicFormat::Gif:
      return GUID_ContainerFormatGif;
    case WicFormat::Png:
      return GUID_ContainerFormatPng;
    case WicFormat::Tiff:
      return GUID_ContainerFormatTiff;
    case WicFormat::Ico:
      break;
  }
  // Ico and any value outside the enumeration both come here.
  return GUID_ContainerFormatIco;
}

// The orientation the photo's metadata gives, 0 when it gives none.
int MetadataOrientation(IWICBitmapFrameDecode* frame, WicFormat format) {
  Com<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(reader.Out())) || !reader) return 0;
  PROPVARIANT value;
  PropVariantInit(&value);
  // Tag 274 is the EXIF Orientation; a JPEG keeps it in its APP1 segment, a TIFF in its own IFD.
  const wchar_t* query = format == WicFormat::Jpeg ? L"/app1/ifd/{ushort=274}" : L"/ifd/{ushort=274}";
  int orientation = 0;
  if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2) orientation = value.uiVal;
  PropVariantClear(&value);
  // Values outside 1–8 count as none, so the caller falls back to its own orientation.
  return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

void ClearXBytes(gfx::Bitmap& bitmap, const gfx::Rect& area) {
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    gfx::Pixel* row = bitmap.Row(y);
    // Only the colour bits stay; the fourth byte becomes zero.
    for (std::int32_t x = area.left; x < area.right; ++x) row[x] &= gfx::kRgbMask;
  }
}

// Premultiplied, so transparent parts come out composed over black.
bool ConvertedFrom(IWICImagingFactory* factory, IWICBitmapSource* source,
                   Com<IWICFormatConverter>& converter) {
  // After ClearXBytes drops the alpha, premultiplied colours are already scaled by it.
  return SUCCEEDED(factory->CreateFormatConverter(converter.Out())) &&
         SUCCEEDED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                         nullptr, 0.0, WICBitmapPaletteTypeCustom));
}

// Copies `area` of `source` (in source coordinates) to (x, y) of `bitmap`.
bool CopyInto(IWICBitmapSource* source, const WICRect& area, gfx::Bitmap& bitmap, std::int32_t x,
              std::int32_t y) {
  // An empty area succeeds with nothing copied.
  if (area.Width <= 0 || area.Height <= 0) return true;
  const UINT pitch = UINT(bitmap.Pitch());
  // Every row but the last takes a full pitch, the last only its pixels, since the start may lie
  // mid-row: pitch 400 and a 10×3 area give 840 bytes.
  const UINT bytes = pitch * UINT(area.Height - 1) + UINT(area.Width) * 4;
  auto* start = reinterpret_cast<BYTE*>(bitmap.Row(y) + x);
  // The bitmap's pitch is the stride, so each row lands at column x of its own bitmap row.
  if (FAILED(source->CopyPixels(&area, pitch, bytes, start))) return false;
  ClearXBytes(bitmap, gfx::Rect::FromSize(x, y, area.Width, area.Height));
  return true;
}

gfx::Bitmap DecodeWhole(IWICImagingFactory* factory, IWICBitmapSource* frame, UINT width, UINT height,
                        std::int64_t maxPixels) {
  Com<IWICFormatConverter> converter;
  // The budget is checked before the converter and the bitmap are made.
  if (!PictureSizeAllowed(width, height, maxPixels) || !ConvertedFrom(factory, frame, converter)) return {};
  gfx::Bitmap bitmap{std::int32_t(width), std::int32_t(height)};
  if (!CopyInto(converter.Get(), WICRect{0, 0, INT(width), INT(height)}, bitmap, 0, 0)) return {};
  return bitmap;
}

// The GIF's logical screen in black with the first image on it where its descriptor places it.
gfx::Bitmap DecodeGifScreen(IWICImagingFactory* factory, IWICBitmapSource* frame, UINT width, UINT height,
                            const WicPicture& picture, std::int64_t maxPixels) {
  // The screen is what gets allocated, so it is what counts against the budget.
  if (!PictureSizeAllowed(picture.screenWidth, picture.screenHeight, maxPixels)) return {};
  gfx::Rect place = picture.frame;
  // A decoder that renders the frame on its screen already gives the whole screen.
  if (std::int64_t(width) != place.Width() || std::int64_t(height) != place.Height()) {
    if (std::int64_t(width) != picture.screenWidth || std::int64_t(height) != picture.screenHeight) return {};
    place = gfx::Rect{0, 0, picture.screenWidth, picture.screenHeight};
  }
  Com<IWICFormatConverter> converter;
  if (!ConvertedFrom(factory, frame, converter)) return {};
  gfx::Bitmap bitmap(picture.screenWidth, picture.screenHeight);
  const gfx::Rect visible = place.Intersected(bitmap.Bounds());
  // The area is in frame coordinates: a frame placed at x = -5 starts its visible part at X = 5.
  const WICRect area{visible.left - place.left, visible.top - place.top, visible.Width(), visible.Height()};
  if (!visible.IsEmpty() && !CopyInto(converter.Get(), area, bitmap, visible.left, visible.top)) return {};
  return bitmap;
}

// The largest of 1, 2, 4, 8 that a side may be divided by and still cover, on both sides,
// the fit of the upright picture in `box`: the scales JPEG decoders decode at.
int DctScale(UINT width, UINT height, bool turned, DrawSize box) {
  if (box.IsEmpty() || width == 0 || height == 0) return 1;
  const double w = turned ? height : width;
  const double h = turned ? width : height;
  // The scale at which the upright picture fits the box: 4000×3000 in an 800×600 box gives 0.2 and
  // a fit of 800×600.
  const double ratio = std::min(box.width / w, box.height / h);
  // Rounded up, so that a fit computed with any rounding is covered.
  const std::int64_t fitW = std::int64_t(std::ceil(w * ratio)), fitH = std::int64_t(std::ceil(h * ratio));
  // For a turned photo the needed sides are swapped back to the picture as stored.
  const std::int64_t needW = turned ? fitH : fitW, needH = turned ? fitW : fitH;
  for (UINT scale = 8; scale > 1; scale /= 2) {
    // With the example above, 8 gives 500×375, too small, and 4 gives 1000×750, so 4.
    if (width / scale >= needW && height / scale >= needH) return int(scale);
  }
  return 1;
}

// Widens rows of 24-bit BGR or 8-bit grey pixels, each at the start of its 32-bit row, in place.
void WidenInPlace(gfx::Bitmap& bitmap, int bytesPerPixel) {
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    gfx::Pixel* row = bitmap.Row(y);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    // From the right end: a pixel's four bytes never cover bytes still to be read.
    for (std::int32_t x = bitmap.Width() - 1; x >= 0; --x) {
      const std::uint8_t* p = bytes + std::size_t(x) * std::size_t(bytesPerPixel);
      // Source bytes are in the order B, G, R; grey repeats its one byte in all three colours.
      row[x] = bytesPerPixel == 1 ? gfx::MakePixel(p[0], p[0], p[0]) : gfx::MakePixel(p[2], p[1], p[0]);
    }
  }
}

// The photo decoded at 1/scale of its size by the decoder itself; nullopt when the decoder
// cannot, an empty bitmap when the picture is refused.
std::optional<gfx::Bitmap> DecodeScaledByDecoder(IWICBitmapFrameDecode* frame, UINT width, UINT height,
                                                 int scale, std::int64_t maxPixels) {
  Com<IWICBitmapSourceTransform> transform;
  // nullopt sends the caller to scaling after decoding.
  if (FAILED(frame->QueryInterface(__uuidof(IWICBitmapSourceTransform), transform.OutVoid())) || !transform)
    return std::nullopt;
  UINT w = width / UINT(scale), h = height / UINT(scale);
  // Only exactly width / scale by height / scale is taken; a decoder offering another size counts
  // as unable.
  if (FAILED(transform->GetClosestSize(&w, &h)) || w != width / UINT(scale) || h != height / UINT(scale))
    return std::nullopt;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  // 32bppBGR is asked for, but the decoder may answer with another format; only the four checked
  // below are handled.
  if (FAILED(transform->GetClosestPixelFormat(&format))) return std::nullopt;
  const int bytesPerPixel = format == GUID_WICPixelFormat24bppBGR   ? 3
                            : format == GUID_WICPixelFormat8bppGray ? 1
                            : format == GUID_WICPixelFormat32bppBGR || format == GUID_WICPixelFormat32bppBGRA
                                ? 4
                                : 0;
  if (bytesPerPixel == 0) return std::nullopt;
  // Here the decoder produces only the scaled picture, so only that counts against the budget.
  if (!PictureSizeAllowed(w, h, maxPixels)) return gfx::Bitmap();
  gfx::Bitmap bitmap{std::int32_t(w), std::int32_t(h)};
  const UINT bytes = UINT(bitmap.Pitch()) * h;
  // 24- and 8-bit rows are written at the start of each 32-bit row and widened afterwards.
  if (FAILED(transform->CopyPixels(nullptr, w, h, &format, WICBitmapTransformRotate0, UINT(bitmap.Pitch()),
                                   bytes, bitmap.Bits())))
    return gfx::Bitmap();
  if (bytesPerPixel == 4) {
    ClearXBytes(bitmap, bitmap.Bounds());
  } else {
    WidenInPlace(bitmap, bytesPerPixel);
  }
  return bitmap;
}

// The photo scaled down after decoding, for a decoder that cannot decode it smaller. Such a
// decoder holds the whole picture, so the whole picture counts against the budget.
gfx::Bitmap DecodeScaledAfter(IWICImagingFactory* factory, IWICBitmapSource* frame, UINT width, UINT height,
                              int scale, std::int64_t maxPixels) {
  const UINT w = width / UINT(scale), h = height / UINT(scale);
  Com<IWICBitmapScaler> scaler;
  // The decoder holds the whole picture, so the full size is checked first; DecodeWhole checks the
  // scaled size again.
  if (!PictureSizeAllowed(width, height, maxPixels) || FAILED(factory->CreateBitmapScaler(scaler.Out())) ||
      FAILED(scaler->Initialize(frame, w, h, WICBitmapInterpolationModeFant)))
    return {};
  return DecodeWhole(factory, scaler.Get(), w, h, maxPixels);
}

gfx::Bitmap DecodeFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const WicPicture& picture,
                        int orientation, std::int64_t maxPixels, DrawSize drawSize) {
  UINT width = 0, height = 0;
  // With no budget this only checks the size itself; budgets are applied on each path.
  if (FAILED(frame->GetSize(&width, &height)) || !PictureSizeAllowed(width, height, INT64_MAX)) return {};
  if (picture.format == WicFormat::Gif)
    return DecodeGifScreen(factory, frame, width, height, picture, maxPixels);
  if (picture.format == WicFormat::Jpeg) {
    // Orientations 5–8 swap the sides, so the box is matched against the turned picture.
    const int scale = DctScale(width, height, orientation >= 5, drawSize);
    if (scale > 1) {
      std::optional<gfx::Bitmap> scaled = DecodeScaledByDecoder(frame, width, height, scale, maxPixels);
      if (scaled) return std::move(*scaled);
      return DecodeScaledAfter(factory, frame, width, height, scale, maxPixels);
    }
  }
  return DecodeWhole(factory, frame, width, height, maxPixels);
}

}  // namespace

gfx::Bitmap DecodeWithWic(SourceWindow& window, const WicPicture& picture, std::int64_t maxPixels,
                          DrawSize drawSize) {
  // Made first and so destroyed last, after every COM pointer below has been released.
  const ComApartment apartment;
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(IWICImagingFactory), factory.OutVoid())))
    return {};
  // The stream's first reference passes to this Com, and the decoder takes its own.
  Com<IStream> stream(new SourceStream(window, picture.trailer));
  Com<IWICBitmapDecoder> decoder;
  // Only the decoder of this kind: a file named .jpg is read as a JPEG or not at all.
  if (FAILED(factory->CreateDecoder(ContainerOf(picture.format), nullptr, decoder.Out())) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
    return {};
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Out()))) return {};
  // Other formats keep 1, which Upright leaves unchanged; for JPEG and TIFF the metadata wins over
  // the picture's own value.
  int orientation = 1;
  if (picture.format == WicFormat::Jpeg || picture.format == WicFormat::Tiff) {
    const int fromMetadata = MetadataOrientation(frame.Get(), picture.format);
    orientation = fromMetadata != 0 ? fromMetadata : picture.orientation;
  }
  gfx::Bitmap bitmap = DecodeFrame(factory.Get(), frame.Get(), picture, orientation, maxPixels, drawSize);
  // Frame and decoder are released before Upright makes its second bitmap.
  frame.Reset();
  decoder.Reset();
  return Upright(std::move(bitmap), orientation);
}

gfx::Bitmap Upright(gfx::Bitmap picture, int orientation) {
  // Orientation 1 and values outside 1–8 leave the picture as it is.
  if (picture.IsEmpty() || orientation <= 1 || orientation > 8) return picture;
  const std::int32_t w = picture.Width(), h = picture.Height();
  const bool turned = orientation >= 5;
  // Orientations 5–8 swap width and height.
  gfx::Bitmap upright(turned ? h : w, turned ? w : h);
  for (std::int32_t y = 0; y < upright.Height(); ++y) {
    gfx::Pixel* out = upright.Row(y);
    for (std::int32_t x = 0; x < upright.Width(); ++x) {
      // Each output pixel reads its source pixel: for 6 with w 4 and h 3, output (0, 0) reads (0,
      // 2), the stored bottom-left, which gives a clockwise turn.
      std::int32_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;  // mirrored
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;  // upside down
        case 4:
          sy = h - 1 - y;
          break;  // flipped
        case 5:
          sx = y;
          sy = x;
          break;  // transposed
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;  // to be turned clockwise
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;  // transversed
        default:
          sx = w - 1 - y;
          sy = x;
          break;  // 8: to be turned anticlockwise
      }
      out[x] = picture.GetPixel(sx, sy);
    }
  }
  return upright;
}

}  // namespace platform::win32

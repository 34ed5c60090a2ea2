/*
 * Builds small uncompressed AVI and PCM WAV files in memory, writes them to disk, and makes and
 * removes per-test temporary folders. Riff appends little-endian fields to one byte string. Open
 * writes a chunk's code and a zero size and remembers where that size sits, and Close pops the
 * innermost open chunk and patches its size. Every Open therefore needs a matching Close,
 * innermost first. WriteAvi and WriteWav assemble a whole file this way and hand the bytes to
 * WriteBytes.
 */
#include "win32/Win32MediaFiles.h"

#include <cstdint>
#include <vector>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Text.h"

namespace win32test {

namespace {

using platform::win32::Wide;

class Riff {
 public:
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void U16(std::uint16_t v) {
    bytes_.push_back(static_cast<char>(v & 0xFF));
    bytes_.push_back(static_cast<char>(v >> 8));
  }
  void Code(const char* fourcc) { bytes_.append(fourcc, 4); }
  // An odd-sized payload gets one zero byte, so whatever follows starts at an even offset.
  void Data(const std::string& data) {
    bytes_ += data;
    if (data.size() % 2) bytes_.push_back('\0');
  }
  // Opens a chunk (or a list, with its type); Close writes its size.
  void Open(const char* fourcc, const char* type = nullptr) {
    Code(fourcc);
    // Offsets of the size fields still open, on a stack so that nested chunks close innermost
    // first.
    starts_.push_back(bytes_.size());
    U32(0);
    if (type) Code(type);
  }
  void Close() {
    const std::size_t start = starts_.back();
    starts_.pop_back();
    // The size counts everything after the size field, a list's type included. In a WAV, "fmt "
    // opens at 12 with its size at 16; after its 16 bytes of fields the buffer is 36 long, so 36 -
    // 16 - 4 = 16.
    const auto size = static_cast<std::uint32_t>(bytes_.size() - start - 4);
    for (int i = 0; i < 4; ++i) bytes_[start + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  }
  std::size_t Size() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::vector<std::size_t> starts_;
};

}  // namespace

bool WriteBytes(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces any existing file. Success needs the call to succeed and every byte to
  // be written.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool WriteAvi(const std::string& path, const AviClip& clip) {
  // 32 bits a pixel: Wine's AVI driver hands 24-bit frames to a codec that draws them as 32-bit.
  const std::uint32_t stride = static_cast<std::uint32_t>(clip.width) * 4;
  const std::uint32_t frameSize = stride * static_cast<std::uint32_t>(clip.height);
  std::string frame(frameSize, '\0');
  for (int y = 0; y < clip.height; ++y) {
    for (int x = 0; x < clip.width; ++x) {
      // Each pixel is stored blue, green, red, and its fourth byte stays zero.
      char* pixel = &frame[y * stride + x * 4];
      pixel[0] = static_cast<char>(clip.blue);
      pixel[1] = static_cast<char>(clip.green);
      pixel[2] = static_cast<char>(clip.red);
    }
  }
  const auto frames = static_cast<std::uint32_t>(clip.frames);
  Riff avi;
  avi.Open("RIFF", "AVI ");
  avi.Open("LIST", "hdrl");
  avi.Open("avih");
  // Microseconds per frame: 10 frames a second gives 100000.
  avi.U32(1000000u / static_cast<std::uint32_t>(clip.framesPerSecond));
  // The most bytes a second: one uncompressed frame times the frame rate.
  avi.U32(frameSize * static_cast<std::uint32_t>(clip.framesPerSecond));
  avi.U32(0);
  avi.U32(0x10);  // AVIF_HASINDEX
  avi.U32(frames);
  avi.U32(0);
  avi.U32(1);  // streams
  avi.U32(frameSize);
  avi.U32(static_cast<std::uint32_t>(clip.width));
  avi.U32(static_cast<std::uint32_t>(clip.height));
  for (int i = 0; i < 4; ++i) avi.U32(0);
  avi.Close();
  avi.Open("LIST", "strl");
  avi.Open("strh");
  avi.Code("vids");
  avi.U32(0);  // no handler: plain DIB frames
  avi.U32(0);  // flags
  avi.U16(0);  // priority
  avi.U16(0);  // language
  avi.U32(0);  // initial frames
  avi.U32(1);  // scale
  avi.U32(static_cast<std::uint32_t>(clip.framesPerSecond));
  avi.U32(0);  // start
  avi.U32(frames);
  avi.U32(frameSize);
  avi.U32(0xFFFFFFFF);  // quality
  avi.U32(0);           // sample size
  avi.U16(0);
  avi.U16(0);
  avi.U16(static_cast<std::uint16_t>(clip.width));
  avi.U16(static_cast<std::uint16_t>(clip.height));
  avi.Close();
  avi.Open("strf");
  avi.U32(40);
  avi.U32(static_cast<std::uint32_t>(clip.width));
  // A negative height in the bitmap header marks the rows as top-down.
  avi.U32(static_cast<std::uint32_t>(clip.topDown ? -clip.height : clip.height));
  avi.U16(1);
  avi.U16(32);
  avi.U32(0);  // BI_RGB
  avi.U32(frameSize);
  for (int i = 0; i < 4; ++i) avi.U32(0);
  avi.Close();
  avi.Close();  // strl
  avi.Close();  // hdrl
  avi.Open("LIST", "movi");
  // Open has just written the code, the size and the type, so Size() - 4 is the offset of the
  // "movi" type. The first frame chunk is therefore recorded at offset 4.
  const std::size_t movi = avi.Size() - 4;  // index offsets count from the list's type
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < frames; ++i) {
    offsets.push_back(static_cast<std::uint32_t>(avi.Size() - movi));
    avi.Open("00db");
    avi.Data(frame);
    avi.Close();
  }
  avi.Close();
  avi.Open("idx1");
  for (std::uint32_t offset : offsets) {
    avi.Code("00db");
    // Each index entry is 16 bytes: the chunk code, the flags, the offset from the movi type and
    // the frame's size.
    avi.U32(0x10);  // AVIIF_KEYFRAME
    avi.U32(offset);
    avi.U32(frameSize);
  }
  avi.Close();
  avi.Close();  // RIFF
  return WriteBytes(path, avi.Bytes());
}

bool WriteWav(const std::string& path, int milliseconds, int samplesPerSecond) {
  // Computed in 64 bits so that rate times milliseconds cannot overflow. For example, 22050 Hz for
  // 700 ms gives 15435 samples of 2 bytes each.
  const auto samples =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(samplesPerSecond) * milliseconds / 1000);
  std::string data(samples * 2, '\0');
  for (std::uint32_t i = 0; i < samples; ++i) {
    // A quiet square wave: something to hear, nothing to startle.
    const std::int16_t value = (i / 25) % 2 ? 2000 : -2000;
    data[2 * i] = static_cast<char>(value & 0xFF);
    data[2 * i + 1] = static_cast<char>((value >> 8) & 0xFF);
  }
  Riff wav;
  wav.Open("RIFF", "WAVE");
  wav.Open("fmt ");
  wav.U16(1);  // PCM
  wav.U16(1);  // mono
  wav.U32(static_cast<std::uint32_t>(samplesPerSecond));
  // Bytes per second, then bytes per sample frame, for 16-bit mono: the rate times 2, then 2.
  wav.U32(static_cast<std::uint32_t>(samplesPerSecond) * 2);
  wav.U16(2);
  wav.U16(16);
  wav.Close();
  wav.Open("data");
  wav.Data(data);
  wav.Close();
  wav.Close();
  return WriteBytes(path, wav.Bytes());
}

std::string MakeFolder(const std::string& name) {
  wchar_t temp[MAX_PATH];
  const DWORD size = GetTempPathW(MAX_PATH, temp);
  // The process id keeps concurrent test processes apart. Any folder of the same name left from an
  // earlier run is cleared first.
  std::wstring folder = std::wstring(temp, size) + Wide(name) + L"-" + std::to_wstring(GetCurrentProcessId());
  RemoveFolder(platform::win32::Utf8(folder) + "\\");
  CreateDirectoryW(folder.c_str(), nullptr);
  return platform::win32::Utf8(folder) + "\\";
}

// Expects a path ending in a backslash, because the pattern and the entry names are appended to it
// directly. It goes one level deep: it deletes files, and removes subfolders with
// RemoveDirectoryW, which removes only empty ones.
void RemoveFolder(const std::string& folder) {
  const std::wstring wide = Wide(folder);
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((wide + L"*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW((wide + name).c_str());
      else
        DeleteFileW((wide + name).c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(wide.c_str());
}

}  // namespace win32test

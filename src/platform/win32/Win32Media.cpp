#include "platform/win32/Win32Media.h"

#include "platform/win32/Win32Api.h"
// The digital-video command set (window, put, where): after the Windows headers.
#include <digitalv.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// The drivers winmm picks by extension (AVI, WAV, MIDI, and DirectShow for the rest).
constexpr const wchar_t* kDrivers[] = {L"mciavi32.dll", L"mciwave.dll", L"mciseq.dll", L"mciqtz32.dll"};
// MCI's element name is 256 bytes with its terminating zero.
constexpr std::size_t kElementLimit = 256;

HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }

// The ANSI form of `wide` when no character is lost on the way; nullopt otherwise.
std::optional<std::string> Ansi(const std::wstring& wide) {
  if (wide.empty()) return std::nullopt;
  const int length = static_cast<int>(wide.size());
  if (GetACP() == CP_UTF8) return Utf8(wide);
  BOOL lost = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &lost);
  if (size <= 0 || lost) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi.data(), size, nullptr, &lost);
  if (lost) return std::nullopt;
  // Some code pages map several characters to one byte sequence without calling it a loss.
  const int back = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  std::wstring again(static_cast<std::size_t>(back > 0 ? back : 0), L'\0');
  if (back > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, again.data(), back);
  if (again != wide) return std::nullopt;
  return ansi;
}

bool Fits(const std::optional<std::string>& name) { return name && name->size() < kElementLimit; }

bool IsRegularFile(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class MciDevice final : public MediaDevice {
 public:
  explicit MciDevice(MCIDEVICEID id) : id_(id) {}

  // The seam's destructor sends no command the caller sees; but a device left open keeps the
  // file open (the temporary folder could not be removed) and its player drawing, so it is
  // closed here, without notification.
  ~MciDevice() override {
    if (id_ == 0) return;
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(id_, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
  }

  // Positions and lengths in milliseconds whatever the device's own unit (AVI counts frames).
  bool UseMilliseconds() {
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    return Send(MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
  }

  void ReadCapabilities() {
    caps_.canPlay = Capability(MCI_GETDEVCAPS_CAN_PLAY) != 0;
    caps_.canRecord = Capability(MCI_GETDEVCAPS_CAN_RECORD) != 0;
    caps_.canEject = Capability(MCI_GETDEVCAPS_CAN_EJECT) != 0;
    caps_.hasVideo = Capability(MCI_GETDEVCAPS_HAS_VIDEO) != 0;
    caps_.deviceType = Capability(MCI_GETDEVCAPS_DEVICE_TYPE);
    if (!caps_.hasVideo) return;
    if (std::optional<gfx::Rect> source = Where(MCI_DGV_WHERE_SOURCE)) {
      caps_.sourceWidth = source->Width();
      caps_.sourceHeight = source->Height();
    }
  }

  std::uint32_t Id() const override { return id_; }
  MediaCapabilities Capabilities() const override { return caps_; }

  bool SetWindow(WindowHandle window) override {
    if (!caps_.hasVideo || window == 0 || !IsWindow(ToHwnd(window))) return false;
    MCI_DGV_WINDOW_PARMSA parms{};
    parms.hWnd = ToHwnd(window);
    if (!Send(MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT, &parms)) return false;
    window_ = window;
    return true;
  }

  bool SetDestination(const std::optional<gfx::Rect>& rect) override {
    if (!caps_.hasVideo) return false;
    MCI_DGV_RECT_PARMS parms{};
    DWORD flags = MCI_DGV_PUT_DESTINATION;
    if (rect) {
      parms.rc = Mci(*rect);
      flags |= MCI_DGV_RECT;
    } else if (RECT client; window_ != 0 && GetClientRect(ToHwnd(window_), &client)) {
      parms.rc = client;  // from (0, 0): right and bottom are the width and height
      flags |= MCI_DGV_RECT;
    }
    return Send(MCI_PUT, flags, &parms);
  }

  std::optional<gfx::Rect> Destination() override {
    if (!caps_.hasVideo) return std::nullopt;
    return Where(MCI_DGV_WHERE_DESTINATION);
  }

  std::optional<std::uint32_t> Position() override {
    std::optional<std::uint32_t> position = Status(MCI_STATUS_POSITION);
    if (!position) return std::nullopt;
    if (RanOut()) return Length();
    return position;
  }

  std::optional<std::uint32_t> Length() override { return Status(MCI_STATUS_LENGTH); }

  std::optional<std::uint32_t> Mode() override {
    std::optional<std::uint32_t> mode = Status(MCI_STATUS_MODE);
    if (mode) Notice(*mode);
    return mode;
  }

  bool SeekToStart() override {
    MCI_SEEK_PARMS parms{};
    if (!Send(MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, &parms)) return false;
    state_ = State::kStopped;
    return true;
  }

  bool Play(WindowHandle notify) override {
    notify_ = notify;
    MCI_PLAY_PARMS parms{};
    parms.dwCallback = static_cast<DWORD_PTR>(notify);
    if (!Send(MCI_PLAY, MCI_NOTIFY, &parms)) return false;
    state_ = State::kPlaying;
    return true;
  }

  bool Pause() override {
    MCI_GENERIC_PARMS parms{};
    if (!Send(MCI_PAUSE, MCI_WAIT, &parms)) return false;
    if (state_ == State::kPlaying) state_ = State::kPaused;
    return true;
  }

  bool Resume() override {
    MCI_GENERIC_PARMS parms{};  // notify to no window
    if (!Send(MCI_RESUME, MCI_NOTIFY, &parms)) return false;
    if (state_ == State::kPaused) state_ = State::kPlaying;
    return true;
  }

  bool Stop() override {
    MCI_GENERIC_PARMS parms{};
    if (!Send(MCI_STOP, MCI_WAIT, &parms)) return false;
    if (state_ != State::kEnded) state_ = State::kStopped;
    return true;
  }

  bool Close() override {
    MCI_GENERIC_PARMS parms{};
    parms.dwCallback = static_cast<DWORD_PTR>(notify_);
    if (!Send(MCI_CLOSE, MCI_WAIT, &parms)) return false;
    id_ = 0;
    return true;
  }

 private:
  // Played (and not paused or stopped by us) until the device stopped by itself: at its end,
  // or because it could not play at all (a sound with no sound device). Either way the file
  // is over: its position is its length, which is how our users see an end. The device's own
  // last position is short of the length (the start of the last frame, or where it failed).
  enum class State { kStopped, kPlaying, kPaused, kEnded };

  bool RanOut() {
    if (state_ == State::kPlaying) {
      if (std::optional<std::uint32_t> mode = Status(MCI_STATUS_MODE)) Notice(*mode);
    }
    return state_ == State::kEnded;
  }

  void Notice(std::uint32_t mode) {
    // A play returns once the device is playing; a device that is stopped again has finished.
    if (state_ == State::kPlaying && mode == MCI_MODE_STOP) state_ = State::kEnded;
  }

  template <typename Parms>
  bool Send(UINT command, DWORD flags, Parms* parms) {
    if (id_ == 0) return false;
    return mciSendCommandA(id_, command, flags, reinterpret_cast<DWORD_PTR>(parms)) == 0;
  }

  std::uint32_t Capability(DWORD item) {
    MCI_GETDEVCAPS_PARMS parms{};
    parms.dwItem = item;
    if (!Send(MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &parms)) return 0;
    return static_cast<std::uint32_t>(parms.dwReturn);
  }

  std::optional<std::uint32_t> Status(DWORD item) {
    MCI_STATUS_PARMS parms{};
    parms.dwItem = item;
    if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &parms)) return std::nullopt;
    return static_cast<std::uint32_t>(parms.dwReturn);
  }

  // MCI's rectangles hold the width and height in right and bottom. A top-down picture
  // reports a negative height; its size is the same.
  std::optional<gfx::Rect> Where(DWORD which) {
    MCI_DGV_RECT_PARMS parms{};
    if (!Send(MCI_WHERE, which, &parms)) return std::nullopt;
    return gfx::Rect::FromSize(parms.rc.left, parms.rc.top, std::abs(parms.rc.right), std::abs(parms.rc.bottom));
  }

  static RECT Mci(const gfx::Rect& rect) { return {rect.left, rect.top, rect.Width(), rect.Height()}; }

  MCIDEVICEID id_;
  MediaCapabilities caps_;
  WindowHandle window_ = 0;
  WindowHandle notify_ = 0;
  State state_ = State::kStopped;
};

}  // namespace

std::string MciElementName(const std::string& fileName) {
  const std::wstring wide = Wide(fileName);
  // Bytes that are no UTF-8 name no file either.
  if (wide.empty() || Utf8(wide) != fileName) return {};
  if (std::optional<std::string> ansi = Ansi(wide); Fits(ansi)) return *ansi;
  const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring shortName(size, L'\0');
  const DWORD written = GetShortPathNameW(wide.c_str(), shortName.data(), size);
  if (written == 0 || written >= size) return {};
  shortName.resize(written);
  if (std::optional<std::string> ansi = Ansi(shortName); Fits(ansi)) return *ansi;
  return {};
}

struct Win32MediaSystem::Impl {
  std::once_flag started;
  std::thread loader;
  std::vector<HMODULE> drivers;  // kept loaded for the life of the process
};

Win32MediaSystem::Win32MediaSystem() : impl_(std::make_unique<Impl>()) {}

Win32MediaSystem::~Win32MediaSystem() { WaitPrepared(); }

void Win32MediaSystem::Prepare() {
  std::call_once(impl_->started, [impl = impl_.get()] {
    impl->loader = std::thread([impl] {
      wchar_t system[MAX_PATH];
      const UINT size = GetSystemDirectoryW(system, MAX_PATH);
      if (size == 0 || size >= MAX_PATH) return;
      // By full path: a driver of that name beside the program is never the one loaded.
      for (const wchar_t* driver : kDrivers) {
        const std::wstring path = std::wstring(system) + L"\\" + driver;
        if (HMODULE module = LoadLibraryW(path.c_str())) impl->drivers.push_back(module);
      }
    });
  });
}

void Win32MediaSystem::WaitPrepared() {
  if (impl_->loader.joinable()) impl_->loader.join();
}

std::unique_ptr<MediaDevice> Win32MediaSystem::Open(const std::string& fileName, bool shareable) {
  const std::string element = MciElementName(fileName);
  if (element.empty() || !IsRegularFile(Wide(fileName))) return nullptr;
  MCI_OPEN_PARMSA parms{};
  parms.lpstrElementName = element.c_str();
  DWORD flags = MCI_OPEN_ELEMENT | MCI_WAIT;
  if (shareable) flags |= MCI_OPEN_SHAREABLE;
  if (mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&parms)) != 0) return nullptr;
  auto device = std::make_unique<MciDevice>(parms.wDeviceID);
  device->ReadCapabilities();
  if (!device->UseMilliseconds()) return nullptr;
  return device;
}

}  // namespace platform::win32

// The media device over Windows' MCI, with real files: uncompressed AVI (the AVI driver
// plays it with no codec) and PCM WAV, written by the tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Services.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Media.h"
#include "platform/win32/Win32Text.h"
#include "video/MMPlayer.h"
#include "win32/Win32MediaFiles.h"

namespace {

using platform::MediaDevice;
using platform::win32::MciElementName;
using platform::win32::Wide;
using platform::win32::Win32MediaSystem;

struct Notification {
  HWND window;
  WPARAM flags;
  LPARAM device;
};
std::vector<Notification> notifications;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MM_MCINOTIFY) notifications.push_back({window, wParam, lParam});
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A visible top-level window for the video, black where the video does not draw.
class TestWindow {
 public:
  TestWindow(int width, int height) {
    static const ATOM atom = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = TestWindowProc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"ZemraMediaTestWindow";
      return RegisterClassW(&windowClass);
    }();
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, MAKEINTATOM(atom), L"media", WS_POPUP | WS_VISIBLE, 0, 0, width,
                            height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    UpdateWindow(hwnd_);
  }
  ~TestWindow() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  platform::WindowHandle handle() const { return reinterpret_cast<platform::WindowHandle>(hwnd_); }

  // The colour on screen at a point of the client area, as 0x00BBGGRR.
  COLORREF Pixel(int x, int y) const {
    HDC dc = GetDC(hwnd_);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(hwnd_, dc);
    return colour;
  }

 private:
  HWND hwnd_ = nullptr;
};

// Runs this thread's messages until `done` holds or the limit passes; whether it held.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 15000) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (done()) return true;
    if (GetTickCount() - start > limitMs) return false;
    Sleep(10);
  }
}

void Pump(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

class Win32MediaTest : public ::testing::Test {
 protected:
  // Drivers kept loaded make every open after the first quick.
  static void SetUpTestSuite() {
    Win32MediaSystem prepared;
    prepared.Prepare();
    prepared.WaitPrepared();
  }

  void SetUp() override {
    folder_ = win32test::MakeFolder("zemra-media-test");
    notifications.clear();
  }
  void TearDown() override { win32test::RemoveFolder(folder_); }

  std::string Avi(const std::string& name, const win32test::AviClip& clip = {}) {
    const std::string path = folder_ + name;
    EXPECT_TRUE(win32test::WriteAvi(path, clip));
    return path;
  }
  std::string Wav(const std::string& name, int milliseconds) {
    const std::string path = folder_ + name;
    EXPECT_TRUE(win32test::WriteWav(path, milliseconds));
    return path;
  }

  // Plays from the start to the end, recording positions on the way. The play has ended
  // when the device reports its length as its position, as a poll of the show sees it.
  std::vector<std::uint32_t> PlayToEnd(MediaDevice& device, platform::WindowHandle notify) {
    std::vector<std::uint32_t> positions;
    EXPECT_TRUE(device.SeekToStart());
    EXPECT_TRUE(device.Play(notify));
    const std::uint32_t length = device.Length().value_or(0);
    EXPECT_TRUE(PumpUntil([&] {
      positions.push_back(device.Position().value_or(0));
      return positions.back() >= length;
    }));
    return positions;
  }

  Win32MediaSystem media_;
  std::string folder_;
};

TEST_F(Win32MediaTest, VideoOpensWithItsCapabilitiesSizeAndLength) {
  struct Case {
    bool topDown;
    int width, height, frames, framesPerSecond;
    std::uint32_t length;
  };
  for (const Case& c : {Case{false, 64, 48, 10, 10, 1000}, Case{true, 80, 30, 12, 8, 1500}}) {
    SCOPED_TRACE(c.topDown ? "top-down" : "bottom-up");
    win32test::AviClip clip;
    clip.topDown = c.topDown;
    clip.width = c.width;
    clip.height = c.height;
    clip.frames = c.frames;
    clip.framesPerSecond = c.framesPerSecond;
    std::unique_ptr<MediaDevice> device = media_.Open(Avi("clip.avi", clip), false);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->Id(), 0u);
    const platform::MediaCapabilities caps = device->Capabilities();
    EXPECT_TRUE(caps.canPlay);
    EXPECT_FALSE(caps.canRecord);
    EXPECT_TRUE(caps.hasVideo);
    EXPECT_EQ(caps.deviceType, platform::kMediaTypeDigitalVideo);
    EXPECT_EQ(caps.sourceWidth, c.width);
    EXPECT_EQ(caps.sourceHeight, c.height);
    // Milliseconds, though the AVI driver counts frames unless told otherwise.
    EXPECT_EQ(device->Length(), c.length);
    EXPECT_EQ(device->Position(), 0u);
    EXPECT_EQ(device->Mode(), platform::kMediaStopped);
    EXPECT_EQ(device->Destination(), gfx::Rect::FromSize(0, 0, c.width, c.height));
    EXPECT_TRUE(device->Close());
  }
}

TEST_F(Win32MediaTest, SoundOpensWithoutVideoAndRefusesTheVideoCalls) {
  TestWindow window(100, 100);
  std::unique_ptr<MediaDevice> device = media_.Open(Wav("sound.wav", 700), false);
  ASSERT_NE(device, nullptr);
  const platform::MediaCapabilities caps = device->Capabilities();
  EXPECT_TRUE(caps.canPlay);
  EXPECT_FALSE(caps.hasVideo);
  EXPECT_EQ(caps.deviceType, platform::kMediaTypeWaveAudio);
  EXPECT_EQ(caps.sourceWidth, 0);
  EXPECT_EQ(device->Length(), 700u);
  EXPECT_FALSE(device->SetWindow(window.handle()));
  EXPECT_FALSE(device->SetDestination(gfx::Rect::FromSize(0, 0, 10, 10)));
  EXPECT_EQ(device->Destination(), std::nullopt);
}

TEST_F(Win32MediaTest, VideoPlaysToItsLengthIntoTheWindowAndNotifiesIt) {
  TestWindow window(200, 150);
  std::unique_ptr<MediaDevice> device = media_.Open(Avi("red.avi"), false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetWindow(window.handle()));
  const gfx::Rect where = gfx::Rect::FromSize(20, 30, 128, 96);
  ASSERT_TRUE(device->SetDestination(where));
  EXPECT_EQ(device->Destination(), where);

  const std::vector<std::uint32_t> positions = PlayToEnd(*device, window.handle());
  ASSERT_FALSE(positions.empty());
  // It moved through the file rather than jumping to its end.
  EXPECT_TRUE(
      std::any_of(positions.begin(), positions.end(), [](std::uint32_t p) { return p > 0 && p < 1000; }));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(device->Position(), 1000u);
  EXPECT_EQ(device->Mode(), platform::kMediaStopped);

  // The device tells the window the play is over, the Windows way.
  ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }, 5000));
  EXPECT_EQ(notifications[0].window, window.hwnd());
  EXPECT_EQ(notifications[0].flags, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(notifications[0].device, static_cast<LPARAM>(device->Id()));

  // The last frame stays in the destination rectangle; the rest of the window is untouched.
  Pump(100);
  EXPECT_EQ(window.Pixel(where.left + 5, where.top + 5), RGB(0xE0, 0x40, 0x20));
  EXPECT_EQ(window.Pixel(where.right - 3, where.bottom - 3), RGB(0xE0, 0x40, 0x20));
  EXPECT_EQ(window.Pixel(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(window.Pixel(where.right + 5, where.bottom + 5), RGB(0, 0, 0));
}

TEST_F(Win32MediaTest, PlaysAgainFromTheStartAfterTheEnd) {
  TestWindow window(100, 100);
  std::unique_ptr<MediaDevice> device = media_.Open(Avi("again.avi"), false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetWindow(window.handle()));
  PlayToEnd(*device, window.handle());
  ASSERT_TRUE(device->SeekToStart());
  EXPECT_EQ(device->Position(), 0u);
  const std::vector<std::uint32_t> again = PlayToEnd(*device, window.handle());
  EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](std::uint32_t p) { return p < 1000; }));
  EXPECT_EQ(device->Position(), 1000u);
}

TEST_F(Win32MediaTest, PauseHoldsThePositionAndResumeGoesOnToTheEnd) {
  TestWindow window(100, 100);
  win32test::AviClip clip;
  clip.frames = 20;  // two seconds
  std::unique_ptr<MediaDevice> device = media_.Open(Avi("pause.avi", clip), false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetWindow(window.handle()));
  ASSERT_TRUE(device->Play(window.handle()));
  ASSERT_TRUE(PumpUntil([&] { return device->Position().value_or(0) >= 300; }));
  ASSERT_TRUE(device->Pause());
  EXPECT_EQ(device->Mode(), platform::kMediaPaused);
  const std::optional<std::uint32_t> held = device->Position();
  ASSERT_TRUE(held.has_value());
  EXPECT_LT(*held, 2000u);
  Pump(500);
  EXPECT_EQ(device->Position(), held);
  EXPECT_EQ(device->Mode(), platform::kMediaPaused);

  ASSERT_TRUE(device->Resume());
  EXPECT_EQ(device->Mode(), platform::kMediaPlaying);
  ASSERT_TRUE(PumpUntil([&] { return device->Position().value_or(0) >= 2000; }));
  EXPECT_EQ(device->Position(), 2000u);
}

TEST_F(Win32MediaTest, StopKeepsThePositionAndIsNoEnd) {
  TestWindow window(100, 100);
  win32test::AviClip clip;
  clip.frames = 20;
  std::unique_ptr<MediaDevice> device = media_.Open(Avi("stop.avi", clip), false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetWindow(window.handle()));
  ASSERT_TRUE(device->Play(window.handle()));
  ASSERT_TRUE(PumpUntil([&] { return device->Position().value_or(0) >= 300; }));
  ASSERT_TRUE(device->Stop());
  const std::uint32_t stopped = device->Position().value_or(0);
  Pump(300);
  EXPECT_EQ(device->Position(), stopped);
  EXPECT_LT(stopped, 2000u);
  EXPECT_EQ(device->Mode(), platform::kMediaStopped);
}

// With a sound device the sound plays out; without one (a server with no sound card) the play
// fails at once. Either way the show must see the end, or it would wait for the sound forever.
TEST_F(Win32MediaTest, SoundReachesItsEndWithOrWithoutASoundDevice) {
  TestWindow window(100, 100);
  std::unique_ptr<MediaDevice> device = media_.Open(Wav("end.wav", 600), false);
  ASSERT_NE(device, nullptr);
  PlayToEnd(*device, window.handle());
  EXPECT_EQ(device->Position(), 600u);
  // The sound device may still drain its buffers after the position reached the length.
  ASSERT_TRUE(PumpUntil([] { return !notifications.empty(); }, 5000));
  EXPECT_TRUE(notifications[0].flags == MCI_NOTIFY_SUCCESSFUL || notifications[0].flags == MCI_NOTIFY_FAILURE)
      << notifications[0].flags;
  EXPECT_EQ(device->Mode(), platform::kMediaStopped);
  EXPECT_EQ(device->Position(), 600u);
}

TEST_F(Win32MediaTest, FilesThatAreNoMediaFailToOpen) {
  std::string random(6000, '\0');
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + i / 13) & 0xFF);
  const std::string riffOnly = std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(64, '\xFF');
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {Case{"noise.avi", random}, Case{"noise.wav", random}, Case{"short.avi", riffOnly},
                        Case{"empty.avi", ""}, Case{"clip.unknownkind", random}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(win32test::WriteBytes(folder_ + c.name, c.bytes));
    EXPECT_EQ(media_.Open(folder_ + c.name, false), nullptr);
  }
  EXPECT_EQ(media_.Open(folder_ + "missing.avi", false), nullptr);
  EXPECT_EQ(media_.Open("", false), nullptr);
  // A folder named like a video.
  ASSERT_TRUE(CreateDirectoryW(Wide(folder_ + "folder.avi").c_str(), nullptr));
  EXPECT_EQ(media_.Open(folder_ + "folder.avi", false), nullptr);
}

TEST_F(Win32MediaTest, CloseAndDestructionFreeTheFile) {
  const std::string closed = Avi("closed.avi");
  std::unique_ptr<MediaDevice> device = media_.Open(closed, false);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(DeleteFileW(Wide(closed).c_str())) << "an open file is held";
  ASSERT_TRUE(device->Close());
  EXPECT_EQ(device->Position(), std::nullopt);
  EXPECT_FALSE(device->Play(0));
  EXPECT_TRUE(DeleteFileW(Wide(closed).c_str()));

  // Forgotten while playing: the temporary copy can still be removed afterwards.
  TestWindow window(100, 100);
  const std::string forgotten = Avi("forgotten.avi");
  device = media_.Open(forgotten, false);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->SetWindow(window.handle()));
  ASSERT_TRUE(device->Play(window.handle()));
  device.reset();
  EXPECT_TRUE(DeleteFileW(Wide(forgotten).c_str()));
}

TEST_F(Win32MediaTest, NamesOutsideTheAnsiCodePageStillOpen) {
  // ASCII passes unchanged; bytes that are not UTF-8 name no file.
  EXPECT_EQ(MciElementName("C:\\media\\clip 1.avi"), "C:\\media\\clip 1.avi");
  EXPECT_EQ(MciElementName("C:\\media\\\xFF\xFE.avi"), "");
  EXPECT_EQ(MciElementName(""), "");

  // Cyrillic and CJK fit no Western code page: the short name stands in for the long one.
  const std::string name = folder_ + "\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE \xE5\xBD\xB1\xE7\x89\x87.avi";
  ASSERT_TRUE(win32test::WriteAvi(name, {}));
  const std::string element = MciElementName(name);
  ASSERT_FALSE(element.empty());
  for (char c : element) EXPECT_GT(static_cast<unsigned char>(c), 0u);
  std::unique_ptr<MediaDevice> device = media_.Open(name, false);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Length(), 1000u);
}

// The show's music and a video play at the same time, each on its own device.
TEST_F(Win32MediaTest, DevicesOpenSideBySideWithTheirOwnIds) {
  media_.Prepare();
  media_.Prepare();  // once is enough
  media_.WaitPrepared();
  std::unique_ptr<MediaDevice> video = media_.Open(Avi("prepared.avi"), true);
  ASSERT_NE(video, nullptr);
  EXPECT_TRUE(video->Capabilities().hasVideo);
  std::unique_ptr<MediaDevice> sound = media_.Open(Wav("prepared.wav", 300), false);
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(sound->Id(), video->Id());
}

// The player of the show over this device: a video as the video form drives it, polled until
// its position reaches its length.
TEST_F(Win32MediaTest, PlayerPlaysAVideoToItsEndAsTheShowPollsIt) {
  const platform::Services saved = platform::Current();
  platform::Services services = saved;
  services.media = &media_;
  platform::Install(services);
  {
    TestWindow window(320, 240);
    CMMPlayer player;
    ASSERT_TRUE(player.Open(Avi("show.avi"), 0));
    EXPECT_TRUE(player.IsVisualDevice);
    EXPECT_EQ(player.GetDestination(), gfx::Rect::FromSize(0, 0, 64, 48));
    ASSERT_TRUE(player.SetDisplayWindow(window.handle()));
    // No size: the display window's whole client area.
    ASSERT_TRUE(player.SetDestination(0, 0, 0, 0));
    EXPECT_EQ(player.GetDestination(), gfx::Rect::FromSize(0, 0, 320, 240));
    ASSERT_TRUE(player.SetDestination(0, 0, 128, 96));
    EXPECT_EQ(player.GetDestination(), gfx::Rect::FromSize(0, 0, 128, 96));
    ASSERT_TRUE(player.PlayMedia());
    ASSERT_TRUE(PumpUntil([&] {
      const std::uint32_t p = player.GetPosition(), n = player.GetLength();
      return p >= n - 20 || p >= n;
    }));
    EXPECT_EQ(player.GetPosition(), 1000u);
    // The form's loop: from the beginning again.
    ASSERT_TRUE(player.PlayMedia());
    EXPECT_LT(player.GetPosition(), 1000u);
    player.Close(true);
    EXPECT_FALSE(player.IsOpen);
    EXPECT_EQ(player.GetPosition(), CMMPlayer::kClosed);
  }
  platform::Install(saved);
}

}  // namespace

/*
 * Provides the program's Windows services: its path, the tick count, the temp folder, a
 * single-instance lock, screen saver settings and passwords, error boxes, opening links, and the
 * signals that ask the program to end. MakeSessionWindow makes one hidden session window, called
 * from either OpenDisplay or OnTerminationRequest; it receives session-end and close messages.
 * Console events arrive on another thread, so OnConsoleEvent only passes the event on, and it is
 * posted as kConsoleRequest to that window. OnRequest then runs on the window's thread: it sets
 * requested_, ends any error box that ShowErrorMessage has up, and calls the handler. Screen saver
 * setup writes the registry on NT-family systems and system.ini on others.
 */
#include "platform/win32/Win32System.h"

#include <cstdio>
#include <optional>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// The class is registered once per process; a second Win32System reuses it, since
// MakeSessionWindow ignores a failed RegisterClassExW.
constexpr wchar_t kSessionClass[] = L"ZemraSession";
// Messages from WM_APP upward are free for a program's own use, so this one cannot collide with a
// system message.
constexpr UINT kConsoleRequest = WM_APP + 1;  // a console event, handed to the GUI thread
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
// The bound, in characters, for the paths and registry text read in this file.
constexpr DWORD kLongestPath = 32768;

// The system whose session window takes console events; read on the console's thread.
std::atomic<Win32System*> consoleTarget{nullptr};

// Runs on a thread the system makes for the console event, so it does nothing but call
// NoteConsoleRequest, which posts the event to the session window; the handler then runs from
// OnRequest on that window's thread.
BOOL WINAPI OnConsoleEvent(DWORD) {
  if (Win32System* system = consoleTarget.load()) system->NoteConsoleRequest();
  return TRUE;  // handled: the process is not ended under the show's feet
}

LRESULT CALLBACK SessionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // GWLP_USERDATA stays 0 until MakeSessionWindow stores the system, so messages sent during
  // CreateWindowExW arrive with system null and are only answered.
  auto* system = reinterpret_cast<Win32System*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_QUERYENDSESSION:
      if (system) system->OnRequest();
      return TRUE;  // the session may end; the show closes on its own
    case WM_ENDSESSION:
      // wParam is nonzero only when the session really ends; an end that was cancelled is not
      // treated as a request.
      if (wParam && system) system->OnRequest();
      return 0;
    case WM_CLOSE:  // taskkill without /F: a request, never the end of this window
    case kConsoleRequest:
      if (system) system->OnRequest();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Ends the message box owned by the session window, when one is up on this thread.
BOOL CALLBACK EndOwnedBox(HWND window, LPARAM owner) {
  // EnumThreadWindows calls this for each top-level window of the thread. Returning TRUE continues
  // through all of them, so every window owned by the session window is ended.
  if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner)) EndDialog(window, IDOK);
  return TRUE;
}

// Holds the mutex handle for the life of the lock; a null handle, meaning no lock was obtained,
// holds nothing.
class MutexLock : public InstanceLock {
 public:
  explicit MutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~MutexLock() override {
    if (mutex_) CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

class Library {
 public:
  // Only from the system folder: a library of that name beside the program is never loaded.
  explicit Library(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the system folder's path does not fit in MAX_PATH, the library stays unloaded and Get
    // returns null.
    if (length == 0 || length >= MAX_PATH) return;
    module_ = LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
  }
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Function must be a function-pointer type. A missing module or export gives null, and the cast
  // passes GetProcAddress's result through void*.
  template <typename Function>
  Function Get(const char* name) const {
    if (!module_) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_ = nullptr;
};

// Converts to upper case in place by the system's case rules.
std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// A string value of an open key; nullopt when missing, not text or too long.
std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  // This first query only learns the value's type and its size in bytes.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kLongestPath * sizeof(wchar_t)) return std::nullopt;
  // Room for the reported bytes, with an odd byte count rounded down, plus one zero character.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  // The text is cut to what the second query wrote, then at its first zero, so a stored terminator
  // and anything after it are dropped: 5 characters ending in a zero come back as 4.
  text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[kLongestPath];
    // The length returned counts the terminator, hence length - 1 below. A result too long for the
    // buffer returns the size it would need, and that is refused.
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded, kLongestPath);
    if (length == 0 || length > kLongestPath) return std::nullopt;
    text.assign(expanded, length - 1);
  }
  return text;
}

// The default value of HKEY_CLASSES_ROOT\`path`, read only.
std::optional<std::wstring> ClassText(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::wstring> text = ReadText(key, nullptr);
  RegCloseKey(key);
  return text;
}

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// `keyOpened` is cleared when the key could not be had, which ends the job.
std::string SetInRegistry(const std::wstring& path, bool* keyOpened) {
  HKEY key = nullptr;
  const LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE, nullptr, &key, nullptr);
  *keyOpened = opened == ERROR_SUCCESS;
  if (!*keyOpened)
    return "cannot open HKEY_CURRENT_USER\\Control Panel\\Desktop: " + ErrorText(static_cast<DWORD>(opened));
  const LONG set =
      RegSetValueExW(key, L"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) return "cannot set SCRNSAVE.EXE: " + ErrorText(static_cast<DWORD>(set));
  return "SCRNSAVE.EXE of HKEY_CURRENT_USER\\Control Panel\\Desktop set to " + Utf8(path);
}

// Used off the NT family: writes the path as SCRNSAVE.EXE in the [boot] section of system.ini in
// the Windows folder.
std::string SetInSystemIni(const std::wstring& path) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return "cannot find the Windows folder: " + ErrorText(GetLastError());
  std::wstring ini(folder, length);
  if (ini.back() != L'\\') ini += L'\\';
  ini += L"system.ini";
  if (!WritePrivateProfileStringW(L"boot", L"SCRNSAVE.EXE", path.c_str(), ini.c_str()))
    return "cannot write " + Utf8(ini) + ": " + ErrorText(GetLastError());
  return "SCRNSAVE.EXE of [boot] in " + Utf8(ini) + " set to " + Utf8(path);
}

// Starts `command` with a normal window and does not wait for it.
bool Start(std::wstring command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

// Falls back to the given path whenever no short form can be had, for example when the file does
// not exist.
std::string ShortPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0 || size > kLongestPath) return path;
  std::wstring shortPath(size, L'\0');
  const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
  if (length == 0 || length >= size) return path;
  shortPath.resize(length);
  return Utf8(shortPath);
}

// A failed GetVersionExW counts as the NT family.
bool IsNtFamily() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&version)) return true;
#pragma GCC diagnostic pop
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

Win32System::Win32System() = default;

// A system that never made its window never registered a console handler, so there is nothing to
// undo. Only the system that holds consoleTarget removes the handler.
Win32System::~Win32System() {
  if (!sessionWindow_) return;
  if (consoleTarget == this) {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    consoleTarget = nullptr;
  }
  DestroyWindow(reinterpret_cast<HWND>(sessionWindow_.load()));
}

// GetModuleFileNameW returns the full buffer size when it cuts the path, so the buffer doubles
// until the length fits (260, 520 and so on). Past kLongestPath the path is given up and returned
// empty.
std::string Win32System::ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    if (path.size() >= kLongestPath) return {};
    path.resize(path.size() * 2);
  }
}

std::uint32_t Win32System::TickCount() { return GetTickCount(); }

// The first success is cached in tempFolder_. A failure is recorded in tempProblem_, and the next
// call tries again.
std::string Win32System::TempFolder() {
  if (!tempFolder_.empty()) return tempFolder_;
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) {
    tempProblem_ = "of this user: " + ErrorText(GetLastError());
    return {};
  }
  std::wstring folder(buffer, length);
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  // Used only in messages: the folder in quotes, with the trailing backslash it will have.
  const std::string quoted = "\"" + Utf8(folder) + "\\\"";
  // A temp folder that does not exist yet is created; one that already exists is accepted.
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    tempProblem_ = quoted + ": " + ErrorText(GetLastError());
    return {};
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    tempProblem_ = quoted + ": " + ErrorText(GetLastError());
  } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    tempProblem_ = quoted + ": it is a link";
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    tempProblem_ = quoted + ": it is not a folder";
  } else {
    tempProblem_.clear();
    if (folder.back() != L'\\') folder += L'\\';
    tempFolder_ = Utf8(folder);
  }
  return tempFolder_;
}

// Empty once a folder has been found, even if an earlier call failed.
std::string Win32System::TempFolderProblem() { return tempFolder_.empty() ? tempProblem_ : std::string(); }

std::unique_ptr<InstanceLock> Win32System::CreateInstanceLock(const std::string& name, bool* alreadyExists) {
  // The last error is cleared first, so the error read below can only come from this CreateMutexW.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
  const DWORD error = GetLastError();
  // A mutex made by another user of this session cannot be opened, but it is there all the same.
  *alreadyExists = (mutex && error == ERROR_ALREADY_EXISTS) || (!mutex && error == ERROR_ACCESS_DENIED);
  // A mutex that already exists is not held: the caller gets a lock that wraps no handle, and only
  // alreadyExists tells it so.
  if (mutex && *alreadyExists) {
    CloseHandle(mutex);
    mutex = nullptr;
  }
  return std::make_unique<MutexLock>(mutex);
}

void Win32System::SetScreenSaverRunning(bool running) {
  BOOL previous = FALSE;
  // The call's result and the previous state are not used.
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

bool Win32System::OpenDisplay(std::string* error) {
  // A service's window station has no desktop a user sees.
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
      !(flags.dwFlags & WSF_VISIBLE)) {
    if (error) *error = "this process runs without an interactive desktop";
    return false;
  }
  MakeSessionWindow();
  return true;
}

// A window is made at most once per system. A failed CreateWindowExW leaves sessionWindow_ at
// zero, so a later call tries again. The first system to get a window also becomes the console
// target and installs the console handler.
void Win32System::MakeSessionWindow() {
  if (sessionWindow_) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = SessionProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kSessionClass;
  RegisterClassExW(&windowClass);  // fails harmlessly when a system before us registered it
  // A WS_POPUP tool window that is never shown and has zero size does not appear on screen or in
  // the taskbar.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kSessionClass, L"Zemra", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  sessionWindow_ = reinterpret_cast<std::uintptr_t>(window);
  Win32System* none = nullptr;
  if (consoleTarget.compare_exchange_strong(none, this)) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The new handler replaces any earlier one; OnRequest calls it on the session window's thread.
void Win32System::OnTerminationRequest(std::function<void()> handler) {
  handler_ = std::move(handler);
  MakeSessionWindow();
}

bool Win32System::TerminationRequested() { return requested_; }

void Win32System::NoteConsoleRequest() {
  requested_ = true;
  PostMessageW(reinterpret_cast<HWND>(sessionWindow_.load()), kConsoleRequest, 0, 0);
}

void Win32System::OnRequest() {
  requested_ = true;
  // While MessageBoxW is up, its modal loop still dispatches this thread's messages, so a request
  // can arrive inside that call; in that case the box is ended first.
  if (boxOpen_)
    EnumThreadWindows(GetCurrentThreadId(), EndOwnedBox, static_cast<LPARAM>(sessionWindow_.load()));
  if (handler_) handler_();
}

void Win32System::ShowErrorMessage(const std::string& title, const std::string& text) {
  // The message also goes to stderr, so it can still be seen when no box can be shown.
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  // A session that asked us to end is not kept waiting for a click.
  if (TerminationRequested() || !OpenDisplay(nullptr)) return;
  // boxOpen_ tells OnRequest that a box owned by the session window may be up on this thread.
  boxOpen_ = true;
  MessageBoxW(reinterpret_cast<HWND>(sessionWindow_.load()), Wide(text).c_str(), Wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  boxOpen_ = false;
}

bool Win32System::OpenUrl(const std::string& url) {
  // The shell's handlers may be COM objects that want an apartment on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring file = Wide(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // SEE_MASK_NOASYNC makes the call finish its work before returning, since COM may be released
  // right after it. SEE_MASK_FLAG_NO_UI suppresses error dialogs.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool opened = ShellExecuteExW(&info);
  // CoUninitialize is paired only with a successful CoInitializeEx, S_FALSE included; a thread
  // already in another apartment mode fails the call and is left as it was.
  if (SUCCEEDED(com)) CoUninitialize();
  return opened;
}

std::uint64_t Win32System::TotalPhysicalMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // Returns 0 when the query fails.
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

std::string Win32System::SetDefaultScreenSaver(const std::string& programPath) {
  // The setting is written as the program's short path in upper case.
  const std::wstring path = Upper(Wide(ShortPath(programPath)));
  bool keyOpened = true;
  const std::string result = IsNtFamily() ? SetInRegistry(path, &keyOpened) : SetInSystemIni(path);
  // Only SetInRegistry clears keyOpened, so on the system.ini branch the screen saver is activated
  // whatever the write gave.
  if (!keyOpened) return result;
  // Without rights this may fail; the value written above stays all the same.
  SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  return result;
}

// Reads the .scr file class from HKEY_CLASSES_ROOT, then its install command, puts the program's
// short path in place of %l and %1, and starts the command without waiting for it.
std::string Win32System::OpenScreenSaverSettings() {
  const std::string program = ProgramPath();
  if (program.empty()) return "cannot find the program file: " + ErrorText(GetLastError());
  // Read only: the class keys are the machine's, which a user may read but not write.
  const std::optional<std::wstring> fileClass = ClassText(L".scr");
  if (!fileClass || fileClass->empty()) return "no file class is registered for .scr";
  std::optional<std::wstring> command = ClassText(*fileClass + L"\\shell\\install\\command");
  if (!command || command->empty()) return "the file class " + Utf8(*fileClass) + " has no install command";
  const std::wstring path = Wide(ShortPath(program));
  ReplaceAll(*command, L"%l", path);
  ReplaceAll(*command, L"%1", path);
  if (!Start(*command)) return "cannot start " + Utf8(*command) + ": " + ErrorText(GetLastError());
  return "started " + Utf8(*command);
}

void Win32System::ChangeScreenSaverPassword(std::uintptr_t window) {
  if (IsNtFamily()) return;  // the password is the user's logon password there
  using PwdChangePasswordA = DWORD(WINAPI*)(LPCSTR provider, HWND parent, DWORD, DWORD);
  // When MPR.DLL or its export is missing, nothing happens. Otherwise the password dialog for the
  // SCRSAVE provider opens with the given window as its parent.
  const Library mpr(L"MPR.DLL");
  if (auto change = mpr.Get<PwdChangePasswordA>("PwdChangePasswordA"))
    change("SCRSAVE", reinterpret_cast<HWND>(window), 0, 0);
}

bool Win32System::VerifyScreenSaverPassword(std::uintptr_t window) {
  if (IsNtFamily()) return true;  // the system locks the session by itself there
  using VerifyScreenSavePwd = BOOL(WINAPI*)(HWND parent);
  const Library password(L"PASSWORD.CPL");
  auto verify = password.Get<VerifyScreenSavePwd>("VerifyScreenSavePwd");
  // A missing PASSWORD.CPL, or a missing export, counts as verified.
  return !verify || verify(reinterpret_cast<HWND>(window)) != 0;
}

}  // namespace platform::win32

// Project folders and their files on Windows. A folder is held by a named mutex made from its
// path, which dies with the process like the POSIX lock; links (reparse points) are never
// followed: one in a file's place is removed, one in a folder's place is refused.

#include <fcntl.h>
#include <io.h>
#include "platform/win32/Win32Api.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// Without trailing separators: the folder's own name, as the lock and the checks see it.
std::wstring FolderName(const std::string& path) {
  std::wstring name = Wide(path);
  while (name.size() > 3 && (name.back() == L'/' || name.back() == L'\\')) name.pop_back();
  return name;
}

// One name per folder, whatever separators or letter case the path was given in.
std::wstring LockName(const std::wstring& folder) {
  wchar_t full[MAX_PATH * 2];
  const DWORD size = GetFullPathNameW(folder.c_str(), MAX_PATH * 2, full, nullptr);
  std::wstring name = size > 0 && size < MAX_PATH * 2 ? std::wstring(full, size) : folder;
  for (wchar_t& c : name) c = c == L'\\' || c == L':' ? L'/' : static_cast<wchar_t>(std::towlower(c));
  return L"Local\\zemra-folder-" + name;
}

// Deletes every non-folder entry directly inside `folder`. A link is deleted itself, never its target.
void RemoveEntries(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = folder + L"\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileW(path.c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

// Why `folder` is no folder to keep files in; empty when it is one.
std::string UnsafeFolderReason(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrorText(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "it is a link";
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is not a folder";
  return {};
}

FolderEntry Refused(std::string reason) { return {FolderEntry::kRefused, std::move(reason)}; }

[[noreturn]] void Fail(const std::string& path, unsigned long error) {
  throw Exception("Cannot create file \"" + path + "\". " + ErrorText(error));
}

class Win32FileWriter : public FileWriter {
 public:
  Win32FileWriter(std::string path, HANDLE file) : path_(std::move(path)), file_(file) {}
  ~Win32FileWriter() override {
    if (file_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(file_);
    DeleteFileW(Wide(path_).c_str());
  }

  void Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data() + done, chunk, &written, nullptr)) Fail(path_, GetLastError());
      done += written;
    }
  }

  void Commit() override {
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
      const DWORD error = GetLastError();
      DeleteFileW(Wide(path_).c_str());
      Fail(path_, error);
    }
  }

 private:
  std::string path_;
  HANDLE file_;
};

class Win32FileSystem : public FileSystem {
 public:
  ~Win32FileSystem() override {
    for (auto& [path, mutex] : held_) CloseHandle(mutex);
  }

  FolderEntry EnterFolder(const std::string& name) override {
    const std::wstring folder = FolderName(name);
    std::lock_guard guard(mutex_);
    if (held_.count(folder)) return {FolderEntry::kEntered, {}};
    if (folder.empty()) return Refused("no folder was named");
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return Refused(ErrorText(GetLastError()));
    if (std::string reason = UnsafeFolderReason(folder); !reason.empty()) return Refused(reason);
    HANDLE lock = CreateMutexW(nullptr, FALSE, LockName(folder).c_str());
    if (lock == nullptr) return Refused(ErrorText(GetLastError()));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(lock);
      return {FolderEntry::kInUse, {}};
    }
    RemoveEntries(folder);  // nobody else lives in it: what is there is stale
    held_[folder] = lock;
    return {FolderEntry::kEntered, {}};
  }

  void LeaveFolder(const std::string& name, bool remove) override {
    const std::wstring folder = FolderName(name);
    std::lock_guard guard(mutex_);
    auto it = held_.find(folder);
    if (it == held_.end()) return;
    HANDLE lock = it->second;
    held_.erase(it);
    // Removed while still held, so a run that starts meanwhile never finds it half gone.
    if (remove && UnsafeFolderReason(folder).empty()) {
      RemoveEntries(folder);
      RemoveDirectoryW(folder.c_str());
    }
    CloseHandle(lock);
  }

  std::unique_ptr<FileWriter> CreateWriter(const std::string& path) override {
    const std::wstring name = Wide(path);
    // Delete, then create new: a link planted under the name is removed, never written through.
    if (!DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      const DWORD error = GetLastError();
      const DWORD attributes = GetFileAttributesW(name.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) Fail(path, error);
    }
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail(path, GetLastError());
    return std::make_unique<Win32FileWriter>(path, file);
  }

  bool FileExists(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::FILE* OpenToAppend(const std::string& path) override {
    const std::wstring name = Wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      return nullptr;
    HANDLE file = CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(file) != FILE_TYPE_DISK) {
      CloseHandle(file);
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) {
      CloseHandle(file);
      return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "ab");
    if (!stream) _close(fd);
    return stream;
  }

 private:
  std::mutex mutex_;
  std::map<std::wstring, HANDLE> held_;
};

}  // namespace

}  // namespace platform::win32

namespace platform {

std::unique_ptr<FileSystem> CreateLocalFileSystem() { return std::make_unique<win32::Win32FileSystem>(); }

}  // namespace platform

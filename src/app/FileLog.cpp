#include "app/FileLog.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Services.h"

CFileLog* FileLog = nullptr;

namespace {
// Lines end in CR LF on every platform, so support sees the same file everywhere.
constexpr const char* kLineEnd = "\r\n";
}  // namespace

CFileLog::CFileLog() {
  const platform::Services& services = platform::Current();
  if (!services.system) return;
  std::string path = services.system->ProgramPath();
  // The program's folder ends at its last separator: "/" on Linux, "\\" on Windows.
  size_t slash = path.find_last_of("/\\");
  if (path.empty() || slash == std::string::npos) return;
  path = path.substr(0, slash + 1) + "zemra.log";
  // Only an existing regular file turns logging on; the log is never created here, and a
  // link in its place is not followed: it could lead the writes into any file of the user.
  if (!services.files) return;
  File = services.files->OpenToAppend(path);
  if (!File) return;
  WriteLine("----------------------------Begin-----------------------------");
}

CFileLog::~CFileLog() {
  if (!File) return;
  WriteLine("----------------------------End-------------------------------");
  std::fclose(File);
  File = nullptr;
}

void CFileLog::WriteLine(const char* text) {
  if (!File) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(File, "[%s] : %s%s", stamp, text, kLineEnd);
  std::fflush(File);
}

void CFileLog::Print(const char* format, ...) {
  if (!File) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length <= 0) return;
  if (static_cast<size_t>(length) < sizeof buffer) {
    WriteLine(buffer);
    return;
  }
  // Longer messages are kept whole rather than cut.
  std::vector<char> large(static_cast<size_t>(length) + 1);
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  WriteLine(large.data());
}

void CFileLog::WriteLocation(const char* file, int line) {
  if (!File) return;
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  std::int32_t tick = static_cast<std::int32_t>(platform::Current().system->TickCount());
  std::fprintf(File, "(%d)[%.39s,(%d)] : ", tick, base, line);
  std::fflush(File);
}

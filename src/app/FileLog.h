#pragma once
// The diagnostic log: "zemra.log" beside the program file, written only when that file
// already exists. Every log point makes two calls, the source location and then the message;
// ZLOG does both.

#include <cstdio>

class CFileLog {
 public:
  CFileLog();
  ~CFileLog();
  CFileLog(const CFileLog&) = delete;
  CFileLog& operator=(const CFileLog&) = delete;

  bool IsOpen() const { return File != nullptr; }
  void WriteLine(const char* text);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteLocation(const char* file, int line);

 private:
  std::FILE* File = nullptr;
};

extern CFileLog* FileLog;

#define ZLOG(...)                                         \
  do {                                                    \
    if (FileLog) FileLog->WriteLocation(__FILE__, __LINE__); \
    if (FileLog) FileLog->Print(__VA_ARGS__);             \
  } while (0)

#pragma once
// Text at the Windows API: the core speaks UTF-8, the wide ("W") functions speak UTF-16.

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The text of a Windows error code (GetLastError), without the trailing line break.
std::string ErrorText(unsigned long code);

}  // namespace platform::win32

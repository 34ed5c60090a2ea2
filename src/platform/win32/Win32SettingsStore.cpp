/*
 * Reads and writes settings keys under HKEY_CURRENT_USER, behind the SettingsStore interface that
 * CreateRegistrySettingsStore returns. ReadKey opens a key for query and checks its value count,
 * longest name and largest data against fixed limits. It then enumerates the values into one
 * reused buffer, keeping only the four registry types that ValueType mirrors. WriteKey creates or
 * opens the key and sets the values one at a time. FromRegistry and ToRegistry convert text
 * between the core's UTF-8 and the registry's UTF-16, and Key closes the handle on every return
 * path.
 */
#include "platform/win32/Win32SettingsStore.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Text.h"

namespace platform::win32 {

namespace {

// WriteKey casts ValueType straight to a registry type code, so the two must hold the same
// numbers; if either side changes, the build fails here.
static_assert(static_cast<DWORD>(ValueType::String) == REG_SZ &&
              static_cast<DWORD>(ValueType::ExpandString) == REG_EXPAND_SZ &&
              static_cast<DWORD>(ValueType::Binary) == REG_BINARY &&
              static_cast<DWORD>(ValueType::Dword) == REG_DWORD);

// A key of ours holds three small values; anything far beyond reads as absent.
constexpr DWORD kMaxValues = 64;
// These limits also size the buffers: ReadKey reuses one buffer of kMaxValueBytes for every value,
// and its name array holds kMaxNameChars characters plus a terminator.
constexpr DWORD kMaxValueBytes = 64 * 1024;
constexpr DWORD kMaxNameChars = 256;

// Owns one opened registry key. put() gives the slot that a Reg*Ex call fills, and the destructor
// closes the key, so the early returns in ReadKey and WriteKey leave no handle open.
class Key {
 public:
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* put() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Any registry type other than these four, such as REG_MULTI_SZ or REG_QWORD, gives nullopt, and
// ReadKey skips that value.
std::optional<ValueType> TypeOf(DWORD type) {
  switch (type) {
    case REG_SZ:
      return ValueType::String;
    case REG_EXPAND_SZ:
      return ValueType::ExpandString;
    case REG_BINARY:
      return ValueType::Binary;
    case REG_DWORD:
      return ValueType::Dword;
    default:
      return std::nullopt;
  }
}

bool IsText(ValueType type) { return type == ValueType::String || type == ValueType::ExpandString; }

// Binary and DWORD data are copied byte for byte. Text is read as UTF-16 units, and an odd
// trailing byte is dropped by the division: 7 bytes give 3 units. A terminating zero stored in the
// registry stays in the string and is carried into the UTF-8 result.
std::vector<std::uint8_t> FromRegistry(ValueType type, const BYTE* data, DWORD size) {
  if (!IsText(type)) return {data, data + size};
  std::wstring text(size / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const std::string utf8 = Utf8(text);
  return {utf8.begin(), utf8.end()};
}

// The reverse of FromRegistry: text goes from UTF-8 to UTF-16 with no terminator appended, and
// other types are copied byte for byte.
std::vector<BYTE> ToRegistry(const SettingsValue& value) {
  if (!IsText(value.type)) return {value.data.begin(), value.data.end()};
  const std::wstring text = Wide({reinterpret_cast<const char*>(value.data.data()), value.data.size()});
  const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
  return {bytes, bytes + text.size() * sizeof(wchar_t)};
}

class RegistrySettingsStore : public SettingsStore {
 public:
  std::optional<SettingsValues> ReadKey(const std::string& key) override {
    Key opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_QUERY_VALUE, opened.put()) !=
        ERROR_SUCCESS)
      return std::nullopt;
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD largestData = 0;
    // RegQueryInfoKeyW gives the longest name in characters without its terminator, which is why
    // the name array below has kMaxNameChars + 1 places. A key that exceeds any limit reads as
    // absent, just as a missing key does.
    if (RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longestName, &largestData, nullptr, nullptr) != ERROR_SUCCESS ||
        count > kMaxValues || longestName > kMaxNameChars || largestData > kMaxValueBytes)
      return std::nullopt;
    SettingsValues values;
    // Allocated once at the limit. Each pass resets size to the full buffer, because RegEnumValueW
    // overwrites size with the length of the value it read.
    std::vector<BYTE> data(kMaxValueBytes);
    for (DWORD index = 0; index < count; ++index) {
      wchar_t name[kMaxNameChars + 1];
      // Passed in and out: on success it holds the number of characters written, without the
      // terminator.
      DWORD nameLength = kMaxNameChars + 1;
      DWORD type = 0;
      DWORD size = kMaxValueBytes;
      const LONG read =
          RegEnumValueW(opened.get(), index, name, &nameLength, nullptr, &type, data.data(), &size);
      if (read == ERROR_NO_MORE_ITEMS) break;  // a value removed meanwhile
      // A value that grew past the buffer after the key was queried makes RegEnumValueW fail, and
      // then the whole read returns nullopt.
      if (read != ERROR_SUCCESS) return std::nullopt;
      const std::optional<ValueType> kind = TypeOf(type);
      if (!kind) continue;  // not one of ours
      values[Utf8({name, nameLength})] = {*kind, FromRegistry(*kind, data.data(), size)};
    }
    return values;
  }

  // Returns the Win32 error code as an int: ERROR_SUCCESS when every value was set, otherwise the
  // code from the create or from the first set that failed. A failed create skips the loop
  // entirely, and the loop condition stops at the first failed set.
  int WriteKey(const std::string& key, const SettingsValues& values) override {
    Key opened;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, opened.put(), nullptr);
    for (auto it = values.begin(); result == ERROR_SUCCESS && it != values.end(); ++it) {
      const std::vector<BYTE> data = ToRegistry(it->second);
      if (data.size() > kMaxValueBytes) return ERROR_INVALID_PARAMETER;  // it could never be read back
      // RegSetValueExW is given a non-null pointer even for an empty value; with a size of 0, none
      // of it is read.
      static const BYTE kNothing = 0;
      result = RegSetValueExW(opened.get(), Wide(it->first).c_str(), 0, static_cast<DWORD>(it->second.type),
                              data.empty() ? &kNothing : data.data(), static_cast<DWORD>(data.size()));
    }
    return static_cast<int>(result);
  }
};

}  // namespace

std::unique_ptr<SettingsStore> CreateRegistrySettingsStore() {
  return std::make_unique<RegistrySettingsStore>();
}

}  // namespace platform::win32

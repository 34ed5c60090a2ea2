#pragma once
// The per-user settings store: keys named by backslash-separated paths
// ("Software\\Lumbrek\\Apps\\{...}"), each holding typed values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ValueType : std::uint32_t { String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

struct SettingsValue {
  ValueType type = ValueType::Binary;
  std::vector<std::uint8_t> data;
  bool operator==(const SettingsValue&) const = default;
};

using SettingsValues = std::map<std::string, SettingsValue>;

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // All values of a key; nullopt when the key does not exist or cannot be read. Never blocks:
  // stored keys are outside input, and whatever is not a sound, small key reads as absent.
  virtual std::optional<SettingsValues> ReadKey(const std::string& key) = 0;

  // Creates the key if needed and sets `values`, keeping the key's other values and whatever
  // else is stored with them as it was. The key is replaced atomically: readers see the old or
  // the new values, never a mix. A link in the key's place is replaced, never followed.
  // Returns 0 on success, else an error code.
  virtual int WriteKey(const std::string& key, const SettingsValues& values) = 0;
};

}  // namespace platform

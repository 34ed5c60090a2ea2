/*
 * Keeps a screen saver's user settings in the platform settings store under one key per project,
 * as three values: the fixed 72-byte "data" record, the transition-effects text and the screen
 * mode. SetKey must name the key before Load or Save. Load overlays whatever is stored onto the
 * current values, so anything missing or unreadable keeps its default. Save always writes all
 * three values.
 */
#include "project/SaverSettings.h"

#include <algorithm>
#include <cstring>

#include "platform/Services.h"

namespace {

using Field = std::int32_t TSaverRecord::*;
constexpr Field kFields[] = {
    &TSaverRecord::Threshold,         &TSaverRecord::CloseOnAnyEvent,
    &TSaverRecord::CloseOnMouseMove,  &TSaverRecord::CloseOnLeftClick,
    &TSaverRecord::CloseOnRightClick, &TSaverRecord::CloseOnDoubleClick,
    &TSaverRecord::CloseOnEsc,        &TSaverRecord::CloseOnEnter,
    &TSaverRecord::CloseOnKey,        &TSaverRecord::CloseKey,
    &TSaverRecord::MusicOn,           &TSaverRecord::MaxRunTimeOn,
    &TSaverRecord::MaxRunTimeMinutes, &TSaverRecord::MouseMoveThreshold,
    &TSaverRecord::UseOwnEffects,     &TSaverRecord::RandomEffect,
    &TSaverRecord::EffectSpeed,       &TSaverRecord::ShowOnScreen,
};
// Ties the field list to the record size, so adding a field without growing kSize fails to
// compile.
static_assert(std::size(kFields) * 4 == TSaverRecord::kSize);

const char* const kData = "data";
const char* const kEffects = "transition effects";
const char* const kScreenMode = "screenmode";

// Splits a value into four bytes, least significant first, which is the record's byte order.
std::array<std::uint8_t, 4> Bytes32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace

std::array<std::uint8_t, TSaverRecord::kSize> TSaverRecord::ToBytes() const {
  std::array<std::uint8_t, kSize> out{};
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    auto b = Bytes32(static_cast<std::uint32_t>(this->*kFields[i]));
    std::copy(b.begin(), b.end(), out.begin() + i * 4);
  }
  return out;
}

void TSaverRecord::FromBytes(const std::uint8_t* bytes, std::size_t length) {
  // Starts from the current values as bytes and overlays the stored ones. An 8-byte record
  // therefore replaces only Threshold and CloseOnAnyEvent, and bytes past 72 are ignored.
  std::array<std::uint8_t, kSize> record = ToBytes();
  std::memcpy(record.data(), bytes, std::min(length, kSize));
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    const std::uint8_t* p = record.data() + i * 4;
    this->*kFields[i] = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                                  static_cast<std::uint32_t>(p[3]) << 24);
  }
}

CSaverSettings::CSaverSettings() {
  // The default list is "0;1;...;160;", which names 161 effects.
  for (int i = 0; i <= 160; ++i) TransitionEffects += std::to_string(i) + ";";
}

void CSaverSettings::SetKey(const std::string& projectId) {
  RegistryKey = "Software\\Lumbrek\\Apps\\" + projectId;
}

void CSaverSettings::Load() {
  auto values = platform::Current().settings->ReadKey(RegistryKey);
  // With no stored key, every value keeps its default.
  if (!values) return;
  if (auto it = values->find(kData); it != values->end() && !it->second.data.empty()) {
    FromBytes(it->second.data.data(), it->second.data.size());
  }
  if (auto it = values->find(kEffects); it != values->end()) {
    const auto& data = it->second.data;
    // Text ends at the first zero byte or at the cap, whichever comes first.
    std::size_t length = std::min(data.size(), kMaxEffectsText);
    length = std::find(data.begin(), data.begin() + length, 0) - data.begin();
    TransitionEffects.assign(data.begin(), data.begin() + length);
  }
  // A screen mode longer than 4 bytes is ignored. A shorter one replaces only the low bytes of the
  // current value, so a single stored byte 2 over a current 0 gives 2.
  if (auto it = values->find(kScreenMode); it != values->end() && it->second.data.size() <= 4) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, Bytes32(static_cast<std::uint32_t>(ScreenMode)).data(), 4);
    std::memcpy(bytes, it->second.data.data(), it->second.data.size());
    ScreenMode = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                           static_cast<std::uint32_t>(bytes[3]) << 24);
  }
}

int CSaverSettings::Save() const {
  platform::SettingsValues values;
  auto record = ToBytes();
  values[kData] = {platform::ValueType::Binary, {record.begin(), record.end()}};
  values[kEffects] = {platform::ValueType::ExpandString,
                      {TransitionEffects.begin(), TransitionEffects.end()}};
  auto mode = Bytes32(static_cast<std::uint32_t>(ScreenMode));
  values[kScreenMode] = {platform::ValueType::Dword, {mode.begin(), mode.end()}};
  // Returns the store's result unchanged: 0, or its error code.
  return platform::Current().settings->WriteKey(RegistryKey, values);
}

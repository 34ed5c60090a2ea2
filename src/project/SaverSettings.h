#pragma once
// What the user may change about a screen saver, kept per user and per project in the
// settings store, plus the small run-time state the close-event logic shares with the
// main form.

#include <array>
#include <cstdint>
#include <string>

// The stored "data" record: eighteen little-endian 32-bit fields, 72 bytes, in this order.
struct TSaverRecord {
  std::int32_t Threshold = 5;
  std::int32_t CloseOnAnyEvent = 1;
  std::int32_t CloseOnMouseMove = 1;
  std::int32_t CloseOnLeftClick = 0;
  std::int32_t CloseOnRightClick = 1;
  std::int32_t CloseOnDoubleClick = 1;
  std::int32_t CloseOnEsc = 1;
  std::int32_t CloseOnEnter = 1;
  std::int32_t CloseOnKey = 0;
  std::int32_t CloseKey = 'A';
  std::int32_t MusicOn = 1;
  std::int32_t MaxRunTimeOn = 0;
  std::int32_t MaxRunTimeMinutes = 60;
  std::int32_t MouseMoveThreshold = 20;
  std::int32_t UseOwnEffects = 0;
  std::int32_t RandomEffect = 1;
  std::int32_t EffectSpeed = 25;
  std::int32_t ShowOnScreen = 0;

  static constexpr std::size_t kSize = 72;
  std::array<std::uint8_t, kSize> ToBytes() const;
  // Replaces the fields that `length` bytes cover; a shorter record leaves the rest.
  void FromBytes(const std::uint8_t* bytes, std::size_t length);
};

struct TPoint32 {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

class CSaverSettings : public TSaverRecord {
 public:
  CSaverSettings();

  void SetKey(const std::string& projectId);
  void Load();
  int Save() const;  // 0 or the store's error code

  std::string TransitionEffects;
  std::int32_t ScreenMode = 0;

  // The close-event state; the show layer's RequestClose and password brackets act on it.
  std::uintptr_t MainWindow = 0;
  bool CloseEventsArmed = false;
  std::uint32_t PasswordGraceSeconds = 15;
  TPoint32 StartCursorPos;
  std::uint32_t StartTick = 0;
  bool PasswordDialogShown = false;
  bool CloseRequested = false;
  std::string RegistryKey;

  static constexpr std::size_t kMaxEffectsText = 4095;
};

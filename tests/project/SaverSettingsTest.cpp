/*
 * Tests CSaverSettings, which keeps a fixed 72-byte record of 32-bit little-endian fields, a
 * transition-effects list and a screen mode under a per-project registry key. Each test gets a
 * fresh FakeBackend: the fixture installs it on construction and installs empty services on
 * destruction, so stored keys never carry over between tests. The tests check where the defaults
 * sit in the record, and that a first run writes nothing. They also cover the save/load round
 * trip, how short stored records and odd effect text are read, and that Save passes on store
 * errors.
 */
#include <gtest/gtest.h>

#include "project/SaverSettings.h"
#include "support/TestSupport.h"

namespace {

// The full path SetKey is expected to build from the bare identifier; tests also seed the fake
// store under it directly.
const std::string kKey = "Software\\Lumbrek\\Apps\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// Reads a little-endian 32-bit field, e.g. bytes 5,0,0,0 give 5. The top byte is widened to
// unsigned before the shift of 24, because a promoted int shifted that far could overflow for
// bytes of 0x80 and up.
std::int32_t FieldAt(const std::array<std::uint8_t, 72>& record, std::size_t offset) {
  return static_cast<std::int32_t>(record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
                                   static_cast<std::uint32_t>(record[offset + 3]) << 24);
}

class SaverSettingsTest : public ::testing::Test {
 protected:
  SaverSettingsTest() { backend.Install(); }
  ~SaverSettingsTest() override { platform::Install({}); }
  platform::fake::FakeBackend backend;
};

TEST_F(SaverSettingsTest, DefaultsSitAtTheirRecordOffsets) {
  CSaverSettings settings;
  auto record = settings.ToBytes();
  const std::pair<std::size_t, std::int32_t> expected[] = {
      {0, 5},  {4, 1},  {8, 1},  {12, 0}, {16, 1}, {20, 1},  {24, 1},  {28, 1},  {32, 0},
      {36, 65}, {40, 1}, {44, 0}, {48, 60}, {52, 20}, {56, 0}, {60, 1}, {64, 25}, {68, 0}};
  for (auto [offset, value] : expected) EXPECT_EQ(FieldAt(record, offset), value) << "offset " << offset;
  // Only the low byte of the 32-bit slot at offset 36 is set; its upper three bytes must stay
  // zero.
  EXPECT_EQ(record[37] | record[38] | record[39], 0);
  EXPECT_EQ(settings.ScreenMode, 0);
  // The default effect list names every effect 0 to 160: it starts "0;1;2;", ends "159;160;" and
  // has 161 terminating semicolons.
  EXPECT_EQ(settings.TransitionEffects.substr(0, 6), "0;1;2;");
  EXPECT_EQ(settings.TransitionEffects.substr(settings.TransitionEffects.size() - 8), "159;160;");
  EXPECT_EQ(std::count(settings.TransitionEffects.begin(), settings.TransitionEffects.end(), ';'), 161);
}

// Loading from a key that does not exist keeps every default and must not create the key.
TEST_F(SaverSettingsTest, FirstRunKeepsDefaultsAndWritesNothing) {
  CSaverSettings settings;
  settings.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(settings.RegistryKey, kKey);
  settings.Load();
  EXPECT_EQ(settings.MouseMoveThreshold, 20);
  EXPECT_TRUE(backend.settings.keys.empty());
}

TEST_F(SaverSettingsTest, SaveAndLoadRoundTrip) {
  CSaverSettings saved;
  saved.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  saved.CloseKey = 'q';
  saved.ShowOnScreen = 2;
  saved.EffectSpeed = 0;
  saved.TransitionEffects = "3;7;";
  saved.ScreenMode = 3;
  // Save returns 0 on success, and the test can only inspect the store after that.
  ASSERT_EQ(saved.Save(), 0);

  const auto& values = backend.settings.keys.at(kKey);
  EXPECT_EQ(values.at("data").type, platform::ValueType::Binary);
  EXPECT_EQ(values.at("data").data.size(), 72u);
  EXPECT_EQ(values.at("transition effects").type, platform::ValueType::ExpandString);
  // The list is stored as exactly its four characters, with no terminating zero byte.
  EXPECT_EQ(values.at("transition effects").data, (std::vector<std::uint8_t>{'3', ';', '7', ';'}));
  EXPECT_EQ(values.at("screenmode").type, platform::ValueType::Dword);

  CSaverSettings loaded;
  loaded.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  loaded.Load();
  EXPECT_EQ(loaded.ToBytes(), saved.ToBytes());
  EXPECT_EQ(loaded.TransitionEffects, "3;7;");
  EXPECT_EQ(loaded.ScreenMode, 3);

  // A different identifier reads a different key, so it sees the default close key rather than
  // 'q'.
  CSaverSettings other;
  other.SetKey("{FFFFFFFF-4E5F-6071-8293-A4B5C6D7E8F9}");
  other.Load();
  EXPECT_EQ(other.CloseKey, 'A');  // projects never share settings
}

// A 9-byte record replaces the first two fields whole and only the low byte of the third. The rest
// of the third field and every later field keep their defaults.
TEST_F(SaverSettingsTest, ShortRecordReplacesOnlyItsOwnLength) {
  backend.settings.keys[kKey]["data"] = {platform::ValueType::Binary, {9, 0, 0, 0, 0, 0, 0, 0, 7}};
  CSaverSettings settings;
  settings.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  settings.Load();
  EXPECT_EQ(settings.Threshold, 9);
  EXPECT_EQ(settings.CloseOnAnyEvent, 0);
  // Only the first byte of the third field came from the store.
  EXPECT_EQ(settings.CloseOnMouseMove, 7);
  EXPECT_EQ(settings.CloseOnRightClick, 1);
  EXPECT_EQ(settings.ShowOnScreen, 0);
}

// Stored text is cut at its first zero byte ("5;" from "5;\0 9;"), empty data gives an empty list,
// and 5000 bytes are cut to 4095 characters.
TEST_F(SaverSettingsTest, EffectListText) {
  struct Case {
    std::vector<std::uint8_t> stored;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{'5', ';', 0, '9', ';'}, "5;"},
      {std::vector<std::uint8_t>(5000, '1'), std::string(4095, '1')},
  };
  for (const Case& c : cases) {
    backend.settings.keys[kKey]["transition effects"] = {platform::ValueType::ExpandString, c.stored};
    CSaverSettings settings;
    settings.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    settings.Load();
    EXPECT_EQ(settings.TransitionEffects, c.expected);
  }
}

TEST_F(SaverSettingsTest, SaveReportsTheStoreError) {
  // The fake store fails every call with this code; Save must return it unchanged.
  backend.settings.failWith = 5;
  CSaverSettings settings;
  settings.SetKey("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(settings.Save(), 5);
}

}  // namespace

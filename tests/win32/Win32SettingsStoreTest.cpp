// The user's settings through the real registry (Wine's, under test).

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32SettingsStore.h"

namespace {

using platform::SettingsValue;
using platform::SettingsValues;
using platform::ValueType;

class Win32SettingsStoreTest : public testing::Test {
 protected:
  const std::string key = "Software\\Lumbrek\\Apps\\{0E2D5C3A-7B61-4F1E-9A1D-3C5B7E9F0A12}";
  std::unique_ptr<platform::SettingsStore> store = platform::win32::CreateRegistrySettingsStore();

  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  void Remove() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Lumbrek\\Apps\\{0E2D5C3A-7B61-4F1E-9A1D-3C5B7E9F0A12}");
  }

  // What the registry itself holds: type and raw bytes.
  std::pair<DWORD, std::vector<BYTE>> Raw(const wchar_t* name) {
    const std::wstring path = L"Software\\Lumbrek\\Apps\\{0E2D5C3A-7B61-4F1E-9A1D-3C5B7E9F0A12}";
    DWORD type = 0;
    std::vector<BYTE> data(4096);
    DWORD size = static_cast<DWORD>(data.size());
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                           data.data(), &size),
              ERROR_SUCCESS);
    data.resize(size);
    return {type, data};
  }
};

SettingsValues Sample() {
  std::vector<std::uint8_t> record(72);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 37 + 1);
  record[5] = 0;  // zeros inside a binary value are kept
  return {{"data", {ValueType::Binary, record}},
          {"transition effects", {ValueType::ExpandString, {'0', ';', '1', ';', '1', '6', '0', ';'}}},
          {"screenmode", {ValueType::Dword, {3, 0, 0, 0}}},
          {"caption", {ValueType::String, {0xc3, 0xa9, 't', 0}}}};
}

TEST_F(Win32SettingsStoreTest, AKeyThatDoesNotExistIsAbsent) {
  EXPECT_FALSE(store->ReadKey(key).has_value());
}

TEST_F(Win32SettingsStoreTest, ValuesRoundTripWithTheirRegistryTypes) {
  ASSERT_EQ(store->WriteKey(key, Sample()), 0);
  EXPECT_EQ(store->ReadKey(key), Sample());

  // Byte for byte in the registry: the 72-byte record, the effect list as UTF-16 text without
  // a terminating zero, the screen mode as a DWORD.
  const auto [dataType, data] = Raw(L"data");
  EXPECT_EQ(dataType, static_cast<DWORD>(REG_BINARY));
  const std::vector<std::uint8_t> record = Sample()["data"].data;
  EXPECT_EQ(data, std::vector<BYTE>(record.begin(), record.end()));
  const auto [effectsType, effects] = Raw(L"transition effects");
  EXPECT_EQ(effectsType, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(effects.data()), effects.size() / 2), L"0;1;160;");
  const auto [modeType, mode] = Raw(L"screenmode");
  EXPECT_EQ(modeType, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(mode, (std::vector<BYTE>{3, 0, 0, 0}));
}

TEST_F(Win32SettingsStoreTest, WritingKeepsTheOtherValuesAndReplacesTheGivenOnes) {
  ASSERT_EQ(store->WriteKey(key, Sample()), 0);
  ASSERT_EQ(store->WriteKey(key, {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}},
                                  {"transition effects", {ValueType::ExpandString, {}}}}),
            0);
  SettingsValues expected = Sample();
  expected["screenmode"].data = {1, 0, 0, 0};
  expected["transition effects"].data.clear();
  EXPECT_EQ(store->ReadKey(key), expected);
}

// Values written by others: a text with its terminating zero reads with it, a type of no
// use to us is left out, and a key far larger than ours reads as absent.
TEST_F(Win32SettingsStoreTest, ForeignValues) {
  HKEY opened = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Lumbrek\\Apps\\{0E2D5C3A-7B61-4F1E-9A1D-3C5B7E9F0A12}",
                      0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
      ERROR_SUCCESS);
  const wchar_t text[] = L"5;";
  RegSetValueExW(opened, L"transition effects", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text),
                 sizeof text);
  const BYTE multi[] = {'a', 0, 0, 0, 0, 0};
  RegSetValueExW(opened, L"list", 0, REG_MULTI_SZ, multi, sizeof multi);
  EXPECT_EQ(store->ReadKey(key),
            (SettingsValues{{"transition effects", {ValueType::ExpandString, {'5', ';', 0}}}}));

  std::vector<BYTE> large(256 * 1024, 7);
  RegSetValueExW(opened, L"data", 0, REG_BINARY, large.data(), static_cast<DWORD>(large.size()));
  RegCloseKey(opened);
  EXPECT_FALSE(store->ReadKey(key).has_value());
}

}  // namespace

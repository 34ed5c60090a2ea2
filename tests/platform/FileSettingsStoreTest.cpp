#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/Posix.h"
#include "support/TestSupport.h"

namespace {

using platform::SettingsValue;
using platform::ValueType;

const std::string kKey = "Software\\Lumbrek\\Apps\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

TEST(FileSettingsStore, KeepsEveryValueByteForByte) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  EXPECT_FALSE(store->ReadKey(kKey).has_value());

  std::vector<std::uint8_t> record(72);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 37);
  platform::SettingsValues values = {
      {"data", {ValueType::Binary, record}},
      {"transition effects", {ValueType::ExpandString, {'1', ';', '\n', '"', '2', ';'}}},
      {"screenmode", {ValueType::Dword, {3, 0, 0, 0x80}}},
      {"odd \"name\" \\ here", {ValueType::String, {}}},
  };
  ASSERT_EQ(store->WriteKey(kKey, values), 0);
  EXPECT_TRUE(zt::Exists(dir.File("Software/Lumbrek/Apps/{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}.reg")));
  auto read = store->ReadKey(kKey);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, values);

  // Writing one value keeps the others; nothing is left beside the file.
  ASSERT_EQ(store->WriteKey(kKey, {{"screenmode", {ValueType::Dword, {1, 0, 0, 0}}}}), 0);
  read = store->ReadKey(kKey);
  EXPECT_EQ(read->at("data").data, record);
  EXPECT_EQ(read->at("screenmode").data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.File("Software/Lumbrek/Apps"))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(FileSettingsStore, KeysCannotNameAPlaceOutsideTheRoot) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.File("root"));
  for (const char* key : {"Software\\..\\..\\evil", "Software\\a/b", "", "Software\\\\x", "..", "Software\\."}) {
    EXPECT_NE(store->WriteKey(key, {{"v", {ValueType::Dword, {1, 0, 0, 0}}}}), 0) << key;
    EXPECT_FALSE(store->ReadKey(key).has_value()) << key;
  }
  EXPECT_FALSE(zt::Exists(dir.File("evil.reg")));
}

TEST(FileSettingsStore, DamagedLinesAreSkipped) {
  zt::TempDir dir;
  auto store = platform::posix::CreateFileSettingsStore(dir.Path());
  std::filesystem::create_directories(dir.File("K"));
  zt::WriteText(dir.File("K.reg"), "garbage\n\"a\"=hex:zz\n\"b\"=hex:01,02\n\"c\"=dword:0000000a\n\"d\n");
  auto read = store->ReadKey("K");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), 2u);
  EXPECT_EQ(read->at("b").data, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(read->at("c").data, (std::vector<std::uint8_t>{10, 0, 0, 0}));
}

}  // namespace

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"
#include "support/TestSupport.h"

namespace {

class ProjectSettingsTest : public ::testing::Test {
 protected:
  void Open(const pack::Project& project) {
    ASSERT_TRUE(opened.Open(project));
    settings.Attach(&db, &container);
  }

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB db;
  zt::OpenedProject opened{env, container, db};
  CZemraGlobeSettings settings;
};

TEST_F(ProjectSettingsTest, LoadsTheProjectRow) {
  pack::Project project;
  project.AddBlob({1, 2, 3});
  project.project = {{"projectname", std::string("Caf\xC3\xA9 nights")},
                     {"projecttype", std::int64_t{1}},
                     {"showinterval", std::int64_t{7}},
                     {"brandomshow", std::int64_t{2}},
                     {"bincludepicturefile", std::int64_t{1}},
                     {"copyright", std::string("(c) us")},
                     {"banner", std::int64_t{0}}};
  Open(project);
  settings.Load();
  EXPECT_EQ(settings.projectname, "Caf\xC3\xA9 nights");
  EXPECT_EQ(settings.projecttype, 1);
  EXPECT_EQ(settings.showinterval, 7);
  EXPECT_FALSE(settings.brandomshow);  // only 1 is true
  EXPECT_TRUE(settings.bincludepicturefile);
  EXPECT_EQ(settings.copyright, "(c) us");
  std::vector<std::uint8_t> banner;
  EXPECT_TRUE(settings.LoadBanner(banner));
  EXPECT_EQ(banner, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ProjectSettingsTest, BannerPastTheLastBlob) {
  pack::Project project;
  project.project = {{"banner", std::int64_t{4}}};
  Open(project);
  settings.Load();
  std::vector<std::uint8_t> banner;
  EXPECT_FALSE(settings.LoadBanner(banner));
  EXPECT_TRUE(banner.empty());
}

TEST_F(ProjectSettingsTest, RuntimeLibrariesAreWrittenInsideTheProjectFolder) {
  pack::Project project;
  int lib = project.AddBlob({'l', 'i', 'b'});
  project.tables["runtimelib"] = {
      {{"name", std::string("codec.so")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("skipped.so")}, {"libs", std::int64_t{-1}}},
      {{"name", std::string("empty.so")}, {"libs", std::int64_t{9}}},
      {{"name", std::string("../../escape.so")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("C:\\dlls\\win.dll")}, {"libs", std::int64_t{lib}}},
      {{"name", std::string("..")}, {"libs", std::int64_t{lib}}},
  };
  Open(project);
  ExtractRuntimeLibraries(db, container);
  const std::string folder = container.ProjectFolder();
  EXPECT_EQ(zt::ReadText(folder + "codec.so"), "lib");
  EXPECT_FALSE(zt::Exists(folder + "skipped.so"));
  EXPECT_TRUE(zt::Exists(folder + "empty.so"));
  EXPECT_EQ(zt::ReadText(folder + "empty.so"), "");
  EXPECT_EQ(zt::ReadText(folder + "escape.so"), "lib");
  EXPECT_EQ(zt::ReadText(folder + "win.dll"), "lib");
  EXPECT_FALSE(zt::Exists(env.backend.system.tempFolder + "escape.so"));
  EXPECT_FALSE(zt::Exists(env.dir.File("escape.so")));
}

}  // namespace

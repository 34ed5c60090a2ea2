// A folder packed with the publisher's details reads back, through the runtime's own project
// settings, as a project whose settings dialog and about box have everything to show.

#include <gtest/gtest.h>

#include <filesystem>

#include "Pack.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"
#include "support/TestSupport.h"

namespace {

TEST(PackPublisher, DetailsReachTheDialogAndAboutBoxColumns) {
  zt::TempDir dir;
  std::filesystem::create_directory(dir.File("pics"));
  zt::WriteText(dir.File("pics/a.png"), "a");
  zt::WriteText(dir.File("art.BMP"), "BM-banner");
  pack::FolderOptions o;
  o.picturesDir = dir.File("pics");
  o.bannerFile = dir.File("art.BMP");
  o.author = "Harbour Lights Ltd";
  o.website = "https://example.org/harbour";
  o.email = "hello@example.org";
  o.description = "Boats at dusk.";
  o.version = "2.1";
  o.copyright = "(c) 2026 Harbour Lights";
  pack::Project project = pack::FromFolders(o);
  project.projectId = "{1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}";

  zt::FakeEnvironment env;
  TScrFile container;
  TSQLiteDB db;
  zt::OpenedProject opened{env, container, db};
  ASSERT_TRUE(opened.Open(project));
  CZemraGlobeSettings settings;
  settings.Attach(&db, &container);
  settings.Load();
  EXPECT_TRUE(settings.needpicture);
  EXPECT_TRUE(settings.bincludepicturefile);
  EXPECT_EQ(settings.dialogpicture, "art.BMP");
  std::vector<std::uint8_t> banner;
  ASSERT_TRUE(settings.LoadBanner(banner));
  EXPECT_EQ(std::string(banner.begin(), banner.end()), "BM-banner");
  EXPECT_TRUE(settings.needauthorinfo);
  EXPECT_TRUE(settings.needauthorwebsite);
  EXPECT_TRUE(settings.needauthoremail);
  EXPECT_EQ(settings.authorname, "Harbour Lights Ltd");
  EXPECT_EQ(settings.authorwebsite, "https://example.org/harbour");
  EXPECT_EQ(settings.authoremail, "hello@example.org");
  EXPECT_EQ(settings.projectdesc, "Boats at dusk.");
  EXPECT_EQ(settings.version, "2.1");
  EXPECT_EQ(settings.copyright, "(c) 2026 Harbour Lights");
}

// Without details the dialog keeps its banner and publisher page hidden; a banner the runtime
// could not decode, or that is missing, stops the pack.
TEST(PackPublisher, NothingShownUnlessGivenAndOnlyPicturesAsBanner) {
  zt::TempDir dir;
  std::filesystem::create_directory(dir.File("pics"));
  zt::WriteText(dir.File("pics/a.png"), "a");
  zt::WriteText(dir.File("notes.txt"), "text");
  pack::FolderOptions o;
  o.picturesDir = dir.File("pics");
  const pack::Project plain = pack::FromFolders(o);
  for (const auto& [column, value] : plain.project) {
    EXPECT_NE(column, "needpicture");
    EXPECT_NE(column, "needauthorinfo");
  }
  EXPECT_EQ(plain.blobs.size(), 1u);
  for (const char* banner : {"notes.txt", "missing.png", "noextension"}) {
    o.bannerFile = dir.File(banner);
    EXPECT_THROW(pack::FromFolders(o), pack::PackError) << banner;
  }
}

}  // namespace

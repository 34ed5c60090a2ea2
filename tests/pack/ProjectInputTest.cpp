// The two ways a project comes in: a project file, and folders of pictures and music.
#include <gtest/gtest.h>

#include <filesystem>

#include "Pack.h"
#include "ProjectFile.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The value a row gives a column, or NULL when it does not name it.
pack::Value Get(const pack::Row& row, const std::string& column) {
  for (const auto& [name, value] : row)
    if (name == column) return value;
  return std::monostate{};
}

pack::Value Int(std::int64_t v) { return v; }
pack::Value Text(std::string v) { return v; }

TEST(PackProjectFile, EverySectionAndFileBlobs) {
  zt::TempDir dir;
  std::filesystem::create_directory(dir.File("sub dir"));
  zt::WriteText(dir.File("a.bin"), "AAA");
  zt::WriteText(dir.File("banner.bmp"), "BM-banner");
  zt::WriteText(dir.File("sub dir/track#1.mp3"), "ID3-track");
  zt::WriteText(dir.File("show.zproj"),
                "\xEF\xBB\xBF# A project that names every table.\r\n"
                "[container]\r\n"
                "id = {12345678-9abc-DEF0-1234-56789ABCDEF0}\r\n"
                "blob = @file:a.bin\r\n"
                "\n"
                "[project]\n"
                "  projectname = \"Show = \\\"big\\\" # one\"   # trailing comment\n"
                "showinterval = 0x10\n"
                "playinterval = \"-3\"\n"
                "banner = @file:banner.bmp\n"
                "AuthorWebsite = https://example.org/a#frag\n"
                "[media]\n"
                "name = Photo#1.jpg\n"
                "media = @file:./a.bin\n"
                "[setting]\n"
                "filename = Photo#1.jpg\n"
                "effect = 0;5;12;   # three effects\n"
                "title = \"two\\nlines\"\n"
                "description = # only a comment\n"
                "[setting]\n"
                "[music]\n"
                "name = track#1.mp3\n"
                "music = @file:\"sub dir/track#1.mp3\"  # quoted path\n"
                "[runtimelib]\n"
                "name = \"@file:literal\"\n"
                "libs = @file:a.bin\n"
                "[backimage]\n"
                "name = back.jpg\n"
                "[accfile]\n"
                "name = notes.txt\n"
                "accfile = -1\n");

  const pack::Project p = pack::LoadProjectFile(dir.File("show.zproj"));
  EXPECT_EQ(p.projectId, "{12345678-9abc-DEF0-1234-56789ABCDEF0}");
  ASSERT_EQ(p.blobs.size(), 3u);  // a.bin is stored once however often it is named
  EXPECT_EQ(p.blobs[0], Bytes("AAA"));
  EXPECT_EQ(p.blobs[1], Bytes("BM-banner"));
  EXPECT_EQ(p.blobs[2], Bytes("ID3-track"));

  EXPECT_EQ(Get(p.project, "projectname"), Text("Show = \"big\" # one"));
  EXPECT_EQ(Get(p.project, "showinterval"), Int(16));
  EXPECT_EQ(Get(p.project, "playinterval"), Int(-3));
  EXPECT_EQ(Get(p.project, "banner"), Int(1));
  EXPECT_EQ(Get(p.project, "authorwebsite"), Text("https://example.org/a#frag"));

  const auto& t = p.tables;
  ASSERT_EQ(t.at("setting").size(), 2u);
  EXPECT_EQ(Get(t.at("media")[0], "name"), Text("Photo#1.jpg"));
  EXPECT_EQ(Get(t.at("media")[0], "media"), Int(0));
  EXPECT_EQ(Get(t.at("setting")[0], "effect"), Text("0;5;12;"));
  EXPECT_EQ(Get(t.at("setting")[0], "title"), Text("two\nlines"));
  EXPECT_EQ(Get(t.at("setting")[0], "description"), Text(""));
  EXPECT_TRUE(t.at("setting")[1].empty());
  EXPECT_EQ(Get(t.at("music")[0], "music"), Int(2));
  EXPECT_EQ(Get(t.at("runtimelib")[0], "name"), Text("@file:literal"));
  EXPECT_EQ(Get(t.at("runtimelib")[0], "libs"), Int(0));
  EXPECT_EQ(Get(t.at("backimage")[0], "name"), Text("back.jpg"));
  EXPECT_EQ(Get(t.at("accfile")[0], "accfile"), Int(-1));
  EXPECT_NO_THROW(pack::BuildDatabase(p));
}

TEST(PackProjectFile, MistakesAreReportedWithTheirLine) {
  zt::TempDir dir;
  zt::WriteText(dir.File("a.bin"), "A");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[setting]\nfilename = a.jpg\nefect = 0;\n", "show:3: table \"setting\" has no column \"efect\""},
      {"[project]\nshowinterval = five\n", "show:2: column \"showinterval\" takes an integer"},
      {"[project]\n[project]\n", "show:2: [project] is given twice"},
      {"[media]\nname = a\nNAME = b\n", "show:3: column \"name\" is given twice"},
      {"[media]\nname = @file:a.bin\n", "needs an integer column"},
      {"[media]\nmedia = @file:missing.bin\n", "show:2:"},
      {"[dbver]\nvernum = 2\n", "show:1: unknown section [dbver]"},
      {"name = x\n", "show:1: \"name\" comes before any [section]"},
      {"[container]\nid = {1234}\n", "show:2: id \"{1234}\" is not of the form"},
      {"[setting]\ntitle = \"open\n", "show:2: quoted text without its closing"},
      {"[setting]\ntitle = \"a\" b\n", "show:2: unexpected text after the closing quote"},
      {"[setting]\njust words\n", "show:2: expected \"column = value\""},
  };
  for (const auto& [text, message] : cases) {
    try {
      pack::ParseProjectText(text, dir.Path(), "show");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const pack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
          << "got: " << e.what() << "\nwanted: " << message;
    }
  }
}

TEST(PackFolders, PicturesInNameOrderWithTheirSettings) {
  zt::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("pics/d.png"));  // a folder, not a picture
  fs::create_directory(dir.File("music"));
  zt::WriteText(dir.File("pics/c.png"), "c");
  zt::WriteText(dir.File("pics/a.JPG"), "a");
  zt::WriteText(dir.File("pics/B.gif"), "B");
  zt::WriteText(dir.File("pics/notes.txt"), "not a picture");
  zt::WriteText(dir.File("music/x.mp3"), "X");
  zt::WriteText(dir.File("music/readme"), "not music");

  pack::FolderOptions o;
  o.picturesDir = dir.File("pics");
  o.musicDir = dir.File("music");
  o.projectName = "Folder show";
  o.showInterval = 7;
  o.effects = " 5; 0;12";
  o.randomEffects = true;
  o.background = 0x102030;
  o.titleFromFileName = true;
  const pack::Project p = pack::FromFolders(o);

  ASSERT_EQ(p.blobs.size(), 4u);
  const std::vector<std::string> names = {"a.JPG", "B.gif", "c.png"};
  const auto& media = p.tables.at("media");
  const auto& setting = p.tables.at("setting");
  ASSERT_EQ(media.size(), 3u);
  ASSERT_EQ(setting.size(), 3u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(p.blobs[i], Bytes(names[i].substr(0, 1)));
    EXPECT_EQ(Get(media[i], "name"), Text(names[i]));
    EXPECT_EQ(Get(media[i], "media"), Int(static_cast<std::int64_t>(i)));
    EXPECT_EQ(Get(setting[i], "filename"), Text(names[i]));
    EXPECT_EQ(Get(setting[i], "mediatype"), Int(0));
    EXPECT_EQ(Get(setting[i], "effect"), Text("5;0;12;"));
    EXPECT_EQ(Get(setting[i], "RandomInEffect"), Int(1));
    EXPECT_EQ(Get(setting[i], "solidcolor"), Int(0x102030));
    EXPECT_EQ(Get(setting[i], "UsePictureTitle"), Int(1));
    EXPECT_EQ(Get(setting[i], "title"), Text(names[i].substr(0, 1)));
  }
  ASSERT_EQ(p.tables.at("music").size(), 1u);
  EXPECT_EQ(Get(p.tables.at("music")[0], "name"), Text("x.mp3"));
  EXPECT_EQ(Get(p.tables.at("music")[0], "type"), Int(1));
  EXPECT_EQ(Get(p.tables.at("music")[0], "music"), Int(3));
  EXPECT_EQ(Get(p.project, "projectname"), Text("Folder show"));
  EXPECT_EQ(Get(p.project, "showinterval"), Int(7));
  EXPECT_NO_THROW(pack::BuildDatabase(p));
}

TEST(PackFolders, RefusesWhatCannotBeShown) {
  zt::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory(dir.File("empty"));
  fs::create_directory(dir.File("clash"));
  zt::WriteText(dir.File("clash/Sun.png"), "1");
  zt::WriteText(dir.File("clash/sun.PNG"), "2");
  fs::create_directory(dir.File("ok"));
  zt::WriteText(dir.File("ok/one.bmp"), "1");

  pack::FolderOptions o;
#ifdef _WIN32  // names that differ in case only are one file there
  for (const char* folder : {"empty", "missing"}) {
#else
  for (const char* folder : {"empty", "clash", "missing"}) {
#endif
    o.picturesDir = dir.File(folder);
    EXPECT_THROW(pack::FromFolders(o), pack::PackError) << folder;
  }
  o.picturesDir = dir.File("ok");
  for (const char* effects : {"161;", "0;x;", ";;", "-1;"}) {
    o.effects = effects;
    EXPECT_THROW(pack::FromFolders(o), pack::PackError) << effects;
  }
}

}  // namespace

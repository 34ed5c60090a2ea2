#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/DialogFixture.h"

namespace {

using View = platform::fake::FakeDialogView;
using A = Tfabout;

class AboutDialogTest : public zt::DialogTest {
 protected:
  AboutDialogTest() {
    project.version = "2.1.0";
    project.copyright = "(c) 2026 Lumen Works";
  }

  // Opens the about box from the settings dialog's "Help" menu and reads it.
  void OpenAbout(const std::function<void(View&)>& read) {
    RunDialog([](View& view) { ASSERT_TRUE(view.ChooseMenu(Tfconfigure::About1)); }, read);
  }
};

TEST_F(AboutDialogTest, ShowsTheProjectAndTheInstalledMemory) {
  env.backend.system.physicalMemory = 3584ULL << 20;  // 3.5 GiB
  bool shown = false;
  OpenAbout([&](View& view) {
    shown = true;
    EXPECT_EQ(view.Text(platform::kFormId), "About Harbour");
    EXPECT_EQ(view.Text(A::lbproduct), "Harbour");
    EXPECT_EQ(view.Text(A::lbversion), "Version : 2.1.0");
    EXPECT_EQ(view.Text(A::lbcopyright), "(c) 2026 Lumen Works");
    EXPECT_EQ(view.Text(A::Label4), "Memory available to Windows : ");
    EXPECT_EQ(view.Text(A::lbmeory), "3584 M");
    EXPECT_EQ(view.ClientRect(), gfx::Rect::FromSize(0, 0, 377, 167));
    // Above the settings dialog, which is still open beneath it.
    ASSERT_NE(view.Owner(), nullptr);
    EXPECT_TRUE(static_cast<View*>(view.Owner())->IsModal());
    EXPECT_EQ(static_cast<View*>(view.Owner())->Design().name, "Tfconfigure");
    view.Click(A::Button1);
  });
  EXPECT_TRUE(shown);
}

TEST(AboutMemoryText, WholeMegabytesRoundedDown) {
  EXPECT_EQ(MemoryText(3758096384ULL), "3584 M");
  EXPECT_EQ(MemoryText(1048575ULL), "0 M");
  EXPECT_EQ(MemoryText(64ULL << 30 | 1048575ULL), "65536 M");
  EXPECT_EQ(MemoryText(0), "0 M");
}

// "app.bmp" beside the program wins over "app.ico"; with neither the built-in picture stays.
TEST_F(AboutDialogTest, ThePictureBesideTheProgramReplacesTheBuiltInOne) {
  const gfx::Bitmap builtIn = BuiltInAboutPicture();
  struct Case {
    const char* bmp;
    const char* ico;
    std::int32_t width;  // 0: the built-in picture
  } cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, "FAKEPIC 7 7 0000FF", 7},
      {"FAKEPIC 9 9 00FF00", "FAKEPIC 7 7 0000FF", 9},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(env.dir.File("app.bmp"));
    std::filesystem::remove(env.dir.File("app.ico"));
    if (c.ico) zt::WriteText(env.dir.File("app.ico"), c.ico);
    if (c.bmp) {
      // The bitmap reader of the fake decoder reads bitmaps only; a real one is written here.
      CComPicture picture;
      picture.Create(9, 9, 0x0000FF00);
      picture.SaveToFile(env.dir.File("app.bmp"));
    }
    OpenAbout([&](View& view) {
      const gfx::Bitmap& image = view.Image(A::img);
      if (c.width == 0) {
        ASSERT_EQ(image.Width(), builtIn.Width());
        EXPECT_EQ(image.GetPixel(50, 40), builtIn.GetPixel(50, 40));
      } else {
        EXPECT_EQ(image.Width(), c.width);
      }
    });
    EXPECT_TRUE(Views().messages.empty());
  }
}

// A picture file that cannot be read is reported, and the box still opens with its texts
// and the built-in picture.
TEST_F(AboutDialogTest, AnUnreadablePictureIsReportedAndTheBoxStillOpens) {
  zt::WriteText(env.dir.File("app.bmp"), "not a bitmap");
  zt::WriteText(env.dir.File("app.ico"), "FAKEPIC 7 7 0000FF");
  bool shown = false;
  OpenAbout([&](View& view) {
    shown = true;
    EXPECT_EQ(view.Text(A::lbproduct), "Harbour");
    EXPECT_EQ(view.Image(A::img).Width(), 100);
  });
  EXPECT_TRUE(shown);
  ASSERT_EQ(Views().messages.size(), 1u);
  EXPECT_NE(Views().messages[0].text.find("app.bmp"), std::string::npos);
}

}  // namespace

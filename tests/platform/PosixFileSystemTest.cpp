/*
 * Tests how the local file system handles a private project folder, and the POSIX helpers it rests
 * on. Most tests enter the folder, write into it, and leave with true. Leaving removes the
 * folder's top-level files and then the folder, unless a subfolder keeps it. The tests cover the
 * 0700 mode, links planted inside, refusal reasons, one live holder at a time, and writers that
 * must commit or vanish. They also check the base folder taken from XDG_RUNTIME_DIR or TMPDIR, and
 * the per-name lock from LockInFolder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Exception.h"
#include "platform/posix/Posix.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::FolderEntry;
using platform::CreateLocalFileSystem;

// Both a refusal and kInUse give false here, so only a real entry passes.
bool Entered(platform::FileSystem& files, const std::string& folder) {
  return files.EnterFolder(folder).result == FolderEntry::kEntered;
}

// Each test gets a fresh temporary directory; the fixture only builds the "{PROJECT}" path and
// does not create the folder.
class ProjectFolderTest : public ::testing::Test {
 protected:
  ProjectFolderTest() : folder(dir.File("{PROJECT}")) {}
  zt::TempDir dir;
  std::string folder;
};

TEST_F(ProjectFolderTest, MadePrivateAndRemovedWithItsFiles) {
  auto files = CreateLocalFileSystem();
  ASSERT_TRUE(Entered(*files, folder));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // Only the mode bits are compared: 0700 leaves the folder closed to group and others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  files->WriteFile(folder + "/a.bin", std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(zt::ReadFile(folder + "/a.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  // Passing true removes a.bin first, which lets the emptied folder itself go.
  files->LeaveFolder(folder, true);
  EXPECT_FALSE(zt::Exists(folder));
}

TEST_F(ProjectFolderTest, PlantedLinksAreRemovedWithoutTouchingTheirTargets) {
  auto files = CreateLocalFileSystem();
  ASSERT_TRUE(Entered(*files, folder));
  zt::WriteText(dir.File("precious.txt"), "keep me");
  fs::create_directory(dir.File("precious-dir"));
  zt::WriteText(dir.File("precious-dir/inner.txt"), "keep me too");
  // Both links point outside the folder; removing them must unlink the link, not delete or descend
  // into what it names.
  fs::create_symlink(dir.File("precious.txt"), folder + "/link-to-file");
  fs::create_directory_symlink(dir.File("precious-dir"), folder + "/link-to-dir");
  // Writing under a planted name replaces the link, never the file behind it.
  fs::create_symlink(dir.File("precious.txt"), folder + "/setting.tmp");
  files->WriteFile(folder + "/setting.tmp", std::vector<std::uint8_t>{'d', 'b'});
  // The link was replaced by a regular file, and precious.txt still reads "keep me" further down,
  // so the write never went through the link.
  EXPECT_FALSE(fs::is_symlink(folder + "/setting.tmp"));

  files->LeaveFolder(folder, true);
  EXPECT_FALSE(zt::Exists(folder));
  EXPECT_EQ(zt::ReadText(dir.File("precious.txt")), "keep me");
  EXPECT_EQ(zt::ReadText(dir.File("precious-dir/inner.txt")), "keep me too");
}

TEST_F(ProjectFolderTest, SubfoldersAreNotEnteredAndKeepTheFolder) {
  auto files = CreateLocalFileSystem();
  ASSERT_TRUE(Entered(*files, folder));
  fs::create_directory(folder + "/videos");
  zt::WriteText(folder + "/videos/clip.avi", "v");
  zt::WriteText(folder + "/top.txt", "t");
  // top.txt is removed, but videos is left whole, and since it is not empty the folder stays.
  files->LeaveFolder(folder, true);
  EXPECT_TRUE(zt::Exists(folder + "/videos/clip.avi"));
  EXPECT_FALSE(zt::Exists(folder + "/top.txt"));
}

// A folder that cannot be used is refused with the reason, for the message and the log.
TEST_F(ProjectFolderTest, FoldersThatCannotBeUsedAreRefusedWithTheReason) {
  // The target is private, so the only thing wrong with "link" is that it is a link; with a
  // trailing slash it is still refused as a link, not as the folder behind it.
  fs::create_directory(dir.File("target"));
  chmod(dir.File("target").c_str(), 0700);
  fs::create_directory_symlink(dir.File("target"), dir.File("link"));
  fs::create_directory(dir.File("open"));
  // 0755 lets other users list and enter the folder, which is what "open to other users" refuses.
  chmod(dir.File("open").c_str(), 0755);
  zt::WriteText(dir.File("file"), "x");
  // The first four reasons are the code's own texts; the next three are the system's texts for the
  // failing call, and the 300-character name exceeds the usual 255-byte name limit.
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.File("link"), "it is a symbolic link"},
      {dir.File("link/"), "it is a symbolic link"},
      {dir.File("open"), "it is open to other users"},
      {dir.File("file"), "it is not a folder"},
      {dir.File("missing/{PROJECT}"), "No such file or directory"},
      {dir.File("file/{PROJECT}"), "Not a directory"},
      {dir.File(std::string(300, 'n')), "File name too long"},
      {"", "no folder was named"},
  };
  for (const Case& c : cases) {
    // A new file system for each case, so no earlier entry or refusal carries over.
    auto files = CreateLocalFileSystem();
    const FolderEntry entry = files->EnterFolder(c.path);
    EXPECT_EQ(entry.result, FolderEntry::kRefused) << c.path;
    EXPECT_EQ(entry.reason, c.reason) << c.path;
  }
  // EnsurePrivateFolder gives false for the same group-readable folder that EnterFolder refused.
  EXPECT_FALSE(platform::posix::EnsurePrivateFolder(dir.File("open")));
}

TEST_F(ProjectFolderTest, HeldByOneLiveRunAtATimeAndFreshAfterADeadOne) {
  // A run that died left a file: the next run starts without it.
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  // A file left behind by an earlier run; a successful entry clears it.
  zt::WriteText(folder + "/stale.bin", "old");
  auto first = CreateLocalFileSystem();
  ASSERT_TRUE(Entered(*first, folder));
  EXPECT_FALSE(zt::Exists(folder + "/stale.bin"));
  first->WriteFile(folder + "/setting.tmp", std::vector<std::uint8_t>{1});
  // Entering again does not clear setting.tmp, which the read below still finds.
  EXPECT_TRUE(Entered(*first, folder)) << "the holder enters again";

  // A second live run finds it held, and leaving what it never held removes nothing.
  auto second = CreateLocalFileSystem();
  EXPECT_EQ(second->EnterFolder(folder).result, FolderEntry::kInUse);
  // Leaving a folder this object never held removes nothing, not even with true.
  second->LeaveFolder(folder, true);
  EXPECT_EQ(zt::ReadFile(folder + "/setting.tmp"), (std::vector<std::uint8_t>{1}));

  first->LeaveFolder(folder, true);
  EXPECT_FALSE(zt::Exists(folder));
  // Once the first holder has left and the folder is gone, the second object can enter and create
  // it anew.
  ASSERT_TRUE(Entered(*second, folder));
  second->LeaveFolder(folder, true);
}

TEST_F(ProjectFolderTest, WriteFailureThrowsWithThePathAndTheReason) {
  auto files = CreateLocalFileSystem();
  try {
    files->WriteFile(dir.File("missing/x.bin"), std::vector<std::uint8_t>{1});
    FAIL();
  } catch (const Exception& e) {
    // The message joins the quoted path and the system's reason for the failed create.
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + dir.File("missing/x.bin") + "\". No such file or directory");
  }
}

// A file is written in pieces; one given up before it is finished does not stay.
TEST_F(ProjectFolderTest, FilesAreWrittenInPiecesAndUnfinishedOnesGo) {
  auto files = CreateLocalFileSystem();
  ASSERT_TRUE(Entered(*files, folder));
  const std::string path = folder + "/lib.so";
  {
    auto file = files->CreateWriter(path);
    file->Write(std::vector<std::uint8_t>{1, 2});
    file->Write(std::vector<std::uint8_t>{3});
    // Commit is what keeps the file; the two writes join in order into 1, 2, 3.
    file->Commit();
  }
  EXPECT_EQ(zt::ReadFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
  {
    auto file = files->CreateWriter(path);
    file->Write(std::vector<std::uint8_t>{9});
  }
  EXPECT_FALSE(zt::Exists(path));
  files->LeaveFolder(folder, true);
}

TEST(PrivateBase, UsesTheRuntimeFolderOrAPerUserTempFolder) {
  zt::TempDir dir;
  std::string oldRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  // With XDG_RUNTIME_DIR set, the base is "zemra/" inside it, with a trailing slash.
  EXPECT_EQ(platform::posix::PrivateBaseFolder(), dir.File("zemra/"));
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir.Path().c_str(), 1);
  // Without it, TMPDIR is used, and the effective user id in the name keeps the folders of
  // different users apart.
  EXPECT_EQ(platform::posix::PrivateBaseFolder(), dir.File("zemra-" + std::to_string(geteuid()) + "/"));
  // Someone else's folder under our name is not used.
  std::string planted = dir.File("zemra-" + std::to_string(geteuid()));
  // Removes the folder just made so that a link can take its name.
  fs::remove(planted);
  fs::create_directory(dir.File("elsewhere"));
  fs::create_directory_symlink(dir.File("elsewhere"), planted);
  std::string problem;
  // A planted link gives an empty result, and the optional problem text names the folder and why
  // it was refused.
  EXPECT_EQ(platform::posix::PrivateBaseFolder(&problem), "");
  EXPECT_EQ(problem, "\"" + planted + "/\": it is a symbolic link");
  // A file where the folder belongs is named with the system's reason.
  setenv("XDG_RUNTIME_DIR", dir.File("plain-file").c_str(), 1);
  zt::WriteText(dir.File("plain-file"), "");
  EXPECT_EQ(platform::posix::PrivateBaseFolder(&problem), "");
  EXPECT_EQ(problem, "\"" + dir.File("plain-file/zemra") + "/\": Not a directory");
  // An earlier value that was empty is restored as unset.
  oldRuntime.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
  oldTmp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTmp.c_str(), 1);
}

TEST(InstanceLock, OneHolderPerNameUntilReleased) {
  zt::TempDir dir;
  const std::string base = dir.Path() + "/";
  bool exists = true;
  // exists reports whether the name was already held; the first lock finds it free.
  auto first = platform::posix::LockInFolder(base, "lumbrekscreensaver", &exists);
  EXPECT_FALSE(exists);
  auto second = platform::posix::LockInFolder(base, "lumbrekscreensaver", &exists);
  EXPECT_TRUE(exists);
  // Locks with different names are independent of each other.
  auto other = platform::posix::LockInFolder(base, "another", &exists);
  EXPECT_FALSE(exists);
  // Releasing the first holder frees the name, even while the second object, which never got the
  // lock, still exists.
  first.reset();
  auto third = platform::posix::LockInFolder(base, "lumbrekscreensaver", &exists);
  EXPECT_FALSE(exists);
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "project/ScrFile.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& file, std::size_t at) {
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

class ScrFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.projectId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    project.AddBlob(Bytes(10, 1));
    project.AddBlob({});
    project.AddBlob(Bytes(65536, 2));
    project.AddBlob(Bytes(65537, 3));
    project.project = {{"projectname", std::string("Harbour")}};
    env.Pack(project);
    packed = zt::ReadFile(env.ProgramPath());
  }

  // Writes `bytes` as the program file and opens it.
  void OpenBytes(const std::vector<std::uint8_t>& bytes) {
    zt::WriteFile(env.ProgramPath(), bytes);
    TScrFile scr;
    scr.Open(env.ProgramPath());
  }

  zt::FakeEnvironment env;
  pack::Project project;
  std::vector<std::uint8_t> packed;
};

TEST_F(ScrFileTest, RoundTripGivesEveryBlobAndTheDatabase) {
  TScrFile scr;
  scr.Open(env.ProgramPath());
  EXPECT_EQ(scr.ProjectId, project.projectId);
  ASSERT_EQ(scr.Blobs.size(), project.blobs.size());
  for (std::size_t i = 0; i < project.blobs.size(); ++i) {
    std::vector<std::uint8_t> stream = {0xEE};  // blobs are appended to what is there
    ASSERT_TRUE(scr.GetBlob(static_cast<int>(i), stream));
    ASSERT_EQ(stream.size(), project.blobs[i].size() + 1) << "blob " << i;
    EXPECT_TRUE(std::equal(project.blobs[i].begin(), project.blobs[i].end(), stream.begin() + 1));
  }
  EXPECT_EQ(scr.DatabasePath, env.ProjectFolder(project.projectId) + "setting.tmp");
  EXPECT_EQ(zt::ReadFile(scr.DatabasePath), pack::BuildDatabase(project));

  struct stat st {};
  ASSERT_EQ(stat(env.ProjectFolder(project.projectId).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  env.backend.files->LeaveFolder(scr.ProjectFolder(), true);
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(project.projectId)));
}

TEST_F(ScrFileTest, GetBlobOutsideTheChainIsFalseAndLeavesTheStream) {
  TScrFile scr;
  scr.Open(env.ProgramPath());
  std::vector<std::uint8_t> stream = {1, 2};
  EXPECT_FALSE(scr.GetBlob(-1, stream));
  EXPECT_FALSE(scr.GetBlob(static_cast<int>(project.blobs.size()), stream));
  EXPECT_EQ(stream, (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(ScrFileTest, ChainWithNoBlobs) {
  pack::Project empty;
  env.Pack(empty);
  TScrFile scr;
  scr.Open(env.ProgramPath());
  EXPECT_TRUE(scr.Blobs.empty());
  std::vector<std::uint8_t> stream;
  EXPECT_FALSE(scr.GetBlob(0, stream));
}

// Memory that fails, and flags, any read outside its bytes.
struct BoundedSource : ByteSource {
  std::vector<std::uint8_t> bytes;
  std::uint64_t Size() const override { return bytes.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    EXPECT_LE(offset + length, bytes.size());
    if (offset + length > bytes.size()) return false;
    std::memcpy(buffer, bytes.data() + offset, length);
    return true;
  }
};

TEST_F(ScrFileTest, EveryTruncationIsRejected) {
  BoundedSource source;
  for (std::size_t length = 0; length < packed.size(); ++length) {
    source.bytes.assign(packed.begin(), packed.begin() + length);
    EXPECT_THROW(ReadContainerLayout(source), ContainerError) << "length " << length;
  }
  // The same through the file, for a sample of cuts, and no folder is made.
  for (std::size_t length : {std::size_t{0}, std::size_t{45}, std::size_t{46}, packed.size() / 2, packed.size() - 1}) {
    std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + length);
    EXPECT_THROW(OpenBytes(cut), ContainerError) << "length " << length;
  }
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(project.projectId)));
}

TEST_F(ScrFileTest, DamagedTrailersAreRejected) {
  const std::size_t trailer = packed.size() - kTrailerSize;
  const std::uint32_t first = Get32(packed, trailer);
  const std::uint32_t database = Get32(packed, trailer + 4);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"first blob past the end", [&](auto& f) { Put32(f, trailer, 0xFFFFFF00u); }},
      {"database past the end", [&](auto& f) { Put32(f, trailer + 4, static_cast<std::uint32_t>(f.size())); }},
      {"database before the chain", [&](auto& f) { Put32(f, trailer, database + 4); }},
      {"database record in the trailer", [&](auto& f) { Put32(f, trailer + 4, static_cast<std::uint32_t>(trailer - 2)); }},
      {"blob length past the database", [&](auto& f) { Put32(f, first, database); }},
      {"huge blob length", [&](auto& f) { Put32(f, first, 0xFFFFFFF0u); }},
      {"database length past the file", [&](auto& f) { Put32(f, database, 0x7FFFFFFFu); }},
      {"empty database", [&](auto& f) { Put32(f, database, 0); }},
      {"chain misses the database start", [&](auto& f) { Put32(f, trailer + 4, database - 1); }},
      {"identifier without braces", [&](auto& f) { f[trailer + 8] = 'x'; }},
      {"identifier with a path", [&](auto& f) { std::memcpy(&f[trailer + 8], "{../../../../../../etc/passwd-000000}", 38); }},
      {"identifier with a bad digit", [&](auto& f) { f[trailer + 12] = 'G'; }},
      {"identifier hyphen moved", [&](auto& f) { std::swap(f[trailer + 8 + 9], f[trailer + 8 + 10]); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = packed;
    c.damage(damaged);
    EXPECT_THROW(OpenBytes(damaged), ContainerError) << c.what;
  }
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(project.projectId)));
  EXPECT_FALSE(zt::Exists(env.backend.system.tempFolder + "{../../../../../../etc/passwd-000000}"));
}

TEST_F(ScrFileTest, EveryTrailerByteChangeStaysInsideTheFile) {
  BoundedSource source;
  for (std::size_t at = packed.size() - kTrailerSize; at < packed.size() - 38; ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
      source.bytes = packed;
      source.bytes[at] = value;
      try {
        ContainerLayout layout = ReadContainerLayout(source);
        for (const TBlobEntry& blob : layout.Blobs) EXPECT_LE(blob.Offset + blob.Size, packed.size());
      } catch (const ContainerError&) {
      }
    }
  }
}

TEST_F(ScrFileTest, ReopenReusesTheFolderAndReplacesTheDatabase) {
  {
    TScrFile first;
    first.Open(env.ProgramPath());
    zt::WriteText(first.DatabasePath, "stale");
    env.backend.files->LeaveFolder(first.ProjectFolder(), false);
  }
  TScrFile second;
  second.Open(env.ProgramPath());
  EXPECT_EQ(zt::ReadFile(second.DatabasePath), pack::BuildDatabase(project));
}

TEST(GuidForm, AcceptsOnlyTheRegistryForm) {
  EXPECT_TRUE(IsGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"));
  EXPECT_TRUE(IsGuid(pack::NewProjectId()));
  for (const char* bad : {"", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9AB",
                          "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x", "{0A1B2C3D/4E5F-6071-8293-A4B5C6D7E8F9}",
                          "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F }"}) {
    EXPECT_FALSE(IsGuid(bad)) << bad;
  }
}

}  // namespace

/*
 * Tests TScrFile and ReadContainerLayout, which find a container appended to the program file. A
 * trailer of kTrailerSize bytes at the end holds the offset of the first blob record, the offset
 * of the database record, and the project identifier. Between those offsets is a chain of records,
 * each a 32-bit length followed by that many bytes. Opening indexes the chain, makes a per-project
 * folder under the temp folder and writes the database blob there as setting.tmp; GetBlob,
 * ReadBlob and SaveBlob then read blobs from the source that was opened. SetUp packs four blobs
 * and keeps the packed bytes, so tests can cut or damage them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/posix/Posix.h"
#include "project/RecordingFileSystem.h"
#include "project/ScrFile.h"
#include "support/TestSupport.h"

namespace {

// A fill pattern of seed + 7*i modulo 256, e.g. Bytes(3, 1) is 1, 8, 15. Blobs with different
// seeds therefore differ byte for byte.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

// Writes v little-endian over four existing bytes; the caller makes sure at + 3 is inside the
// vector.
void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& file, std::size_t at) {
  // The top byte is widened before shifting by 24 so a high byte cannot overflow a promoted int.
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

class ScrFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.projectId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    // Sizes of 10, 0, 65536 and 65537 put one blob exactly at a 65536-byte limit and one just past
    // it, for WholeBlobsOnlyUpToALimit.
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
    // A leading byte proves GetBlob appends: each stream must be the 0xEE byte followed by the
    // blob.
    std::vector<std::uint8_t> stream = {0xEE};  // blobs are appended to what is there
    ASSERT_TRUE(scr.GetBlob(static_cast<int>(i), stream));
    ASSERT_EQ(stream.size(), project.blobs[i].size() + 1) << "blob " << i;
    EXPECT_TRUE(std::equal(project.blobs[i].begin(), project.blobs[i].end(), stream.begin() + 1));
  }
  EXPECT_EQ(scr.DatabasePath, env.ProjectFolder(project.projectId) + "setting.tmp");
  EXPECT_EQ(zt::ReadFile(scr.DatabasePath), pack::BuildDatabase(project));

#ifndef _WIN32  // Windows folders have no mode bits: the user's profile keeps them private
  struct stat st {};
  ASSERT_EQ(stat(env.ProjectFolder(project.projectId).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
  // Passing true removes the folder and its files when the run leaves it.
  env.backend.files->LeaveFolder(scr.ProjectFolder(), true);
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(project.projectId)));
}

TEST_F(ScrFileTest, GetBlobOutsideTheChainIsFalseAndLeavesTheStream) {
  TScrFile scr;
  scr.Open(env.ProgramPath());
  std::vector<std::uint8_t> stream = {1, 2};
  // -1 and the blob count are the two indices just outside the chain; both fail without touching
  // the stream.
  EXPECT_FALSE(scr.GetBlob(-1, stream));
  EXPECT_FALSE(scr.GetBlob(static_cast<int>(project.blobs.size()), stream));
  EXPECT_EQ(stream, (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(ScrFileTest, ChainWithNoBlobs) {
  pack::Project empty;
  // An empty project still packs a database, so Open succeeds with an empty blob list.
  env.Pack(empty);
  TScrFile scr;
  scr.Open(env.ProgramPath());
  EXPECT_TRUE(scr.Blobs.empty());
  std::vector<std::uint8_t> stream;
  EXPECT_FALSE(scr.GetBlob(0, stream));
}

// Memory that fails, and flags, any read outside its bytes, and counts the reads.
struct BoundedSource : ByteSource {
  std::vector<std::uint8_t> bytes;
  int reads = 0;
  std::uint64_t bytesRead = 0;
  std::uint64_t Size() const override { return bytes.size(); }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    EXPECT_LE(offset + length, bytes.size());
    if (offset + length > bytes.size()) return false;
    std::memcpy(buffer, bytes.data() + offset, length);
    ++reads;
    bytesRead += length;
    return true;
  }
};

// A saver of `size` bytes that stores only a few: zeros everywhere else, as a sparse file
// reads. Big blobs cost nothing to make.
struct SparseSource : ByteSource {
  std::uint64_t size = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> stored;  // offset -> bytes
  std::uint64_t Size() const override { return size; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    // Compares offset with size before size - offset, so the check itself cannot wrap around for
    // large offsets or lengths.
    if (offset > size || length > size - offset) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Zero-fills, then overlays every stored run that overlaps the range. With {100: 1,2,3,4},
    // reading 4 bytes at 102 gives 3, 4, 0, 0.
    std::memset(out, 0, length);
    for (const auto& [at, bytes] : stored) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (at + i >= offset && at + i < offset + length) out[at + i - offset] = bytes[i];
      }
    }
    return true;
  }
  void Put32At(std::uint64_t at, std::uint32_t v) {
    stored[at] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  }
};

// A container whose one blob is `blobSize` bytes of zeros, with a small database blob.
std::unique_ptr<SparseSource> SaverWithOneBlob(std::uint32_t blobSize, const std::string& projectId) {
  auto source = std::make_unique<SparseSource>();
  const std::uint64_t first = 16, database = first + 4 + blobSize;
  const std::string db = "database";
  source->Put32At(first, blobSize);
  source->Put32At(database, static_cast<std::uint32_t>(db.size()));
  source->stored[database + 4] = {db.begin(), db.end()};
  const std::uint64_t trailer = database + 4 + db.size();
  source->Put32At(trailer, static_cast<std::uint32_t>(first));
  source->Put32At(trailer + 4, static_cast<std::uint32_t>(database));
  source->stored[trailer + 8] = {projectId.begin(), projectId.end()};
  source->size = trailer + kTrailerSize;
  return source;
}

TEST_F(ScrFileTest, EveryTruncationIsRejected) {
  BoundedSource source;
  // Every prefix shorter than the whole container must be rejected, from the empty file up to one
  // byte short.
  for (std::size_t length = 0; length < packed.size(); ++length) {
    source.bytes.assign(packed.begin(), packed.begin() + length);
    EXPECT_THROW(ReadContainerLayout(source), ContainerError) << "length " << length;
  }
  // The same through the file, for a sample of cuts, and no folder is made.
  for (std::size_t length :
       {std::size_t{0}, std::size_t{45}, std::size_t{46}, packed.size() / 2, packed.size() - 1}) {
    std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + length);
    EXPECT_THROW(OpenBytes(cut), ContainerError) << "length " << length;
  }
  // A rejected container must be refused before its project folder is made.
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(project.projectId)));
}

TEST_F(ScrFileTest, DamagedTrailersAreRejected) {
  const std::size_t trailer = packed.size() - kTrailerSize;
  // The two offsets are read from the intact trailer so each case can aim its damage at the real
  // records.
  const std::uint32_t first = Get32(packed, trailer);
  const std::uint32_t database = Get32(packed, trailer + 4);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"first blob past the end", [&](auto& f) { Put32(f, trailer, 0xFFFFFF00u); }},
      {"database past the end",
       [&](auto& f) { Put32(f, trailer + 4, static_cast<std::uint32_t>(f.size())); }},
      {"database before the chain", [&](auto& f) { Put32(f, trailer, database + 4); }},
      {"database record in the trailer",
       [&](auto& f) { Put32(f, trailer + 4, static_cast<std::uint32_t>(trailer - 2)); }},
      {"blob length past the database", [&](auto& f) { Put32(f, first, database); }},
      {"huge blob length", [&](auto& f) { Put32(f, first, 0xFFFFFFF0u); }},
      {"database length past the file", [&](auto& f) { Put32(f, database, 0x7FFFFFFFu); }},
      {"empty database", [&](auto& f) { Put32(f, database, 0); }},
      {"chain misses the database start", [&](auto& f) { Put32(f, trailer + 4, database - 1); }},
      {"identifier without braces", [&](auto& f) { f[trailer + 8] = 'x'; }},
      {"identifier with a path",
       [&](auto& f) { std::memcpy(&f[trailer + 8], "{../../../../../../etc/passwd-000000}", 38); }},
      {"identifier with a bad digit", [&](auto& f) { f[trailer + 12] = 'G'; }},
      {"identifier hyphen moved", [&](auto& f) { std::swap(f[trailer + 8 + 9], f[trailer + 8 + 10]); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = packed;
    c.damage(damaged);
    EXPECT_THROW(OpenBytes(damaged), ContainerError) << c.what;
  }
  EXPECT_FALSE(zt::Exists(env.ProjectFolder(project.projectId)));
  // The identifier carrying a relative path must not have produced a folder under the temp folder.
  EXPECT_FALSE(zt::Exists(env.backend.system.tempFolder + "{../../../../../../etc/passwd-000000}"));
}

TEST_F(ScrFileTest, EveryTrailerByteChangeStaysInsideTheFile) {
  BoundedSource source;
  // Tries four values in every trailer byte before the final 38, which hold the braced identifier.
  // A layout may be accepted or rejected, but no accepted blob may reach past the file.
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
    // Passing false leaves the folder and its stale database in place for the next run to find.
    env.backend.files->LeaveFolder(first.ProjectFolder(), false);
  }
  TScrFile second;
  second.Open(env.ProgramPath());
  // The second run reuses the folder but writes the database afresh over the stale text.
  EXPECT_EQ(zt::ReadFile(second.DatabasePath), pack::BuildDatabase(project));
}

// The saver replaced on disk while it runs (an update renames a new file over it): the run
// goes on reading the file it opened.
TEST_F(ScrFileTest, SaverReplacedOnDiskStillReadsItsBlobs) {
  TScrFile scr;
  scr.Open(env.ProgramPath());
  pack::Project other;
  other.projectId = project.projectId;
  other.AddBlob(Bytes(300, 9));
  const std::string program = env.ProgramPath();
  env.Pack(other, "Update.scr");
#ifdef _WIN32
  // Windows refuses to replace a file that is open (as the running program's file is): the
  // update waits. Where it is replaced all the same, the run reads the file it opened.
  std::error_code refused;
  // The error_code overload lets a refused rename pass without throwing; the reads below hold
  // either way.
  std::filesystem::rename(env.ProgramPath(), program, refused);
#else
  ASSERT_EQ(std::rename(env.ProgramPath().c_str(), program.c_str()), 0);
#endif
  // Every blob still matches the first project, so reads go through the source opened at Open and
  // not through the path.
  for (std::size_t i = 0; i < project.blobs.size(); ++i) {
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(scr.GetBlob(static_cast<int>(i), stream));
    EXPECT_EQ(stream, project.blobs[i]) << "blob " << i;
  }
}

// The chain is indexed through large reads where records follow closely, and without
// reading the contents of large blobs.
TEST(ChainIndex, ReadsInBlocksAndSkipsBlobContents) {
  struct Case {
    const char* what;
    int blobs;
    std::size_t blobSize;
    int maxReads;
    std::uint64_t maxBytesRead;  // beyond the records themselves
  } cases[] = {
      {"100000 empty records", 100000, 0, 24, 1u << 20},
      {"300 blobs of 20000 bytes", 300, 20000, 300 + 4, 300 * 4096 + 8192},
  };
  for (const Case& c : cases) {
    pack::Project project;
    for (int i = 0; i < c.blobs; ++i) project.AddBlob(std::vector<std::uint8_t>(c.blobSize, 0x33));
    const std::vector<std::uint8_t> runtime = zt::StandInRuntime();
    BoundedSource source;
    source.bytes = runtime;
    // The container is built with offsets that start after the runtime bytes, as it would sit when
    // appended to the program.
    const auto container = pack::BuildContainer(project, runtime.size());
    source.bytes.insert(source.bytes.end(), container.begin(), container.end());
    const ContainerLayout layout = ReadContainerLayout(source);
    ASSERT_EQ(layout.Blobs.size(), static_cast<std::size_t>(c.blobs)) << c.what;
    EXPECT_EQ(layout.Blobs.back().Size, c.blobSize) << c.what;
    EXPECT_LE(source.reads, c.maxReads) << c.what;
    EXPECT_LE(source.bytesRead, 4u * c.blobs + c.maxBytesRead) << c.what;
  }
}

// Whole blobs come into memory only up to the caller's limit; a blob of 3 GB in a saver is
// refused by default without a byte read, yet can be read by ranges and streamed to a file.
TEST_F(ScrFileTest, WholeBlobsOnlyUpToALimit) {
  TScrFile scr;
  scr.Open(env.ProgramPath());
  struct Case {
    int blob;
    std::uint64_t limit;
    bool read;
  } cases[] = {{2, 65536, true}, {2, 65535, false}, {3, 65536, false}, {1, 0, true}, {0, 10, true}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> stream = {7};
    EXPECT_EQ(scr.GetBlob(c.blob, stream, c.limit), c.read) << c.blob << " within " << c.limit;
    // A refused blob leaves only the leading 7 in the stream.
    EXPECT_EQ(stream.size(), 1 + (c.read ? project.blobs[c.blob].size() : 0))
        << c.blob << " within " << c.limit;
  }
}

TEST_F(ScrFileTest, HugeBlobIsReadByRangesAndStreamedInPieces) {
  const std::uint32_t kThreeGigabytes = 3000000000u;
  auto source = SaverWithOneBlob(kThreeGigabytes, project.projectId);
  // Blob data starts at file offset 20, after the 16 leading bytes and the 4-byte length, so this
  // puts "end" at blob offset 2999999000.
  source->stored[20 + 2999999000u] = {'e', 'n', 'd'};
  TScrFile scr;
  scr.Open(std::move(source), "sparse.scr");
  ASSERT_EQ(scr.BlobSize(0), kThreeGigabytes);
  std::vector<std::uint8_t> stream;
  // The default limit refuses a whole 3 GB blob and appends nothing.
  EXPECT_FALSE(scr.GetBlob(0, stream));
  EXPECT_TRUE(stream.empty());
  std::uint8_t tail[4] = {};
  EXPECT_EQ(scr.ReadBlob(0, 2999999000u, tail, 4), 4u);
  EXPECT_EQ(std::string(tail, tail + 3), "end");

  // Copied to a file in pieces; a stop request ends the copy and leaves no part behind.
  zt::RecordingFileSystem files;
  int asked = 0;
  const std::string copy = scr.ProjectFolder() + "huge.bin";
  // The callback says go on for its first three calls and stop on the fourth. Three 65536-byte
  // pieces are written, SaveBlob returns false and the partial copy is removed.
  EXPECT_FALSE(scr.SaveBlob(0, copy, [&] { return ++asked < 4; }));
  EXPECT_EQ(files.bytes, 3u * 65536);
  EXPECT_EQ(files.largestWrite, 65536u);
  EXPECT_FALSE(zt::Exists(copy));
}

// Two live runs of the project (the full-screen show and a preview) each write into a
// folder of their own; the one that ends first removes only its own files.
TEST_F(ScrFileTest, LiveRunsOfOneProjectEachOwnTheirFolder) {
  TScrFile first;
  first.Open(env.ProgramPath());
  const std::string folder = env.ProjectFolder(project.projectId);
  ASSERT_EQ(first.ProjectFolder(), folder);
  zt::WriteText(folder + "zemradsk.bmp", "first desktop");
  struct stat database {};
  ASSERT_EQ(stat(first.DatabasePath.c_str(), &database), 0);

  // Another process: a file system of its own.
  auto otherFiles = platform::CreateLocalFileSystem();
  // A second process with its own file system sees the first run's folder in use and is given
  // "<id>.2/". It is removed when that run leaves, in both rounds.
  platform::Services other = env.backend.services();
  other.files = otherFiles.get();
  platform::Install(other);
  const std::string secondFolder = env.backend.system.tempFolder + project.projectId + ".2/";
  for (int round = 0; round < 2; ++round) {
    TScrFile second;
    second.Open(env.ProgramPath());
    EXPECT_EQ(second.ProjectFolder(), secondFolder);
    EXPECT_EQ(second.DatabasePath, secondFolder + "setting.tmp");
    EXPECT_EQ(zt::ReadFile(second.DatabasePath), pack::BuildDatabase(project));
    otherFiles->LeaveFolder(second.ProjectFolder(), true);
    EXPECT_FALSE(zt::Exists(secondFolder));
  }
  // Restores the fake backend's services so the first run is checked through its own file system.
  env.backend.Install();

  struct stat now {};
  ASSERT_EQ(stat(first.DatabasePath.c_str(), &now), 0);
  // Same inode and time: the second run never rewrote the first run's database.
  EXPECT_EQ(now.st_ino, database.st_ino) << "the first run's database was replaced";
  EXPECT_EQ(now.st_mtime, database.st_mtime);
  EXPECT_EQ(zt::ReadText(folder + "zemradsk.bmp"), "first desktop");
  env.backend.files->LeaveFolder(first.ProjectFolder(), true);
  EXPECT_FALSE(zt::Exists(folder));
}

// The message for a temporary folder that cannot be made names the folder and the reason.
TEST_F(ScrFileTest, FolderThatCannotBeMadeIsNamedWithTheReason) {
  const std::string base = env.backend.system.tempFolder;
  struct Case {
    const char* what;
    std::string tempFolder;
    std::function<void()> prepare;
    std::string folder;
    std::string reason;
  } cases[] = {
      {"a file in its place", base, [&] { zt::WriteText(base + project.projectId, "x"); },
       base + project.projectId + "/", "it is not a folder"},
      {"missing base folder", env.dir.File("gone/"), [] {}, env.dir.File("gone/") + project.projectId + "/",
       "No such file or directory"},
      {"base folder is a file", env.dir.File("Saver.scr/"), [] {},
       env.dir.File("Saver.scr/") + project.projectId + "/", "Not a directory"},
  };
  for (const Case& c : cases) {
    env.backend.system.tempFolder = c.tempFolder;
    c.prepare();
    TScrFile scr;
    try {
      scr.Open(env.ProgramPath());
      ADD_FAILURE() << c.what << ": opened";
    } catch (const ContainerError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    } catch (const Exception& e) {
#ifdef _WIN32
      // The system's own words for the reason; a file in the folder's place is ours.
      const std::string named = "Cannot create the temporary folder \"" + c.folder + "\": ";
      EXPECT_EQ(std::string(e.what()).rfind(named, 0), 0u) << e.what();
      EXPECT_GT(std::string(e.what()).size(), named.size() + 1) << e.what();
      if (c.reason == "it is not a folder") {
        EXPECT_EQ(std::string(e.what()), named + c.reason + ".");
      }
#else
      // On POSIX the reason is the system error text, and a file in the folder's place has its own
      // wording.
      EXPECT_EQ(std::string(e.what()),
                "Cannot create the temporary folder \"" + c.folder + "\": " + c.reason + ".")
          << c.what;
#endif
    }
    // A failed Open leaves no project folder recorded.
    EXPECT_EQ(scr.ProjectFolder(), "") << c.what;
    // Removes the file made by the first case so later cases start clean.
    std::remove((base + project.projectId).c_str());
  }

  // With no temp folder at all, Open still fails, and the message names the project identifier.
  env.backend.system.tempFolder = "";
  TScrFile scr;
  try {
    scr.Open(env.ProgramPath());
    ADD_FAILURE() << "opened without a temporary folder";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(project.projectId), std::string::npos) << e.what();
  }
}

// IsGuid accepts only the braced 8-4-4-4-12 hex form in either case. It rejects a missing brace,
// no braces, trailing text, a slash for a hyphen and a space for a digit.
TEST(GuidForm, AcceptsOnlyTheRegistryForm) {
  EXPECT_TRUE(IsGuid("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"));
  EXPECT_TRUE(IsGuid(pack::NewProjectId()));
  for (const char* bad :
       {"", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9AB",
        "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x", "{0A1B2C3D/4E5F-6071-8293-A4B5C6D7E8F9}",
        "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F }"}) {
    EXPECT_FALSE(IsGuid(bad)) << bad;
  }
}

}  // namespace

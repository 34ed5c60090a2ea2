// What a hostile or merely huge picture costs: each one is decoded and composed in a fresh
// process (this test binary started again in probe mode, on the real Qt backend), whose peak
// resident size must stay well below what the show can afford. The pictures are made here,
// most of them as sparse files or as headers that claim far more than they hold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Pack.h"
#include "picture/Background.h"
#include "picture/ComPicture.h"
#include "platform/Services.h"
#include "platform/qt/QtBackend.h"
#include "project/Media.h"
#include "project/MediaSetting.h"
#include "project/SQLiteDB.h"
#include "project/ScrFile.h"
#include "project/ZemraGlobeSettings.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr long kPeakLimitKb = 300 * 1024;
constexpr const char* kProbeVariable = "ZEMRA_PICTURE_PROBE";
constexpr const char* kProjectId = "{7C1D2E3F-4A5B-4C6D-8E7F-0A1B2C3D4E5F}";
constexpr std::int32_t kFrameWidth = 1920, kFrameHeight = 1080;

// ---- Files made at test time ----

void Put16Be(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}
void Put32Be(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}
void Put32Le(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Deflate data of `count` zero bytes in one block of fixed codes: a literal, then copies of
// 258 bytes from one back, then literals for the rest. A picture of any size stays small.
class ZeroDeflater {
 public:
  Bytes operator()(std::uint64_t count) {
    Bits(1, 1);  // the final block
    Bits(1, 2);  // fixed codes
    std::uint64_t left = count;
    if (left > 0) {
      Code(0x30, 8);  // literal 0
      --left;
    }
    for (; left >= 258; left -= 258) {
      Code(0xC5, 8);  // length 258
      Code(0, 5);     // distance 1
    }
    for (; left > 0; --left) Code(0x30, 8);
    Code(0, 7);  // end of block
    if (used_ > 0) out_.push_back(std::uint8_t(bits_));
    return std::move(out_);
  }

 private:
  void Bits(std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit((value >> i) & 1);
  }
  void Code(std::uint32_t code, int n) {  // Huffman codes go most significant bit first
    for (int i = n - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  void Bit(std::uint32_t bit) {
    bits_ |= bit << used_;
    if (++used_ == 8) {
      out_.push_back(std::uint8_t(bits_));
      bits_ = 0;
      used_ = 0;
    }
  }
  Bytes out_;
  std::uint32_t bits_ = 0;
  int used_ = 0;
};

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32Be(png, std::uint32_t(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32Be(png, Crc32(&png[start], png.size() - start));
}

// A black 8-bit PNG of any size; `alpha` makes it RGBA (transparent black).
Bytes BlackPng(std::uint32_t width, std::uint32_t height, bool alpha) {
  const std::uint64_t rowBytes = 1 + std::uint64_t(width) * (alpha ? 4 : 3);
  const std::uint64_t total = rowBytes * height;
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32Be(header, width);
  Put32Be(header, height);
  header.insert(header.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
  Chunk(png, "IHDR", header);
  Bytes zlib{0x78, 0x01};
  const Bytes deflated = ZeroDeflater()(total);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  Put32Be(zlib, std::uint32_t(((total % 65521) << 16) | 1));  // Adler-32 of zeros
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

Bytes Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return {bytes.begin(), bytes.end()};
}

// A small JPEG whose frame header claims width x height.
Bytes JpegClaiming(std::uint32_t width, std::uint32_t height) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(qRgb(90, 120, 200));
  Bytes jpeg = Encoded(image, "JPEG");
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      Put16Be(jpeg, i + 5, height);
      Put16Be(jpeg, i + 7, width);
      break;
    }
  }
  return jpeg;
}

// A GIF of one pixel on a logical screen of width x height.
Bytes GifWithScreen(std::uint16_t width, std::uint16_t height) {
  Bytes gif{'G', 'I', 'F', '8', '9', 'a'};
  gif.insert(gif.end(), {std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height),
                         std::uint8_t(height >> 8), 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
  return gif;
}

// A file of `size` bytes of which only `head` is stored; the rest is a hole.
void WriteSparse(const std::string& path, const Bytes& head, std::uint64_t size) {
  zt::WriteFile(path, head);
  ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0) << path;
}

// A saver whose first blob is `picture` followed by zeros up to `blobSize` bytes, stored as a
// hole: the database names it as the one picture medium, kept in the container.
void WriteSaverWithHugeBlob(const std::string& path, const std::string& name, const Bytes& picture,
                            std::uint32_t blobSize) {
  pack::Project project;
  project.projectId = kProjectId;
  project.project = {{"bincludepicturefile", std::int64_t{1}}};
  project.tables["media"] = {{{"name", name}, {"media", std::int64_t{0}}}};
  project.tables["setting"] = {{{"mediatype", std::int64_t{0}}, {"filename", name}}};
  const Bytes database = pack::BuildDatabase(project);

  Bytes head = zt::StandInRuntime();
  const std::uint32_t first = std::uint32_t(head.size());
  Put32Le(head, blobSize);
  head.insert(head.end(), picture.begin(), picture.end());
  const std::uint64_t databaseRecord = std::uint64_t(first) + 4 + blobSize;
  Bytes tail;
  Put32Le(tail, std::uint32_t(database.size()));
  tail.insert(tail.end(), database.begin(), database.end());
  Put32Le(tail, first);
  Put32Le(tail, std::uint32_t(databaseRecord));
  tail.insert(tail.end(), kProjectId, kProjectId + std::strlen(kProjectId));

  WriteSparse(path, head, databaseRecord);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
}

// ---- The probe: what a child process does ----

struct ProbeRun {
  int exitCode = -1;
  long peakKb = 0;
  std::string output;
};

// Starts this binary again on the probe test alone and waits for it.
ProbeRun RunProbe(const std::string& job) {
  const std::string self = "/proc/self/exe";
  std::vector<std::string> args{self, "--gtest_filter=PictureMemoryProbe.DISABLED_Run",
                                "--gtest_also_run_disabled_tests"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{std::string(kProbeVariable) + "=" + job, "QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, kProbeVariable, std::strlen(kProbeVariable)) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  ProbeRun run;
  if (spawned != 0) {
    close(fds[0]);
    return run;
  }
  // A generous bound only against a child that never ends; it is not a measure of speed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      run.output += "\n[probe killed: it did not end]";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, std::size_t(n));
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKb = usage.ru_maxrss;
  return run;
}

// The line the probe printed about its picture: "picture <w>x<h>".
std::string PictureLine(const std::string& output) {
  const std::size_t at = output.find("picture ");
  if (at == std::string::npos) return "(none)";
  return output.substr(at, output.find('\n', at) - at);
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

void Report(const CComPicture& picture) {
  std::printf("picture %dx%d\n", picture.Width(), picture.Height());
  std::fflush(stdout);
}

// The frame the player composes: the picture stretched over it.
void ComposeOntoFrame(const CComPicture& picture) {
  CComPicture frame;
  frame.Create(kFrameWidth, kFrameHeight, 0);
  if (picture.DC)
    StretchHalftone(*frame.DC, 0, 0, kFrameWidth, kFrameHeight, *picture.DC, picture.Width(),
                    picture.Height());
}

void ProbeFile(const std::string& path) {
  CComPicture picture;
  picture.LoadFromFile(path);
  Report(picture);
  ComposeOntoFrame(picture);
}

// The picture as a background, in each placement (stretched, centred, tiled).
void ProbeBackground(const std::string& path) {
  CComPicture picture, frame;
  picture.LoadFromFile(path);
  Report(picture);
  frame.Create(kFrameWidth, kFrameHeight, 0);
  CBackground background;
  background.Target = &frame;
  for (int mode = 0; mode < 3; ++mode) background.PlaceBackgroundPicture(mode, 3, picture, false);
}

// The saver's one picture as another picture of the project, read from its blob.
void ProbeSaver(const std::string& path) {
  TScrFile container;
  TSQLiteDB database;
  container.Open(path);
  if (!database.Open(container.DatabasePath)) {
    std::printf("database does not open\n");
    return;
  }
  CZemraGlobeSettings project;
  project.Attach(&database, &container);
  project.Load();
  CMedia media;
  media.Attach(&database, &container);
  CMediaSetting settings;
  settings.Open(&database, &container);
  CComPicture frame, picture;
  frame.Create(kFrameWidth, kFrameHeight, 0);
  CBackground background;
  background.Target = &frame;
  background.Media = &media;
  background.Attach(&settings, &project);
  background.LoadExistingPicture(picture);
  Report(picture);
  background.PlaceBackgroundPicture(0, 1, picture, false);
  database.Close();
  platform::Current().files->LeaveFolder(container.ProjectFolder(), true);
}

// Both captions of a frame, their text read from a file.
void ProbeCaptions(const std::string& path, bool manyLines) {
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  CMediaSetting settings;
  settings.UsePictureTitle = settings.UseDescription = true;
  settings.PictureTitleFontHeight = settings.DescriptionFontHeight = -12;
  settings.PictureTitleFontColor = settings.DescriptionFontColor = 0xFFFFFF;
  settings.TitleLocation = 0;
  settings.DescriptionPosition = 3;
  settings.title = manyLines ? std::string() : text;
  settings.description = std::move(text);
  CComPicture frame;
  frame.Create(kFrameWidth, kFrameHeight, 0);
  CBackground background;
  background.Target = &frame;
  background.Attach(&settings, nullptr);
  background.PaintTitle();
  background.PaintDescription();
  std::printf("picture %dx%d captions\n", frame.Width(), frame.Height());
}

// Not a test of its own: the body of a probe process, run only by RunProbe.
TEST(PictureMemoryProbe, DISABLED_Run) {
  const char* job = std::getenv(kProbeVariable);
  ASSERT_NE(job, nullptr);
  // A probe that would take more than this fails here instead of taking the machine's memory.
  const rlimit limit{rlim_t(1536) << 20, rlim_t(1536) << 20};
  setrlimit(RLIMIT_DATA, &limit);
  platform::qt::QtBackend backend;
  platform::Install(backend.services());
  const std::vector<std::string> parts = Split(job, '|');
  ASSERT_EQ(parts.size(), 2u);
  const std::string &mode = parts[0], &path = parts[1];
  if (mode == "file") ProbeFile(path);
  if (mode == "background") ProbeBackground(path);
  if (mode == "saver") ProbeSaver(path);
  if (mode == "title") ProbeCaptions(path, false);
  if (mode == "lines") ProbeCaptions(path, true);
  platform::Install({});
}

// ---- The tests ----

class PictureMemoryTest : public ::testing::Test {
 protected:
  // Runs one probe and checks its peak and what became of the picture.
  void ExpectModest(const std::string& mode, const std::string& path, const std::string& picture) {
    SCOPED_TRACE(mode + " " + path);
    const ProbeRun run = RunProbe(mode + "|" + path);
    std::printf("[  probe   ] %s %s: peak %ld MB\n", mode.c_str(), path.substr(path.rfind('/') + 1).c_str(),
                run.peakKb / 1024);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PictureLine(run.output), picture) << run.output;
    EXPECT_LT(run.peakKb, kPeakLimitKb) << "peak resident size " << run.peakKb / 1024 << " MB";
  }

  zt::TempDir dir;
};

TEST_F(PictureMemoryTest, PicturesClaimingHugeSizesAreRefusedCheaply) {
  zt::WriteFile(dir.File("wide.png"), BlackPng(16384, 4096, false));
  zt::WriteFile(dir.File("claims.jpg"), JpegClaiming(16384, 4096));
  zt::WriteFile(dir.File("claims65500.jpg"), JpegClaiming(65500, 1024));
  zt::WriteFile(dir.File("screen.gif"), GifWithScreen(8000, 8000));
  for (const char* name : {"wide.png", "claims.jpg", "claims65500.jpg", "screen.gif"}) {
    ExpectModest("file", dir.File(name), "picture 0x0");
  }
  ExpectModest("background", dir.File("wide.png"), "picture 0x0");
}

TEST_F(PictureMemoryTest, AHugeFileNamedLikeAPictureIsNotReadWhole) {
  for (const char* name : {"sparse.png", "sparse.jpg", "sparse.pcx", "sparse.psd"}) {
    WriteSparse(dir.File(name), {}, std::uint64_t(1) << 30);
    ExpectModest("file", dir.File(name), "picture 0x0");
  }
}

TEST_F(PictureMemoryTest, ThePictureOfAHugeBlobIsReadFromItsHeaderOn) {
  // A valid picture at the start of a 3 GB blob: it decodes, and the rest is never read.
  const std::string saver = dir.File("Huge.scr");
  WriteSaverWithHugeBlob(saver, "small.png", BlackPng(64, 48, false), 3u << 30);
  ExpectModest("saver", saver, "picture 64x48");
}

TEST_F(PictureMemoryTest, TheLargestPicturesAcceptedStayModestAsMediaAndBackgrounds) {
  zt::WriteFile(dir.File("large.png"), BlackPng(4096, 4096, false));
  zt::WriteFile(dir.File("large-alpha.png"), BlackPng(4096, 4096, true));
  for (const char* name : {"large.png", "large-alpha.png"}) {
    ExpectModest("file", dir.File(name), "picture 4096x4096");
    ExpectModest("background", dir.File(name), "picture 4096x4096");
  }
}

TEST_F(PictureMemoryTest, TenMegabyteCaptionsStayModest) {
  const std::size_t size = 10u << 20;
  std::string line(size, 'W');
  zt::WriteText(dir.File("line.txt"), line);
  std::string lines;
  lines.reserve(size);
  while (lines.size() + 6 <= size) lines += "Wide\r\n";
  zt::WriteText(dir.File("lines.txt"), lines);
  ExpectModest("title", dir.File("line.txt"), "picture 1920x1080 captions");
  ExpectModest("lines", dir.File("lines.txt"), "picture 1920x1080 captions");
}

}  // namespace

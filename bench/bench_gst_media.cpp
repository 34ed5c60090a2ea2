// The GStreamer media device against GStreamer's own player on the same clip, in the same run:
// CPU time and peak memory of a 20 s 1920 x 1080 H.264 clip played into an X window (our
// device, through the player tool, against `gst-launch-1.0 playbin`), the X server's CPU time
// for each, and how long opening a video takes, the first one in a process and again.
// Each player runs in a process of its own on a private Xvfb, measured by wait4.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  int status = -1;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double peakMb = 0;
  std::string output;
};

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> Environment(const std::string& display) {
  std::vector<std::string> env{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
  }
  return env;
}

pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  auto argv = Pointers(args);
  auto envp = Pointers(env);
  if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs a program to its end and measures it.
Run Measure(std::vector<std::string> args, const std::string& display) {
  Run run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(std::move(args), Environment(display), fds[1]);
  close(fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, std::size_t(n));
  close(fds[0]);
  if (pid < 0) return run;
  rusage usage{};
  wait4(pid, &run.status, 0, &usage);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakMb = double(usage.ru_maxrss) / 1024.0;
  return run;
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A private X server for the whole run, and the clips.
struct Stage {
  Stage() {
    dir = std::filesystem::temp_directory_path() / ("zemra-media-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    fullHd = (dir / "fullhd.mp4").string();
    small = (dir / "small.mp4").string();
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    ok = std::system((ffmpeg +
                      "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=20 -f lavfi -i sine=duration=20 "
                      "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac " +
                      fullHd)
                         .c_str()) == 0 &&
         std::system((ffmpeg +
                      "-f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -f lavfi -i sine=duration=2 "
                      "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac " +
                      small)
                         .c_str()) == 0;
    int fds[2];
    if (!ok || pipe(fds) != 0) return;
    xvfb = Spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
        Environment(":0"), -1);
    close(fds[1]);
    char buffer[32] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n > 0) display = ":" + std::to_string(std::atoi(buffer));
    ok = xvfb > 0 && !display.empty();
  }
  ~Stage() {
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  std::string fullHd, small, display;
  pid_t xvfb = -1;
  bool ok = false;
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void Report(benchmark::State& state, const Run& run, double xCpu) {
  state.SetIterationTime(run.wallSeconds);
  state.counters["cpu_s"] = run.cpuSeconds;
  state.counters["xserver_cpu_s"] = xCpu;
  state.counters["peak_MB"] = run.peakMb;
  state.counters["wall_s"] = run.wallSeconds;
}

// arg 0: our device through the player tool; 1: gst-launch-1.0 playbin; 2: the player tool's
// Qt application and windows alone (no media at all), the share that is not the device's.
void BM_PlayFullHd20s(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.ok) return state.SkipWithError("no clip or no Xvfb");
  const auto which = state.range(0);
  for (auto _ : state) {
    const double xBefore = ProcessCpuSeconds(stage.xvfb);
    const Run run = which == 0   ? Measure({ZEMRA_MEDIA_PLAY, stage.fullHd}, stage.display)
                    : which == 1 ? Measure({"gst-launch-1.0", "-q", "playbin", "uri=file://" + stage.fullHd},
                                           stage.display)
                                 : Measure({ZEMRA_MEDIA_PLAY, stage.fullHd, "--idle"}, stage.display);
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
      return state.SkipWithError("the player failed");
    Report(state, run, ProcessCpuSeconds(stage.xvfb) - xBefore);
  }
  state.SetLabel(which == 0 ? "device" : which == 1 ? "gst-launch playbin" : "Qt and windows, no playing");
}
BENCHMARK(BM_PlayFullHd20s)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// arg: 0 the small clip, 1 the full-HD one. The first open of a process, then the median of
// the opens after it.
void BM_OpenVideo(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.ok) return state.SkipWithError("no clip or no Xvfb");
  const std::string& clip = state.range(0) == 0 ? stage.small : stage.fullHd;
  for (auto _ : state) {
    const Run run = Measure({ZEMRA_MEDIA_PLAY, clip, "--opens", "7"}, stage.display);
    std::vector<double> ms;
    std::istringstream lines(run.output);
    for (double v; lines >> v;) ms.push_back(v);
    if (ms.size() < 2) return state.SkipWithError("the opens failed");
    std::vector<double> again(ms.begin() + 1, ms.end());
    std::sort(again.begin(), again.end());
    state.SetIterationTime(ms[0] / 1000.0);
    state.counters["first_ms"] = ms[0];
    state.counters["repeated_ms"] = again[again.size() / 2];
  }
  state.SetLabel(state.range(0) == 0 ? "640x360" : "1920x1080");
}
BENCHMARK(BM_OpenVideo)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

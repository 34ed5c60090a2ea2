#include "e2e/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "e2e/Process.h"

extern char** environ;

namespace zt {

using namespace std::chrono_literals;

namespace {

bool Named(const std::string& entry, const std::string& name) { return entry.rfind(name + "=", 0) == 0; }

}  // namespace

Spawned::Spawned(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const bool dropped = Named(entry, "DISPLAY") ||
                         std::any_of(options.unset.begin(), options.unset.end(),
                                     [&](const std::string& name) { return Named(entry, name); }) ||
                         std::any_of(options.env.begin(), options.env.end(),
                                     [&](const auto& pair) { return Named(entry, pair.first); });
    if (!dropped) env.push_back(entry);
  }
  if (!options.display.empty()) env.push_back("DISPLAY=" + options.display);
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string output = options.outputFile.empty() ? "/dev/null" : options.outputFile;
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies leaves nothing running behind it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (options.keepFd >= 0) fcntl(options.keepFd, F_SETFD, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
}

Spawned::Spawned(const std::vector<std::string>& argv, const std::string& display, int keepFd)
    : Spawned(argv, SpawnOptions{display, {}, {}, {}, keepFd}) {}

Spawned::~Spawned() { Stop(5s); }

bool Spawned::Reap(int options) {
  if (pid_ <= 0 || exitCode_) return true;
  int status = 0;
  if (waitpid(pid_, &status, options) != pid_) return false;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool Spawned::Running() { return !Reap(WNOHANG); }

std::optional<int> Spawned::Wait(std::chrono::milliseconds limit) {
  if (!WaitFor([this] { return Reap(WNOHANG); }, limit)) return std::nullopt;
  return exitCode_.value_or(-1);
}

int Spawned::Stop(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  if (!exitCode_) {
    kill(pid_, SIGTERM);
    if (!Wait(limit)) {
      kill(pid_, SIGKILL);
      Reap(0);
      exitCode_ = -1;
    }
  }
  return *exitCode_;
}

void Spawned::Signal(int sig) {
  if (pid_ > 0 && !exitCode_) kill(pid_, sig);
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool Xdotool(std::vector<std::string> args, const std::string& display) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return RunProcess(args, {{"DISPLAY", display}}, 20).exitCode == 0;
}

std::string StartXvfb(std::optional<Spawned>& server, const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                          screen, "-nolisten", "tcp"},
                 "", fds[1]);
  close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  char c = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  return c == '\n' && !number.empty() ? ":" + number : std::string();
}

namespace {

// openbox announces itself on the root window once it manages the display.
bool ManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
  if (atom == nullptr) return false;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool set = property != nullptr && xcb_get_property_value_length(property) == 4;
  std::free(property);
  std::free(atom);
  return set;
}

}  // namespace

bool StartOpenbox(std::optional<Spawned>& manager, const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  bool running = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    manager.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, display);
    running = WaitFor([&] { return ManagerRuns(connection, root); }, 20s);
  }
  xcb_disconnect(connection);
  return running;
}

ForeignWindow::ForeignWindow(const std::string& display, const gfx::Rect& bounds, std::uint32_t background)
    : connection_(xcb_connect(display.c_str(), nullptr)) {
  if (xcb_connection_has_error(connection_)) return;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  id_ = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen_->root, static_cast<std::int16_t>(bounds.left),
                    static_cast<std::int16_t>(bounds.top), static_cast<std::uint16_t>(bounds.Width()),
                    static_cast<std::uint16_t>(bounds.Height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen_->root_visual, XCB_CW_BACK_PIXEL, &background);
  xcb_flush(connection_);
}

ForeignWindow::~ForeignWindow() { xcb_disconnect(connection_); }

bool ForeignWindow::Viewable() {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id_), nullptr);
  const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable;
}

bool ForeignWindow::ShowAndWait(std::chrono::milliseconds limit) {
  if (!Connected()) return false;
  return WaitFor(
      [this] {
        xcb_map_window(connection_, id_);
        xcb_flush(connection_);
        return Viewable();
      },
      limit);
}

gfx::Rect ForeignWindow::RootRect() {
  if (!Connected()) return {};
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id_), nullptr);
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, id_, screen_->root, 0, 0), nullptr);
  gfx::Rect rect;
  if (geometry != nullptr && origin != nullptr)
    rect = gfx::Rect::FromSize(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
  std::free(geometry);
  std::free(origin);
  return rect;
}

QImage Screenshot(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  QImage shot;
  if (!xcb_connection_has_error(connection)) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    int bitsPerPixel = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
      if (f.data->depth == screen->root_depth) bitsPerPixel = f.data->bits_per_pixel;
    }
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, ~0u),
        nullptr);
    // Depth 24 in 32-bit pixels, least significant byte first: the memory layout of RGB32.
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    if (image != nullptr && bitsPerPixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
        xcb_get_image_data_length(image) >= width * height * 4) {
      shot = QImage(width, height, QImage::Format_RGB32);
      const std::uint8_t* data = xcb_get_image_data(image);
      for (int y = 0; y < height; ++y)
        std::memcpy(shot.scanLine(y), data + static_cast<std::size_t>(y) * width * 4, width * 4u);
    }
    std::free(image);
  }
  xcb_disconnect(connection);
  return shot;
}

}  // namespace zt

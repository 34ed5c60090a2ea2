/*
 * Starts and stops child processes, starts Xvfb and openbox, and talks straight to an X display
 * for the end-to-end tests. Spawned forks and execs a program with an environment built from ours,
 * and its Reap, Wait and Stop share one stored exit code. StartXvfb must come first: it yields the
 * display name that every other helper connects to. Each display helper opens its own xcb
 * connection and closes it before returning, except ForeignWindow, which keeps its connection for
 * its lifetime. RANDR monitors and the XFixes cursor image are reached through raw requests
 * encoded by Body and sent by Send.
 */
#include "e2e/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "e2e/Process.h"

// The process environment, copied into each child's environment below.
extern char** environ;

namespace zt {

using namespace std::chrono_literals;

namespace {

// Matches "NAME=" at the start, so "DISPLAY" does not match "DISPLAYX=1".
bool Named(const std::string& entry, const std::string& name) { return entry.rfind(name + "=", 0) == 0; }

}  // namespace

Spawned::Spawned(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // DISPLAY is always dropped, along with `unset` names and any name `env` sets again. The child
  // sees a display only through `options.display`, and an `env` value replaces the inherited one
  // rather than repeating it.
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
  // Every argument and environment array is built before fork, so the child only opens, dups and
  // execs.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The output file is opened for appending, so runs sharing one file add to it.
  const std::string output = options.outputFile.empty() ? "/dev/null" : options.outputFile;
  // If fork fails, pid_ is -1: Reap then reports done, Stop returns -1 and Signal does nothing.
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies leaves nothing running behind it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Clears close-on-exec so this descriptor survives execve. StartXvfb relies on this because
    // its pipe is made O_CLOEXEC.
    if (options.keepFd >= 0) fcntl(options.keepFd, F_SETFD, 0);
    execve(args[0], args.data(), envp.data());
    // 127 is the exit code left when execve fails.
    _exit(127);
  }
}

Spawned::Spawned(const std::vector<std::string>& argv, const std::string& display, int keepFd)
    : Spawned(argv, SpawnOptions{display, {}, {}, {}, keepFd}) {}

// A child still running when the object goes gets SIGTERM, then SIGKILL after 5 s.
Spawned::~Spawned() { Stop(5s); }

// True once the outcome is known: no child, already reaped, or reaped now. Under WNOHANG a live
// child makes waitpid return 0, hence false. Death by a signal is stored as -1.
bool Spawned::Reap(int options) {
  if (pid_ <= 0 || exitCode_) return true;
  int status = 0;
  if (waitpid(pid_, &status, options) != pid_) return false;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool Spawned::Running() { return !Reap(WNOHANG); }

// nullopt on timeout. With no child at all the result is -1, because exitCode_ stays empty.
std::optional<int> Spawned::Wait(std::chrono::milliseconds limit) {
  if (!WaitFor([this] { return Reap(WNOHANG); }, limit)) return std::nullopt;
  return exitCode_.value_or(-1);
}

// Later calls return the stored code without signalling again. A child that outlasts `limit` after
// SIGTERM is killed, reaped blocking, and reported as -1.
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
  // Only a child not yet reaped is signalled.
  if (pid_ > 0 && !exitCode_) kill(pid_, sig);
}

// Polls every 50 ms, checking `ready` before the deadline, so a true first check returns at once.
// A false result can come up to one poll plus one call of `ready` past the limit.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// DISPLAY is passed to xdotool explicitly; success is exit code 0.
bool Xdotool(std::vector<std::string> args, const std::string& display) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  return RunProcess(args, {{"DISPLAY", display}}, 20).exitCode == 0;
}

std::string StartXvfb(std::optional<Spawned>& server, const std::string& screen) {
  int fds[2];
  // Xvfb writes its display number and a newline to the descriptor given by -displayfd.
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                          "0", screen, "-nolisten", "tcp", "-noreset"},
                 "", fds[1]);
  // Our copy of the write end is closed so that Xvfb's exit gives end of file. Without this the
  // read would wait out the whole 20 s.
  close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  char c = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // A 200 ms poll lets the loop recheck the deadline.
    if (poll(&p, 1, 200) <= 0) continue;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // Only a complete line counts: "1\n" gives ":1", while a timeout or early end of file gives an
  // empty string.
  return c == '\n' && !number.empty() ? ":" + number : std::string();
}

namespace {

// openbox announces itself on the root window once it manages the display.
bool ManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
  // 24 is the length of the atom name.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
  if (atom == nullptr) return false;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  // A value of 4 bytes is one 32-bit window id, the single WINDOW the request asks for.
  const bool set = property != nullptr && xcb_get_property_value_length(property) == 4;
  std::free(property);
  std::free(atom);
  return set;
}

}  // namespace

// Openbox is launched only after a connection succeeds. On timeout it stays in `manager` and false
// is returned.
bool StartOpenbox(std::optional<Spawned>& manager, const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  bool running = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    manager.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, display);
    running = WaitFor([&] { return ManagerRuns(connection, root); }, 20s);
  }
  // xcb_connect always returns a connection object, so it is freed even when it has an error.
  xcb_disconnect(connection);
  return running;
}

// The window is created unmapped, with `background` as its pixel fill. Bounds are narrowed to the
// 16-bit fields the request carries.
ForeignWindow::ForeignWindow(const std::string& display, const gfx::Rect& bounds, std::uint32_t background)
    : connection_(xcb_connect(display.c_str(), nullptr)) {
  if (xcb_connection_has_error(connection_)) return;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  id_ = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen_->root,
                    static_cast<std::int16_t>(bounds.left), static_cast<std::int16_t>(bounds.top),
                    static_cast<std::uint16_t>(bounds.Width()), static_cast<std::uint16_t>(bounds.Height()),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, &background);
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

// The map request is sent again on every poll until the server reports the window viewable.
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

// Geometry x and y are relative to the parent, so the origin is translated to root coordinates. A
// missing reply gives an empty Rect.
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
    // Keeps the bits per pixel of the pixmap format matching the root depth.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
      if (f.data->depth == screen->root_depth) bitsPerPixel = f.data->bits_per_pixel;
    }
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    // Depth 24 in 32-bit pixels, least significant byte first: the memory layout of RGB32.
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    // Any other layout, or a short reply, leaves `shot` null. At 32 bits per pixel rows carry no
    // padding, so a 640 x 480 screen needs exactly 1,228,800 bytes.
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

namespace {

// The build has no client library for these two extensions; the few requests the tests need
// go out raw. Each body starts with the four header bytes, which xcb fills in.
xcb_extension_t gRandr = {"RANDR", 0};
// A global id of 0 lets xcb look up and cache the opcode on first use.
xcb_extension_t gXFixes = {"XFIXES", 0};

// Minor opcodes, carried in the request header that xcb completes.
constexpr std::uint8_t kRandrQueryVersion = 0;
constexpr std::uint8_t kRandrGetMonitors = 42;
constexpr std::uint8_t kRandrSetMonitor = 43;
constexpr std::uint8_t kRandrDeleteMonitor = 44;
constexpr std::uint8_t kXFixesQueryVersion = 0;
constexpr std::uint8_t kXFixesGetCursorImage = 4;

// Appends little-endian values of the sizes the protocol uses.
class Body {
 public:
  // Four zero bytes reserve the header.
  Body() : bytes_(4, 0) {}  // the header
  Body& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  // Little-endian order: 0x1234 is appended as 0x34, 0x12.
  Body& U16(std::uint16_t v) { return U8(std::uint8_t(v)).U8(std::uint8_t(v >> 8)); }
  Body& U32(std::uint32_t v) { return U16(std::uint16_t(v)).U16(std::uint16_t(v >> 16)); }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t ReadU32(const std::uint8_t* p) {
  // p[3] is widened before the shift by 24, so a byte of 0x80 or more does not overflow int.
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Sends one request; the reply (malloc'd, the caller frees it) when `wantReply`, else null.
// `ok` says whether the server took it without an error.
std::uint8_t* Send(xcb_connection_t* connection, xcb_extension_t* extension, std::uint8_t minor, Body& body,
                   bool wantReply, bool& ok) {
  std::vector<std::uint8_t>& bytes = body.Bytes();
  // xcb_send_request needs two spare iovec entries before the ones it is given, so the body sits
  // at index 2.
  iovec parts[4];
  parts[2].iov_base = bytes.data();
  parts[2].iov_len = bytes.size();
  xcb_protocol_request_t request{1, extension, minor, wantReply ? std::uint8_t(0) : std::uint8_t(1)};
  // A checked request returns its error to the reply wait or to xcb_request_check, not as an
  // event. Sequence 0 means it was not sent.
  const unsigned sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request);
  xcb_generic_error_t* error = nullptr;
  std::uint8_t* reply = nullptr;
  if (sequence == 0) {
    ok = false;
    return nullptr;
  }
  if (wantReply) {
    reply = static_cast<std::uint8_t*>(xcb_wait_for_reply(connection, sequence, &error));
  } else {
    error = xcb_request_check(connection, xcb_void_cookie_t{sequence});
  }
  // A missing reply without an error, as on a broken connection, also counts as failure.
  ok = error == nullptr && (reply != nullptr || !wantReply);
  std::free(error);
  return reply;
}

bool HasExtension(xcb_connection_t* connection, xcb_extension_t* extension) {
  // Queries the server once per connection and caches the answer; null when the connection has
  // failed.
  const xcb_query_extension_reply_t* info = xcb_get_extension_data(connection, extension);
  return info != nullptr && info->present;
}

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
  // only_if_exists 0 makes the server create the atom if needed; XCB_ATOM_NONE is returned on
  // failure.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

struct RandrMonitor {
  xcb_atom_t name;
  bool automatic;
  std::vector<std::uint32_t> outputs;
};

std::vector<RandrMonitor> ListMonitors(xcb_connection_t* connection, xcb_window_t root, bool& ok) {
  Body query;
  // Root window, then a zero byte and padding to a four-byte boundary.
  query.U32(root).U8(0).U8(0).U16(0);
  std::uint8_t* reply = Send(connection, &gRandr, kRandrGetMonitors, query, true, ok);
  std::vector<RandrMonitor> monitors;
  if (reply == nullptr) return monitors;
  // The count sits at offset 12 and the records start at offset 32. Each record is 24 bytes, with
  // the name at 0, the automatic flag at 5 and the output count at 6, followed by 4 bytes per
  // output. For two monitors with one output each: records at 32 and 60, outputs at 56 and 84.
  const std::uint32_t count = ReadU32(reply + 12);
  const std::uint8_t* p = reply + 32;
  for (std::uint32_t i = 0; i < count; ++i) {
    RandrMonitor monitor{ReadU32(p), p[5] != 0, {}};
    const std::uint16_t outputs = ReadU16(p + 6);
    p += 24;
    for (std::uint16_t k = 0; k < outputs; ++k, p += 4) monitor.outputs.push_back(ReadU32(p));
    monitors.push_back(std::move(monitor));
  }
  std::free(reply);
  return monitors;
}

}  // namespace

bool SetMonitors(const std::string& display, const std::vector<XMonitor>& monitors) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  bool ok = !xcb_connection_has_error(connection) && HasExtension(connection, &gRandr);
  if (ok) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    Body version;
    version.U32(1).U32(5);
    // Asks for version 1.5 before any monitor request.
    std::free(Send(connection, &gRandr, kRandrQueryVersion, version, true, ok));
    // The screen's outputs go to the primary monitor: a monitor made for an output that no
    // monitor holds would cover the whole screen beside ours.
    std::vector<std::uint32_t> outputs;
    for (const RandrMonitor& old : ListMonitors(connection, root, ok)) {
      for (std::uint32_t output : old.outputs)
        if (std::find(outputs.begin(), outputs.end(), output) == outputs.end()) outputs.push_back(output);
      // Automatic monitors are kept. After a failure, outputs are still collected but nothing more
      // is deleted.
      if (old.automatic || !ok) continue;
      Body remove;
      remove.U32(root).U32(old.name);
      std::free(Send(connection, &gRandr, kRandrDeleteMonitor, remove, false, ok));
    }
    // Stops at the first failure. Each monitor gets a fresh atom named by its position, starting
    // at 1.
    for (std::size_t i = 0; ok && i < monitors.size(); ++i) {
      const XMonitor& m = monitors[i];
      const std::vector<std::uint32_t> held = m.primary ? outputs : std::vector<std::uint32_t>{};
      Body set;
      set.U32(root).U32(Atom(connection, "ZEMRA-TEST-" + std::to_string(i + 1)));
      set.U8(m.primary ? 1 : 0).U8(0).U16(std::uint16_t(held.size()));
      set.U16(std::uint16_t(m.rect.left)).U16(std::uint16_t(m.rect.top));
      set.U16(std::uint16_t(m.rect.Width())).U16(std::uint16_t(m.rect.Height()));
      // Two 32-bit zero fields follow the pixel size.
      set.U32(0).U32(0);
      for (std::uint32_t output : held) set.U32(output);
      std::free(Send(connection, &gRandr, kRandrSetMonitor, set, false, ok));
    }
  }
  xcb_disconnect(connection);
  return ok;
}

std::optional<bool> CursorVisible(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  std::optional<bool> visible;
  // nullopt when the display, the extension, a request or the reply length fails.
  bool ok = !xcb_connection_has_error(connection) && HasExtension(connection, &gXFixes);
  if (ok) {
    Body version;
    version.U32(4).U32(0);
    std::free(Send(connection, &gXFixes, kXFixesQueryVersion, version, true, ok));
    Body image;
    std::uint8_t* reply = ok ? Send(connection, &gXFixes, kXFixesGetCursorImage, image, true, ok) : nullptr;
    if (reply != nullptr) {
      // Width and height sit at offsets 12 and 14. A 16 x 16 cursor has 256 pixels and needs a
      // length of at least 256.
      const std::size_t pixels = std::size_t(ReadU16(reply + 12)) * ReadU16(reply + 14);
      // The reply's length counts the 4-byte units after its 32-byte header.
      if (ReadU32(reply + 4) >= pixels) {
        bool any = false;
        // Pixels are 32-bit ARGB, so the top byte is alpha: the cursor is visible if any pixel has
        // nonzero alpha.
        for (std::size_t i = 0; i < pixels && !any; ++i) any = (ReadU32(reply + 32 + 4 * i) >> 24) != 0;
        visible = any;
      }
      std::free(reply);
    }
  }
  xcb_disconnect(connection);
  return visible;
}

}  // namespace zt

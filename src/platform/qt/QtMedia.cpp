#include "platform/qt/QtMedia.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/qt/QtWindowSystem.h"

namespace platform::qt {

namespace {

// The small General-MIDI font: the large default one costs much more time and memory per open.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// playbin's flags for video and audio; no subtitles, visualisation, software volume, colour
// balance or deinterlacing, which cost time on every frame.
constexpr guint kPlayVideoAndAudio = (1u << 0) | (1u << 1);
constexpr const char* kSilentSink = "fakesink";

// Pipelines of devices not yet finalized by GStreamer.
std::atomic<int> livePipelines{0};
// Reported while a file's length is not known yet: the poll against it never sees an end.
constexpr std::uint32_t kUnknownLength = 0xFFFFFFFE;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint32_t ToMs(gint64 ns) {
  if (ns <= 0) return 0;
  return static_cast<std::uint32_t>(std::min<gint64>((ns + 500000) / 1000000, kUnknownLength - 1));
}

// A result that a waiter may stop waiting for; whoever lets go last frees it.
template <typename T>
struct Outcome {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;

  void Set(T v) {
    std::lock_guard lock(mutex);
    if (!value) value = std::move(v);
    ready.notify_all();
  }
  std::optional<T> WaitUntil(std::int64_t deadlineMs) {
    std::unique_lock lock(mutex);
    const auto left = std::chrono::milliseconds(std::max<std::int64_t>(0, deadlineMs - NowMs()));
    ready.wait_for(lock, left, [this] { return value.has_value(); });
    return value;
  }
};

// Runs tasks in order on a thread of its own. Dropped, it lets the thread finish what is queued
// and end; a thread stuck in a task stays stuck there, away from the GUI thread.
class Worker {
 public:
  Worker() : state_(std::make_shared<State>()) {
    std::thread([state = state_] { Run(*state); }).detach();
  }
  ~Worker() {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->wake.notify_one();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(std::function<void()> task) {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    state_->wake.notify_one();
  }
  // When the task running now began (steady milliseconds), 0 when idle.
  std::int64_t BusySince() const { return state_->busySince.load(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool closing = false;
    std::atomic<std::int64_t> busySince{0};
  };

  static void Run(State& state) {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(state.mutex);
        state.wake.wait(lock, [&] { return state.closing || !state.tasks.empty(); });
        if (state.tasks.empty()) return;
        task = std::move(state.tasks.front());
        state.tasks.pop_front();
      }
      state.busySince = NowMs();
      task();
      state.busySince = 0;
    }
  }

  std::shared_ptr<State> state_;
};

// True when the element can open what it stands for (an audio server, a sound device, the X
// server's video adaptors).
bool ReachesReady(const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (element == nullptr) return false;
  gst_object_ref_sink(element);
  const bool ready = gst_element_set_state(element, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
  gst_element_set_state(element, GST_STATE_NULL);
  gst_object_unref(element);
  return ready;
}

// Loads what a show's files need, so that the first open does not pay for it: the
// demuxers and decoders of the formats we play, the converters and the sinks.
void Preload(const std::atomic<bool>& stop) {
  for (const char* plugin :
       {"coreelements", "playback",       "typefindfunctions", "isomp4",       "avi",
        "asf",          "mpegpsdemux",    "wavparse",          "ogg",          "vorbis",
        "mpg123",       "audioparsers",   "videoparsersbad",   "libav",        "jpeg",
        "midi",         "fluidsynthmidi", "videoconvertscale", "audioconvert", "audioresample",
        "volume",       "videofilter",    "ximagesink",        "xvimagesink"}) {
    if (stop) return;
    if (GstPlugin* loaded = gst_plugin_load_by_name(plugin)) gst_object_unref(loaded);
  }
  for (const char* factory : {"playbin", "uridecodebin", "decodebin", "typefind", "qtdemux", "avdec_h264",
                              "videoconvert", "videoscale", "audioconvert", "audioresample", "ximagesink"}) {
    if (stop) return;
    if (GstElement* element = gst_element_factory_make(factory, nullptr)) {
      gst_object_ref_sink(element);
      gst_object_unref(element);
    }
  }
  // The converters compile their pixel and sample routines on first use.
  for (const char* description :
       {"videotestsrc num-buffers=2 ! video/x-raw,format=I420,width=64,height=48 ! videoconvert ! videoscale "
        "! "
        "video/x-raw,format=BGRx,width=32,height=24 ! fakesink",
        "audiotestsrc num-buffers=2 ! audio/x-raw,format=F32LE,rate=48000 ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,rate=44100 ! fakesink",
        // The most common video decoder, once: its first picture costs far more than the next.
        "videotestsrc num-buffers=1 ! video/x-raw,width=64,height=64 ! x264enc ! h264parse ! avdec_h264 ! "
        "videoconvert ! fakesink"}) {
    if (stop) return;
    GstElement* pipeline = gst_parse_launch(description, nullptr);
    if (pipeline == nullptr) continue;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    if (GstMessage* end = gst_bus_timed_pop_filtered(bus, 2 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
      gst_message_unref(end);
    // The messages still queued hold the pipeline's elements.
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
  // Finding a file's type asks every type finder, and each loads its plugin on first use.
  if (stop) return;
  std::vector<guint8> nothing(4096, 0);
  if (GstCaps* caps = gst_type_find_helper_for_data(nullptr, nothing.data(), nothing.size(), nullptr))
    gst_caps_unref(caps);
}

// What GStreamer's threads, the worker and the GUI thread share about one pipeline.
struct Shared {
  std::atomic<bool> ended{false};   // end of stream, an error or a hang
  std::atomic<bool> failed{false};  // an error or a hang: no seek brings it back
  std::atomic<bool> durationChanged{false};
  std::atomic<bool> midi{false};
  std::atomic<bool> prerolled{false};     // the first change to paused is complete
  std::atomic<bool> streamsFound{false};  // while opening: a decoder was found for a stream
  std::atomic<int> pendingSeeks{0};
  std::atomic<guintptr> window{0};  // where a video sink that asks is told to draw
};

GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  Shared& shared = **static_cast<std::shared_ptr<Shared>*>(data);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      shared.ended = true;
      break;
    case GST_MESSAGE_ASYNC_DONE:
      shared.prerolled = true;
      break;
    case GST_MESSAGE_ERROR:
      shared.failed = true;
      shared.ended = true;
      break;
    case GST_MESSAGE_DURATION_CHANGED:
      shared.durationChanged = true;
      break;
    case GST_MESSAGE_ELEMENT:
      if (gst_is_video_overlay_prepare_window_handle_message(message))
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message)), shared.window);
      break;
    default:
      break;
  }
  // A handler that drops a message owns it: left alone, it would keep its source element and
  // with it the whole pipeline alive.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

void OnElementSetup(GstElement*, GstElement* element, gpointer data) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr) return;
  Shared& shared = **static_cast<std::shared_ptr<Shared>*>(data);
  const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  // A decoder proper, not a decoding bin (whose class names a decoder too).
  if (klass != nullptr && std::strstr(klass, "Codec/Decoder") != nullptr) shared.streamsFound = true;
  if (std::string(GST_OBJECT_NAME(factory)) == "fluiddec") {
    g_object_set(element, "soundfont", kSoundFont, nullptr);
    shared.midi = true;
  }
}

void ForgetShared(gpointer data, GClosure* = nullptr) { delete static_cast<std::shared_ptr<Shared>*>(data); }

}  // namespace

// What the devices need from the system; they keep it alive.
struct MediaContext {
  MediaContext(QtWindowSystem& w, QtMediaOptions o) : windows(w), options(o) {}

  QtWindowSystem& windows;
  QtMediaOptions options;
  bool started = false;
  bool onX11 = false;
  std::int64_t startedAt = 0;
  std::shared_ptr<Outcome<bool>> initialized = std::make_shared<Outcome<bool>>();
  std::shared_ptr<Outcome<bool>> xvideo = std::make_shared<Outcome<bool>>();
  std::shared_ptr<Outcome<std::string>> audio = std::make_shared<Outcome<std::string>>();
  std::shared_ptr<Outcome<bool>> warm = std::make_shared<Outcome<bool>>();
  std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
  std::string audioSink;  // once decided
  std::optional<bool> useXVideo;
  // An unmapped window that sinks draw into while they have no window of ours: left to
  // themselves they would open windows of their own on the desktop.
  std::unique_ptr<QWindow> placeholder;

  void WarmUp() {
    if (started) return;
    started = true;
    startedAt = NowMs();
    onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (onX11) {
      placeholder = std::make_unique<QWindow>();
      placeholder->create();
    }
    std::thread([init = initialized, xv = xvideo, audio = audio, warm = warm, stop = stopping, x11 = onX11] {
      gst_init(nullptr, nullptr);
      init->Set(true);
      // A server that accepts and never answers hangs the sink that connects to it.
      std::thread([audio] {
        for (const char* sink : {"pulsesink", "alsasink"}) {
          if (ReachesReady(sink)) return audio->Set(sink);
        }
        audio->Set(kSilentSink);
      }).detach();
      xv->Set(x11 && ReachesReady("xvimagesink"));
      Preload(*stop);
      warm->Set(true);
    }).detach();
  }

  bool WaitInitialized() { return initialized->WaitUntil(NowMs() + options.openLimitMs).value_or(false); }

  const std::string& AudioSink() {
    if (audioSink.empty())
      audioSink = audio->WaitUntil(startedAt + options.audioCheckMs).value_or(kSilentSink);
    return audioSink;
  }

  bool XVideo() {
    if (!useXVideo) useXVideo = xvideo->WaitUntil(startedAt + options.audioCheckMs).value_or(false);
    return *useXVideo;
  }

  guintptr PlaceholderId() const { return placeholder ? placeholder->winId() : 0; }
};

struct QtMediaSystem::Impl {
  std::shared_ptr<MediaContext> context;
};

namespace {

// The sink that draws into our windows, the element that takes the window, and (for the plain
// X11 sink, which does not scale) the filter that sets the drawn size.
struct VideoSink {
  GstElement* sink = nullptr;
  GstElement* overlay = nullptr;
  GstElement* size = nullptr;
};

VideoSink MakeVideoSink(MediaContext& context) {
  VideoSink video;
  if (!context.onX11) {
    // Nowhere to draw (no X server): the frames are decoded and dropped in real time.
    video.sink = gst_element_factory_make("fakesink", nullptr);
    if (video.sink) g_object_set(video.sink, "sync", TRUE, nullptr);
    return video;
  }
  if (context.XVideo()) {
    video.sink = gst_element_factory_make("xvimagesink", nullptr);
    if (video.sink) {
      g_object_set(video.sink, "handle-events", FALSE, "force-aspect-ratio", FALSE, "show-preroll-frame",
                   FALSE, nullptr);
      video.overlay = GST_ELEMENT(gst_object_ref(video.sink));
      return video;
    }
  }
  GError* error = nullptr;
  video.sink = gst_parse_bin_from_description(
      "videoscale ! capsfilter name=size ! ximagesink name=out handle-events=false show-preroll-frame=false",
      TRUE, &error);
  if (error) g_error_free(error);
  if (video.sink == nullptr) return video;
  video.overlay = gst_bin_get_by_name(GST_BIN(video.sink), "out");
  video.size = gst_bin_get_by_name(GST_BIN(video.sink), "size");
  return video;
}

GstElement* MakeAudioSink(const std::string& name) {
  GstElement* sink = gst_element_factory_make(name.c_str(), nullptr);
  if (sink && name == kSilentSink) g_object_set(sink, "sync", TRUE, nullptr);
  return sink;
}

// Tells when Qt is about to destroy a native window, while it still exists: a sink must not
// draw into a window that is gone.
class SurfaceWatch final : public QObject {
 public:
  explicit SurfaceWatch(std::function<void()> onDestroy) : onDestroy_(std::move(onDestroy)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
      onDestroy_();
    return false;
  }

 private:
  std::function<void()> onDestroy_;
};

class GstMediaDevice final : public MediaDevice {
 public:
  GstMediaDevice(std::shared_ptr<MediaContext> context, std::uint32_t id)
      : context_(std::move(context)), id_(id), shared_(std::make_shared<Shared>()) {}

  ~GstMediaDevice() override {
    Detach();
    GstElement* pipeline = pipeline_;
    VideoSink video = video_;
    worker_->Post([pipeline, video] {
      if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
      }
      if (video.overlay) gst_object_unref(video.overlay);
      if (video.size) gst_object_unref(video.size);
    });
  }

  // Builds the pipeline and waits, within the limit, for it to be ready to play.
  bool Open(const std::string& fileName) {
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(fileName.c_str(), &error);
    if (error) g_error_free(error);
    if (uri == nullptr) return false;
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (pipeline_ == nullptr) {
      g_free(uri);
      return false;
    }
    gst_object_ref_sink(pipeline_);
    ++livePipelines;
    g_object_weak_ref(
        G_OBJECT(pipeline_), [](gpointer, GObject*) { --livePipelines; }, nullptr);
    video_ = MakeVideoSink(*context_);
    shared_->window = context_->PlaceholderId();
    g_object_set(pipeline_, "uri", uri, "flags", kPlayVideoAndAudio, nullptr);
    g_free(uri);
    if (video_.sink) g_object_set(pipeline_, "video-sink", video_.sink, nullptr);
    if (GstElement* audio = MakeAudioSink(context_->AudioSink()))
      g_object_set(pipeline_, "audio-sink", audio, nullptr);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, OnBusMessage, new std::shared_ptr<Shared>(shared_),
                             [](gpointer data) { ForgetShared(data); });
    gst_object_unref(bus);
    g_signal_connect_data(pipeline_, "element-setup", G_CALLBACK(OnElementSetup),
                          new std::shared_ptr<Shared>(shared_), ForgetShared, GConnectFlags(0));
    if (!Preroll()) return false;
    ReadCapabilities();
    return true;
  }

  std::uint32_t Id() const override { return id_; }
  MediaCapabilities Capabilities() const override { return caps_; }

  bool SetWindow(WindowHandle window) override {
    if (!caps_.hasVideo) return false;
    widget_ = context_->windows.WidgetOf(window);
    if (widget_ == nullptr) return false;
    window_ = window;
    if (video_.overlay == nullptr) return true;  // offscreen: nothing is drawn
    const guintptr id = context_->windows.VideoWindowId(window);
    if (id == 0) return false;
    shared_->window = id;
    if (QWindow* native = widget_->windowHandle()) {
      watch_ = std::make_unique<SurfaceWatch>([this] { Detach(); });
      native->installEventFilter(watch_.get());
    }
    auto* overlay = GST_VIDEO_OVERLAY(video_.overlay);
    gst_video_overlay_set_window_handle(overlay, id);
    ApplyDestination();
    gst_video_overlay_expose(overlay);
    return true;
  }

  bool SetDestination(const std::optional<gfx::Rect>& rect) override {
    if (!caps_.hasVideo) return false;
    destination_ = rect;
    destinationSet_ = true;
    ApplyDestination();
    return true;
  }

  std::optional<gfx::Rect> Destination() override {
    if (!caps_.hasVideo) return std::nullopt;
    if (!destinationSet_) return gfx::Rect::FromSize(0, 0, caps_.sourceWidth, caps_.sourceHeight);
    if (destination_) return destination_;
    return ClientRect();
  }

  std::optional<std::uint32_t> Position() override {
    if (Ended()) return EndPosition();
    if (mode_ != kMediaPlaying || shared_->pendingSeeks > 0) return held_;
    gint64 raw = 0;
    if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &raw)) {
      std::uint32_t position = raw > base_ ? ToMs(raw - base_) : 0;
      if (length_) position = std::min(position, *length_);
      last_ = position;
    }
    return last_;
  }

  std::optional<std::uint32_t> Length() override {
    if (!length_ || shared_->durationChanged.exchange(false)) ReadLength();
    if (length_) return length_;
    if (Ended()) return last_;
    return kUnknownLength;
  }

  std::optional<std::uint32_t> Mode() override { return Ended() ? kMediaStopped : mode_; }

  bool SeekToStart() override {
    if (shared_->failed) return false;
    held_ = last_ = 0;
    ++shared_->pendingSeeks;
    worker_->Post([pipeline = pipeline_, shared = shared_, base = base_] {
      gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), base);
      // An end reported before the seek belongs to the old run.
      if (!shared->failed) shared->ended = false;
      --shared->pendingSeeks;
    });
    return true;
  }

  bool Play(WindowHandle) override {
    if (shared_->failed) return false;
    if (mode_ != kMediaPlaying) held_ = CurrentHeld();
    mode_ = kMediaPlaying;
    ChangeState(GST_STATE_PLAYING);
    return true;
  }

  bool Pause() override {
    if (mode_ == kMediaPlaying) {
      held_ = *Position();
      mode_ = kMediaPaused;
      ChangeState(GST_STATE_PAUSED);
    }
    return true;
  }

  bool Resume() override {
    if (mode_ == kMediaStopped || shared_->failed) return false;
    if (mode_ == kMediaPaused) {
      mode_ = kMediaPlaying;
      ChangeState(GST_STATE_PLAYING);
    }
    return true;
  }

  bool Stop() override {
    if (mode_ == kMediaPlaying) held_ = *Position();
    mode_ = kMediaStopped;
    ChangeState(GST_STATE_PAUSED);
    return true;
  }

  bool Close() override {
    Detach();
    mode_ = kMediaStopped;
    ChangeState(GST_STATE_NULL);
    return true;
  }

 private:
  // A file whose streams were found is given a second period: a large picture on a busy
  // machine takes long to decode; a bad file fails long before.
  bool Preroll() {
    auto done = std::make_shared<Outcome<bool>>();
    const int limit = context_->options.openLimitMs;
    const std::int64_t start = NowMs();
    worker_->Post([pipeline = pipeline_, shared = shared_, done, limit, start] {
      const GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PAUSED);
      if (result == GST_STATE_CHANGE_FAILURE) return done->Set(false);
      if (result != GST_STATE_CHANGE_ASYNC) return done->Set(!shared->failed);
      // The bus tells when it is ready or has failed. Asking the pipeline for its state
      // instead holds up an error that a streaming thread is posting.
      while (!shared->failed && NowMs() < start + (shared->streamsFound ? 2 * limit : limit)) {
        if (shared->prerolled) return done->Set(!shared->failed);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      done->Set(false);
    });
    // A little beyond the worker's own limit: it answers first unless it is stuck.
    constexpr int kGrace = 50;
    if (std::optional<bool> prerolled = done->WaitUntil(start + limit + kGrace)) return *prerolled;
    return shared_->streamsFound && done->WaitUntil(start + 2 * limit + kGrace).value_or(false);
  }

  void ReadCapabilities() {
    caps_.canPlay = true;
    gint videoStreams = 0;
    g_object_get(pipeline_, "n-video", &videoStreams, nullptr);
    GstPad* pad = nullptr;
    if (videoStreams > 0) g_signal_emit_by_name(pipeline_, "get-video-pad", 0, &pad);
    if (pad != nullptr) {
      if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps) && info.width > 0 && info.height > 0) {
          caps_.hasVideo = true;
          const int parN = std::max(1, GST_VIDEO_INFO_PAR_N(&info));
          const int parD = std::max(1, GST_VIDEO_INFO_PAR_D(&info));
          caps_.sourceWidth = static_cast<int>(gint64(info.width) * parN / parD);
          caps_.sourceHeight = info.height;
        }
        gst_caps_unref(caps);
      }
      gst_object_unref(pad);
    }
    caps_.deviceType = caps_.hasVideo  ? kMediaTypeDigitalVideo
                       : shared_->midi ? kMediaTypeSequencer
                                       : kMediaTypeWaveAudio;
    // Some streams (MPEG-1) start well after 0; positions count from where this one starts.
    gint64 start = 0;
    if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &start) && start > 0) base_ = start;
    ReadLength();
  }

  void ReadLength() {
    gint64 duration = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) && duration > 0)
      length_ = ToMs(duration);
  }

  bool Ended() {
    if (shared_->failed) return true;
    const std::int64_t busy = worker_->BusySince();
    // A state change that does not come back has hung the pipeline: it is given up.
    if (busy != 0 && NowMs() - busy > context_->options.stateLimitMs) {
      shared_->failed = true;
      shared_->ended = true;
      return true;
    }
    return shared_->ended && shared_->pendingSeeks == 0;
  }

  std::uint32_t EndPosition() {
    if (!length_) ReadLength();
    last_ = length_.value_or(last_);
    return last_;
  }

  std::uint32_t CurrentHeld() { return Ended() ? EndPosition() : held_; }

  void ChangeState(GstState state) {
    worker_->Post([pipeline = pipeline_, shared = shared_, state] {
      if (gst_element_set_state(pipeline, state) == GST_STATE_CHANGE_FAILURE) {
        shared->failed = true;
        shared->ended = true;
      }
    });
  }

  gfx::Rect ClientRect() const {
    if (!widget_) return {};
    return gfx::Rect::FromSize(0, 0, widget_->width(), widget_->height());
  }

  void ApplyDestination() {
    if (video_.overlay == nullptr || window_ == 0 || !destinationSet_) return;
    const gfx::Rect rect = destination_.value_or(ClientRect());
    if (video_.size) {
      // The plain X11 sink draws at the picture's size, centred in its window.
      if (rect.Width() <= 0 || rect.Height() <= 0) return;
      GstCaps* caps =
          gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, rect.Width(), "height", G_TYPE_INT,
                              rect.Height(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
      g_object_set(video_.size, "caps", caps, nullptr);
      gst_caps_unref(caps);
    } else if (destination_) {
      gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(video_.overlay), rect.left, rect.top,
                                             rect.Width(), rect.Height());
    } else {
      gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(video_.overlay), -1, -1, -1, -1);
    }
  }

  // The window may go before the pipeline; the sink is sent back to the hidden one.
  void Detach() {
    if (video_.overlay == nullptr || window_ == 0) return;
    window_ = 0;
    shared_->window = context_->PlaceholderId();
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(video_.overlay), shared_->window);
  }

  std::shared_ptr<MediaContext> context_;
  std::uint32_t id_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Worker> worker_ = std::make_unique<Worker>();
  GstElement* pipeline_ = nullptr;
  VideoSink video_;
  MediaCapabilities caps_;
  std::uint32_t mode_ = kMediaStopped;
  std::uint32_t held_ = 0;  // the position while not playing
  std::uint32_t last_ = 0;  // the last position read
  gint64 base_ = 0;         // nanoseconds
  std::optional<std::uint32_t> length_;
  WindowHandle window_ = 0;
  QPointer<QWidget> widget_;
  std::unique_ptr<SurfaceWatch> watch_;
  std::optional<gfx::Rect> destination_;
  bool destinationSet_ = false;
};

bool IsRegularFile(const std::string& fileName) {
  struct stat info {};
  return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

QtMediaSystem::QtMediaSystem(QtWindowSystem& windows, QtMediaOptions options)
    : impl_(std::make_shared<Impl>()) {
  impl_->context = std::make_shared<MediaContext>(windows, options);
}

QtMediaSystem::~QtMediaSystem() {
  MediaContext& context = *impl_->context;
  if (!context.started) return;
  // A process that ends while the warm-up still runs inside GStreamer crashes on its way
  // out: the warm-up is told to stop and given a moment. A check stuck on a silent audio
  // server only waits, and is left behind.
  *context.stopping = true;
  context.warm->WaitUntil(NowMs() + 3000);
  context.audio->WaitUntil(NowMs() + 300);
}

void QtMediaSystem::WarmUp() { impl_->context->WarmUp(); }

bool QtMediaSystem::WaitWarm(int limitMs) {
  WarmUp();
  return impl_->context->warm->WaitUntil(NowMs() + limitMs).value_or(false);
}

std::unique_ptr<MediaDevice> QtMediaSystem::Open(const std::string& fileName, bool) {
  MediaContext& context = *impl_->context;
  if (!IsRegularFile(fileName)) return nullptr;
  context.WarmUp();
  if (!context.WaitInitialized()) return nullptr;
  // Unique in the process, whichever system opened the device; never 0.
  static std::uint32_t nextId = 1;
  auto device = std::make_unique<GstMediaDevice>(impl_->context, nextId);
  if (!device->Open(fileName)) return nullptr;
  if (++nextId == 0) nextId = 1;
  return device;
}

int QtMediaSystem::LivePipelines() { return livePipelines.load(); }

std::string QtMediaSystem::AudioSinkName() {
  impl_->context->WarmUp();
  return impl_->context->AudioSink();
}

}  // namespace platform::qt

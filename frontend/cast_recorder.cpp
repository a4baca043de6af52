// The asciicast recorder: a subscriber of the machine's events that draws
// a frame into the recording at each moment the terminal frontend would
// draw one, with or without a terminal.
#include "frontend/cast_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "frontend/ansi_renderer.h"
#include "frontend/gfx_renderer.h"
#include "platform/clock.h"
#include "platform/recorder/trace.h"

namespace pc {
namespace {

constexpr int OUTPUT_INTERVAL_MS = 20;
// How every process's first frame begins: colours reset, scroll region
// whole, autowrap off (the renderers expect it), screen cleared.
constexpr char kFreshScreen[] = "\x1b[0m\x1b[r\x1b[?7l\x1b[H\x1b[2J";

bool append_line(const char* path, const std::string& line) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  // One write per line: the processes of a run append whole lines.
  bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
  ::close(fd);
  return ok;
}

class CastRecorder final : public EventSubscriber {
 public:
  explicit CastRecorder(MachineState* st) : st_(st), gfx_(std::make_unique<GfxShadow>()) {
    shadow_reset(text_);
    gfx_shadow_reset(*gfx_);
    wanted = frontend_events();  // a frame wherever a frontend draws one
  }

  void on_event(const MachineEvent& ev) override {
    uint64_t now = clk_now_ms();
    // Console output is recorded at most every interval of machine time.
    if (ev.type() == EV_SCREEN && drawn_ && now < last_ms_ + OUTPUT_INTERVAL_MS) return;
    record(now);
  }

 private:
  void record(uint64_t now) {
    std::string out;
    bool graphics = video_mode_is_graphics(st_->video_mode);
    if (!drawn_ || graphics != graphics_) {
      out = kFreshScreen;
      shadow_reset(text_);
      gfx_shadow_reset(*gfx_);
      graphics_ = graphics;
    }
    if (graphics)
      render_gfx_frame(st_->gfx_pages[st_->gfx_visual_page % GFX_PAGES], SCREEN_COLS, SCREEN_ROWS, *gfx_, out);
    else
      render_frame(st_->video, st_->cursor_col, st_->cursor_row, st_->cursor_visible != 0, text_, out);
    drawn_ = true;
    last_ms_ = now;
    if (out.empty()) return;
    uint64_t ms = now > st_->record_start_ms ? now - st_->record_start_ms : 0;
    char time[32];
    std::snprintf(time, sizeof time, "%llu.%03llu", (unsigned long long)(ms / 1000), (unsigned long long)(ms % 1000));
    append_line(st_->record_path, "[" + std::string(time) + ", \"o\", " + json_quote(out) + "]\n");
  }

  MachineState* st_;
  TermShadow text_;
  std::unique_ptr<GfxShadow> gfx_;
  bool drawn_ = false;
  bool graphics_ = false;
  uint64_t last_ms_ = 0;
};

}  // namespace

bool cast_begin(MachineState* st, const std::string& path, const std::string& title, std::string& err) {
  if (path.size() >= size_t(STATE_PATH_MAX)) {
    err = "path is too long: " + path;
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    err = "cannot write " + path;
    return false;
  }
  ::close(fd);
  std::string header = "{\"version\": 2, \"width\": " + std::to_string(SCREEN_COLS) +
                       ", \"height\": " + std::to_string(SCREEN_ROWS) +
                       ", \"timestamp\": " + std::to_string((long long)std::time(nullptr)) +
                       ", \"title\": " + json_quote(title) + ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
  if (!append_line(path.c_str(), header)) {
    err = "cannot write " + path;
    return false;
  }
  std::snprintf(st->record_path, STATE_PATH_MAX, "%s", path.c_str());
  st->record_start_ms = st->time_ms;
  return true;
}

std::unique_ptr<EventSubscriber> cast_recorder_open(MachineState* st) {
  if (!st || !st->record_path[0]) return nullptr;
  return std::make_unique<CastRecorder>(st);
}

}  // namespace pc

// The terminal frontend: raw mode, drawing at flushes, keys into the ring.
#include "frontend/terminal_frontend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontend/ansi_renderer.h"
#include "frontend/colour_depth.h"
#include "frontend/gfx_renderer.h"
#include "frontend/host_clock.h"
#include "frontend/key_decoder.h"
#include "frontend/terminal_bell.h"
#include "frontend/sixel_renderer.h"
#include "frontend/terminal_restore.h"
#include "frontend/terminal_session.h"
#include "platform/devices/kbd_ring.h"
#include "platform/devices/leave_key.h"
#include "platform/recorder/trace.h"

namespace pc {
namespace {

constexpr int TTY_IN = 0, TTY_OUT = 1;

// Raw mode: every byte as typed, no echo, no signals from Ctrl+C, Ctrl+Z or
// Ctrl+\, no flow control from Ctrl+S / Ctrl+Q, no output processing.
termios raw_of(termios t) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

void write_all(const std::string& s) {
  const char* p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = write(TTY_OUT, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd pfd{TTY_OUT, POLLOUT, 0};
      poll(&pfd, 1, 100);
      continue;
    }
    if (n <= 0) return;  // the terminal is gone: nothing to show it on
    p += n;
    left -= size_t(n);
  }
}

// The last row (1-based) of the text screen that shows something: a
// character other than a blank, or a background other than black; at
// least the cursor's row.
int text_end_row(const uint8_t* video, int cursor_row) {
  int end = cursor_row + 1;
  for (int row = SCREEN_ROWS; row > end; --row) {
    const uint8_t* cell = video + (row - 1) * SCREEN_COLS * 2;
    for (int col = 0; col < SCREEN_COLS; ++col, cell += 2) {
      uint8_t ch = cell[0];
      if ((ch != ' ' && ch != 0 && ch != 0xFF) || (cell[1] & 0x70)) return row;
    }
  }
  return end < 1 ? 1 : end > SCREEN_ROWS ? SCREEN_ROWS : end;
}

int ring_free(const MachineState* st) {
  int used = (st->kbd_tail - st->kbd_head + KBD_RING_SLOTS) % KBD_RING_SLOTS;
  return KBD_RING_SLOTS - 1 - used;
}

class TerminalFrontend final : public Frontend {
 public:
  TerminalFrontend(MachineState* st, SessionHandle h, const termios& found, bool exits_on_leave)
      : st_(st), h_(h), found_(found), exits_on_leave_(exits_on_leave) {
    wanted = frontend_events();
    const char* term = std::getenv("TERM");
    opt_.bright_sets_bold = term && std::strcmp(term, "linux") == 0;
    depth_ = colour_depth_choose(setting("terminal.colours"), std::getenv("COLORTERM"), term);
    std::string err;
    if (!leave_key_parse(setting("terminal.leave_key"), &leave_word_, err)) leave_word_ = 0;
    if (h_.owner) {
      terminal_restore_arm(TTY_IN, TTY_OUT, h_.s->saved);
      terminal_restore_follow(&h_.s->end_row);
    }
    terminal_resize_watch();
    enter_raw_mode();
  }

  ~TerminalFrontend() override {
    if (!ended_) flush(END);
    if (h_.owner) {
      terminal_restore_run();
      terminal_restore_follow(nullptr);
    } else {
      termios now{};
      if (tcgetattr(TTY_IN, &now) == 0 && !same_modes(now, found_)) tcsetattr(TTY_IN, TCSANOW, &found_);
    }
    terminal_session_close(h_);
  }

  // What a person must see at each machine event: a whole frame when a
  // program starts or hands over, waits, ends; throttled while it writes.
  void on_event(const MachineEvent& ev) override {
    Reason why;
    if (!frontend_flush_of(ev.type(), &why)) return;
    // A frame is owed already: output in a burst (a byte loop raises an
    // event for every write) reads the clock every 16th event only.
    if (why == OUTPUT && behind_ && ++outputs_behind_ % 16 != 0) return;
    flush(why);
  }

  void flush(Reason why) override {
    // A program this one started was left with the leave key: so is this one.
    if (h_.s->leaving && why == START) leave();
    int64_t now = host_now_ns();
    write_all(terminal_bell_due(st_, now));  // the speaker's stand-in when no sound system plays it
    if (why == OUTPUT && now - last_draw_ns_ < int64_t(TERMINAL_OUTPUT_INTERVAL_MS) * 1000000) {
      behind_ = true;  // drawn at the next flush, or when a key poll finds the interval over
      return;
    }
    // A child program that ended (or a program before this one) may have
    // left the terminal in other modes.
    if (why == START) enter_raw_mode();
    draw();
    last_draw_ns_ = now;
    behind_ = false;
    if (why == END) ended_ = true;
    if (why == END && !h_.s->leaving) {
      hold_last_frame();
      // Keys typed while this program ends stay in the ring for the next one.
      take_keys(0, true);
    }
  }

  bool left() const { return h_.s->leaving != 0; }

  bool pump_keys(int timeout_ms) override {
    // A program that polls for keys between console writes still sees its
    // last output on the terminal within the interval.
    if (behind_) flush(OUTPUT);
    return take_keys(timeout_ms, false);
  }

 private:
  // A program started by another ends: on the real clock the picture it
  // leaves (the last state of a dialog, say) stays at least this long
  // before its parent draws over it.
  static constexpr int64_t kChildEndHoldNs = 400 * int64_t(1000000);

  void hold_last_frame() {
    if (h_.owner || st_->clock_virtual || last_change_ns_ == 0) return;
    int64_t left = last_change_ns_ + kChildEndHoldNs - host_now_ns();
    if (left > 0) poll(nullptr, 0, int((left + 999999) / 1000000));
  }

  // The leave key: every program of the run ends, this one at once. The
  // owner of the terminal restores it on the way out.
  void leave() {
    if (!h_.s->leaving) MachineEvent(EV_LEFT).raise();  // where the key was pressed
    h_.s->leaving = 1;
    if (exits_on_leave_) machine_exit(EXIT_LEFT);
  }
  void enter_raw_mode() {
    termios now{};
    if (tcgetattr(TTY_IN, &now) != 0) return;
    termios raw = raw_of(now);
    if (!same_modes(now, raw)) tcsetattr(TTY_IN, TCSANOW, &raw);
  }

  // Makes the terminal show the machine's screen: the text screen, or in a
  // graphics mode the visual page.
  void draw() {
    TerminalSession& s = *h_.s;
    winsize ws{};
    int cols = 80, rows = 25;
    if (ioctl(TTY_OUT, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
    if (cols < SCREEN_COLS || rows < SCREEN_ROWS) {
      if (!s.notice || s.cols != cols || s.rows != rows) show_too_small(cols, rows);
      return;
    }
    std::string out;
    // A new session, a resize (terminals reflow or cut their contents), the
    // notice, a process that died in the middle of a frame, or a change
    // between text and graphics (the other shadow is stale): start over.
    uint32_t graphics = video_mode_is_graphics(st_->video_mode) ? 1 : 0;
    if (h_.fresh || s.notice || s.cols != cols || s.rows != rows || s.drawing || s.graphics != graphics) {
      out = "\x1b[0m\x1b[r\x1b[?7l\x1b[H\x1b[2J";
      shadow_reset(s.shadow);
      gfx_shadow_reset(s.gfx);
      h_.fresh = false;
      s.notice = 0;
      s.graphics = graphics;
      s.cols = cols;
      s.rows = rows;
    }
    s.drawing = 1;
    if (graphics && sixel_on(cols, rows, ws)) {
      render_sixel_frame(st_->gfx_pages[st_->gfx_visual_page % GFX_PAGES], sixel_size_, s.gfx, out);
      int cell_h = ws.ws_ypixel && ws.ws_row ? ws.ws_ypixel / ws.ws_row : 16;
      s.end_row = std::min(rows, (sixel_size_.h + cell_h - 1) / std::max(cell_h, 1));
    } else if (graphics) {
      render_gfx_frame(st_->gfx_pages[st_->gfx_visual_page % GFX_PAGES], cols, rows, s.gfx, out, depth_);
      s.end_row = s.gfx.rows;
    } else {
      render_frame(st_->video, st_->cursor_col, st_->cursor_row, st_->cursor_visible != 0, s.shadow, out, opt_);
      s.end_row = text_end_row(st_->video, st_->cursor_row);
    }
    if (!out.empty()) {
      write_all(out);
      last_change_ns_ = host_now_ns();
    }
    s.drawing = 0;
  }

  // Graphics as sixel (display.sixel, or the terminal's answer); the
  // image's size from the terminal's pixels (8x16 cells when it gives none).
  bool sixel_on(int cols, int rows, const winsize& ws) {
    if (sixel_ < 0) {
      std::string other;
      sixel_ = sixel_decide(sixel_choice_of(setting("display.sixel")), TTY_IN, TTY_OUT, other) ? 1 : 0;
      std::vector<uint16_t> keys;
      if (!other.empty()) decoder_.feed(other.data(), other.size(), keys);
      decoded(keys);
    }
    // Whole cells only: some terminals count their border in the pixels.
    int cell_w = ws.ws_xpixel > 0 ? ws.ws_xpixel / cols : 8, cell_h = ws.ws_ypixel > 0 ? ws.ws_ypixel / rows : 16;
    sixel_size_ = sixel_fit(cell_w * cols, cell_h * rows, cell_h);
    return sixel_ == 1;
  }

  void show_too_small(int cols, int rows) {
    TerminalSession& s = *h_.s;
    s.drawing = 1;
    const std::string lines[] = {
        "The PC screen needs a terminal of 80x25 characters;",
        "this one has " + std::to_string(cols) + "x" + std::to_string(rows) + ".",
        "Make it larger: the screen comes back at once.",
    };
    std::string out = "\x1b[0m\x1b[r\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";
    for (const std::string& line : lines) out += line.substr(0, size_t(cols)) + "\r\n";
    write_all(out);
    shadow_reset(s.shadow);
    s.notice = 1;
    s.end_row = 0;  // the notice goes with the program
    s.cols = cols;
    s.rows = rows;
    s.drawing = 0;
  }

  // Puts decoded keys into the ring while it has room.
  bool deliver() {
    bool any = false;
    while (!queue_.empty() && kbd_ring_push(st_, queue_.front())) {
      queue_.pop_front();
      any = true;
    }
    return any;
  }

  // Queues decoded keys up to the leave key, which is not the program's;
  // true when it came.
  bool decoded(std::vector<uint16_t>& keys) {
    bool leave_key = false;
    for (uint16_t k : keys) {
      if (leave_word_ && k == leave_word_) {
        leave_key = true;
        break;
      }
      queue_.push_back(k);
    }
    keys.clear();
    return leave_key;
  }

  // Reads what the terminal sends for up to `timeout_ms` (0: only what is
  // there) and stops at the first keys delivered. An unfinished sequence is
  // decided only when the terminal has sent nothing more for the Esc
  // timeout, so bytes left unread (the ring was full, a read stopped at its
  // room) always complete their sequence. `ending`: this program ends, so an
  // unfinished sequence is completed or decided now. False when the input
  // is closed.
  bool take_keys(int timeout_ms, bool ending) {
    if (h_.s->leaving) {
      // The run is ending: no more keys. A wait still takes its time.
      if (!ending && timeout_ms > 0) poll(nullptr, 0, timeout_ms);
      return false;
    }
    if (terminal_resize_take()) draw();
    deliver();
    int64_t deadline = host_now_ns() + int64_t(timeout_ms) * 1000000;
    std::vector<uint16_t> keys;
    for (;;) {
      int64_t now = host_now_ns();
      // The ring is full: the keys wait in the terminal until it has room.
      if (!queue_.empty() || (ring_free(st_) == 0 && !decoder_.pending())) {
        if (!ending && deadline > now) poll(nullptr, 0, int((deadline - now + 999999) / 1000000));
        return true;
      }
      int64_t wait_ns = deadline - now;
      int64_t esc_due = last_byte_ns_ + int64_t(KEY_ESC_TIMEOUT_MS) * 1000000;
      if (decoder_.pending() && (ending || esc_due - now < wait_ns)) wait_ns = esc_due - now;
      if (wait_ns < 0) wait_ns = 0;
      pollfd pfd{TTY_IN, POLLIN, 0};
      int r = poll(&pfd, 1, int((wait_ns + 999999) / 1000000));
      if (r < 0) {
        if (errno != EINTR) return false;
        if (terminal_resize_take()) draw();
        continue;
      }
      if (r > 0) {
        if (!(pfd.revents & POLLIN)) return false;  // hung up
        char buf[256];
        // No more bytes than the ring has room for keys (one byte to go on
        // with an unfinished sequence).
        size_t limit = size_t(ring_free(st_));
        if (limit == 0) limit = 1;
        if (limit > sizeof buf) limit = sizeof buf;
        ssize_t n = read(TTY_IN, buf, limit);
        if (n == 0) return false;
        if (n < 0) {
          if (errno != EINTR && errno != EAGAIN) return false;
          continue;
        }
        last_byte_ns_ = host_now_ns();
        decoder_.feed(buf, size_t(n), keys);
        if (decoded(keys)) {
          leave();
          return false;
        }
        if (deliver() && !ending) return true;
        continue;
      }
      // The terminal sent nothing more.
      now = host_now_ns();
      if (decoder_.pending() && now >= esc_due) {
        decoder_.timeout(keys);
        if (decoded(keys)) {
          leave();
          return false;
        }
        if (deliver() && !ending) return true;
        continue;
      }
      if (now >= deadline && !(ending && decoder_.pending())) return true;
    }
  }

  MachineState* st_;
  SessionHandle h_;
  termios found_;
  bool exits_on_leave_;
  RenderOptions opt_;
  ColourDepth depth_ = COLOUR_24BIT;
  uint16_t leave_word_ = 0;
  int64_t last_change_ns_ = 0;  // when a draw last sent something
  KeyDecoder decoder_;
  std::deque<uint16_t> queue_;
  int64_t last_draw_ns_ = 0;
  int64_t last_byte_ns_ = 0;
  bool behind_ = false;  // console output since the last draw is not shown yet
  unsigned outputs_behind_ = 0;  // output events while behind_
  bool ended_ = false;   // the last frame was drawn at the program's end
  int sixel_ = -1;       // graphics as sixel: -1 not decided yet
  SixelSize sixel_size_{};
};

}  // namespace

std::unique_ptr<Frontend> terminal_frontend_open(MachineState* st, bool exits_on_leave) {
  if (!st || st->headless || !isatty(TTY_IN) || !isatty(TTY_OUT)) return nullptr;
  termios found{};
  if (tcgetattr(TTY_IN, &found) != 0) return nullptr;
  SessionHandle h = terminal_session_open(found);
  if (!h.s) return nullptr;
  return std::make_unique<TerminalFrontend>(st, h, found, exits_on_leave);
}

bool terminal_frontend_left(const Frontend* f) {
  auto* t = dynamic_cast<const TerminalFrontend*>(f);
  return t && t->left();
}

}  // namespace pc

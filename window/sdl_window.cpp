// The window: a thread of the launcher that owns the SDL video subsystem,
// draws the machine's screen when a program says it changed (and at the
// blink times), and puts typed keys into the keyboard ring.
#include "frontend/sdl/sdl_library.h"
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/screen_picture.h"
#include "frontend/window_client.h"
#include "platform/devices/kbd_ring.h"
#include "window/window.h"
#include "window/window_keys.h"

namespace dospc {
namespace {

constexpr uint32_t kFrameMs = 16;           // the display's rate: at most one picture a frame
constexpr uint32_t kLookAgainMs = 250;      // after a ring, output may go on without one
constexpr uint32_t kCharBlinkMs = 267;      // VGA: characters blink at about 1.9 Hz
constexpr uint32_t kCursorBlinkMs = 133;    // and the cursor twice as fast

// What was last drawn, to see whether the screen changed.
struct Shadow {
  uint8_t video[pc::SCREEN_ROWS * pc::SCREEN_COLS * 2];
  uint8_t cursor[5];
  uint8_t mode;
  uint32_t visual;
  uint8_t page[pc::GFX_WIDTH * pc::GFX_HEIGHT];
  pc::BlinkPhase phase;
  bool valid = false;
};

class Window {
 public:
  Window(pc::MachineState* st, const WindowOptions& opt) : st_(st), opt_(opt) {}
  // A process that exits while the window runs (a library calling exit())
  // must not die of its running threads on the way out.
  ~Window() {
    if (reader_.joinable()) reader_.detach();
    if (thread_.joinable()) thread_.detach();
  }

  bool start(std::string& err) {
    font_ = std::make_unique<pc::PcFont>();
    if (!pc::pc_font_load(pc::pc_font_path(), *font_, err)) return false;
    int screen[2], keys[2];
    if (pipe2(screen, O_CLOEXEC) != 0 || pipe2(keys, O_CLOEXEC) != 0) {
      err = std::string("cannot make the window's pipes: ") + std::strerror(errno);
      return false;
    }
    screen_r_ = screen[0];
    screen_w_ = screen[1];
    key_r_ = keys[0];
    key_w_ = keys[1];
    // The programs' ends are inherited; neither side ever blocks on a full pipe.
    fcntl(screen_w_, F_SETFD, 0);
    fcntl(key_r_, F_SETFD, 0);
    fcntl(screen_w_, F_SETFL, O_NONBLOCK);
    fcntl(key_r_, F_SETFL, O_NONBLOCK);
    fcntl(key_w_, F_SETFL, O_NONBLOCK);
    std::string env = std::to_string(screen_w_) + ":" + std::to_string(key_r_);
    setenv(pc::WINDOW_ENV, env.c_str(), 1);
    program_ = opt_.program;

    std::promise<std::string> opened;
    auto result = opened.get_future();
    thread_ = std::thread([this, &opened] { run(opened); });
    err = result.get();
    if (!err.empty()) {
      thread_.join();
      unsetenv(pc::WINDOW_ENV);
      return false;
    }
    return true;
  }

  void stop() {
    char q = 'Q';
    (void)!write(screen_w_, &q, 1);
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    unsetenv(pc::WINDOW_ENV);
  }

 private:
  void run(std::promise<std::string>& opened) {
    // The picture is drawn in software into the window's own surface and
    // shown as it is (no OpenGL behind it: exact pixels, no GL threads).
    pc::sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#ifdef DOSPC_HAVE_XLIB
    // Before SDL's X11 driver starts: it keeps the handler it finds and
    // puts it back just before it closes its connections, so an error still
    // pending then (a wake-up sent to the window as it went away) reaches
    // ours rather than Xlib's, which would end the run with 1. SDL's own
    // handler in front of it (it puts the screen mode back) ends in ours too.
    window_pass_over_x_errors();
#endif
    // Video only: the sound output starts its own subsystem beside it.
    if (pc::sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      opened.set_value(std::string("cannot open the window: ") + pc::sdl().SDL_GetError());
      pc::sdl().SDL_TLSCleanup();
      return;
    }
    const char* driver = pc::sdl().SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
      opened.set_value(std::string("cannot open the window: no display (SDL chose ") + (driver ? driver : "none") +
                       ")");
      pc::sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (pc::sdl().SDL_WasInit(0) == 0) pc::sdl().SDL_Quit();
      pc::sdl().SDL_TLSCleanup();
      return;
    }
    int scale = opt_.scale;
    if (scale <= 0) {
      SDL_Rect usable{};
      scale = 2;
      if (pc::sdl().SDL_GetDisplayUsableBounds(0, &usable) == 0)
        while (scale > 1 && (usable.w < pc::SHOWN_W * scale || usable.h < pc::SHOWN_H * scale)) --scale;
    }
    win_ = pc::sdl().SDL_CreateWindow(title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pc::SHOWN_W * scale,
                            pc::SHOWN_H * scale, SDL_WINDOW_RESIZABLE);
    if (!win_) {
      opened.set_value(std::string("cannot open the window: ") + pc::sdl().SDL_GetError());
      pc::sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (pc::sdl().SDL_WasInit(0) == 0) pc::sdl().SDL_Quit();
      pc::sdl().SDL_TLSCleanup();
      return;
    }
    pc::sdl().SDL_SetWindowMinimumSize(win_, pc::SHOWN_W / 2, pc::SHOWN_H / 2);
    wake_event_ = pc::sdl().SDL_RegisterEvents(1);
    reader_ = std::thread([this] { read_rings(); });
    pc::sdl().SDL_StartTextInput();
    // The window is up: the launcher goes on (its sound output is its own).
    opened.set_value("");
    loop();
    reader_.join();
    pc::sdl().SDL_DestroyWindow(win_);
    pc::sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last subsystem of the process ends SDL (its D-Bus connection too).
    if (pc::sdl().SDL_WasInit(0) == 0) pc::sdl().SDL_Quit();
    pc::sdl().SDL_TLSCleanup();  // this thread is not one of SDL's own
  }

  std::string title() {
    std::string machine = opt_.machine_dir;
    size_t slash = machine.find_last_of('/');
    if (slash != std::string::npos) machine = machine.substr(slash + 1);
    std::lock_guard<std::mutex> lock(mu_);
    return program_ + " - dospc " + machine;
  }

  // The programs' rings: each one wakes the window's loop.
  void read_rings() {
    std::string partial;
    char buf[512];
    for (;;) {
      ssize_t n = read(screen_r_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        pc::sdl().SDL_TLSCleanup();
        return;
      }
      bool quit = false;
      for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (!partial.empty()) {
          if (c == '\n') {
            std::lock_guard<std::mutex> lock(mu_);
            program_ = partial.substr(1);
            title_changed_ = true;
            partial.clear();
          } else {
            partial += c;
          }
        } else if (c == 'P') {
          partial = "P";
        } else if (c == 'Q') {
          quit = true;
        }
      }
      SDL_Event e{};
      e.type = wake_event_;
      e.user.code = quit ? 1 : 0;
      pc::sdl().SDL_PushEvent(&e);
      if (quit) {
        pc::sdl().SDL_TLSCleanup();
        return;
      }
    }
  }

  void loop() {
    uint32_t look_until = pc::sdl().SDL_GetTicks() + kLookAgainMs;
    bool quit = false;
    while (!quit) {
      uint32_t now = pc::sdl().SDL_GetTicks();
      // Sleep until the next thing to do: a frame while output may be going
      // on, the next blink, a retry of keys waiting for room in the ring;
      // otherwise until an event comes.
      int timeout = -1;
      if (int32_t(look_until - now) > 0) timeout = int(kFrameMs);
      if (!queue_.empty()) timeout = 10;
      if (opt_.blink && pc::picture_blinks(st_)) {
        uint32_t next = kCursorBlinkMs - now % kCursorBlinkMs;
        if (timeout < 0 || int(next) < timeout) timeout = int(next);
      }
      SDL_Event e;
      bool got = timeout < 0 ? pc::sdl().SDL_WaitEvent(&e) : pc::sdl().SDL_WaitEventTimeout(&e, timeout);
      while (got) {
        if (e.type == wake_event_) {
          if (e.user.code == 1) quit = true;
          look_until = pc::sdl().SDL_GetTicks() + kLookAgainMs;
        } else if (!handle(e)) {
          switch_off();
        }
        got = pc::sdl().SDL_PollEvent(&e);
      }
      deliver();
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (title_changed_) {
          title_changed_ = false;
          pc::sdl().SDL_SetWindowTitle(win_, (program_ + " - dospc " + machine_name()).c_str());
        }
      }
      draw_if_changed();
    }
  }

  std::string machine_name() const {
    size_t slash = opt_.machine_dir.find_last_of('/');
    return slash == std::string::npos ? opt_.machine_dir : opt_.machine_dir.substr(slash + 1);
  }

  // False when the run is to end: the window closed or the host key to leave.
  bool handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: return false;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
          shadow_.valid = false;
        return true;
      case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        uint16_t mod = e.key.keysym.mod;
        bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
        if (alt && !ctrl && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
          if (!e.key.repeat) toggle_fullscreen();
          return true;
        }
        if (ctrl && !alt && sym == SDLK_F5) {
          if (!e.key.repeat) screenshot();
          return true;
        }
        if (ctrl && !alt && sym == SDLK_F9) return false;
        uint16_t word = pc_key_of_sdl(sym, mod);
        if (word) queue_.push_back(word);
        // The text SDL makes of the same press (Alt+X types "x") is not a key.
        skip_text_ = word != 0;
        return true;
      }
      case SDL_TEXTINPUT: {
        if (skip_text_) {
          skip_text_ = false;
          return true;
        }
        std::vector<uint16_t> words;
        pc_keys_of_text(e.text.text, words);
        queue_.insert(queue_.end(), words.begin(), words.end());
        return true;
      }
      default: return true;
    }
  }

  // Typed keys go into the ring as it has room; the waiting program hears of them.
  void deliver() {
    bool any = false;
    while (!queue_.empty() && pc::kbd_ring_push(st_, queue_.front())) {
      queue_.pop_front();
      any = true;
    }
    if (any) {
      char k = 'K';
      (void)!write(key_w_, &k, 1);
    }
  }

  void toggle_fullscreen() {
    bool full = pc::sdl().SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    pc::sdl().SDL_SetWindowFullscreen(win_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    shadow_.valid = false;
  }

  pc::BlinkPhase phase() const {
    if (!opt_.blink) return {};
    uint32_t now = pc::sdl().SDL_GetTicks();
    return {(now / kCharBlinkMs) % 2 == 0, (now / kCursorBlinkMs) % 2 == 0};
  }

  bool changed(const pc::BlinkPhase& ph) {
    const pc::MachineState* st = st_;
    uint8_t cursor[5] = {st->cursor_col, st->cursor_row, st->cursor_start, st->cursor_end, st->cursor_visible};
    uint32_t visual = st->gfx_visual_page % pc::GFX_PAGES;
    bool same = shadow_.valid && shadow_.mode == st->video_mode && shadow_.phase.chars_on == ph.chars_on &&
                shadow_.phase.cursor_on == ph.cursor_on && std::memcmp(shadow_.cursor, cursor, 5) == 0 &&
                std::memcmp(shadow_.video, st->video, sizeof shadow_.video) == 0 && shadow_.visual == visual &&
                std::memcmp(shadow_.page, st->gfx_pages[visual], sizeof shadow_.page) == 0;
    if (same) return false;
    std::memcpy(shadow_.video, st->video, sizeof shadow_.video);
    std::memcpy(shadow_.cursor, cursor, 5);
    std::memcpy(shadow_.page, st->gfx_pages[visual], sizeof shadow_.page);
    shadow_.mode = st->video_mode;
    shadow_.visual = visual;
    shadow_.phase = ph;
    shadow_.valid = true;
    return true;
  }

  // One whole frame into the window's surface, then shown at once.
  void draw_if_changed() {
    pc::BlinkPhase ph = phase();
    if (!changed(ph)) return;
    pc::picture_of_machine(st_, *font_, ph, picture_);
    SDL_Surface* surface = pc::sdl().SDL_GetWindowSurface(win_);
    if (!surface) return;
    pc::Rect r = pc::picture_fit(surface->w, surface->h);
    pc::sdl().SDL_FillRect(surface, nullptr, pc::sdl().SDL_MapRGB(surface->format, 0, 0, 0));
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
      pc::sdl().SDL_LockSurface(surface);
      auto* px = static_cast<uint32_t*>(surface->pixels) + size_t(r.y) * size_t(surface->pitch / 4) + size_t(r.x);
      pc::picture_scale(picture_, px, r.w, r.h, surface->pitch / 4);
      pc::sdl().SDL_UnlockSurface(surface);
    } else {
      scaled_.resize(size_t(r.w) * size_t(r.h));
      pc::picture_scale(picture_, scaled_.data(), r.w, r.h, r.w);
      SDL_Surface* src = pc::sdl().SDL_CreateRGBSurfaceWithFormatFrom(scaled_.data(), r.w, r.h, 32, r.w * 4,
                                                            SDL_PIXELFORMAT_RGB888);
      SDL_Rect dst{r.x, r.y, r.w, r.h};
      if (src) pc::sdl().SDL_UpperBlit(src, nullptr, surface, &dst);
      pc::sdl().SDL_FreeSurface(src);
    }
    pc::sdl().SDL_UpdateWindowSurface(win_);
  }

  // Ctrl+F5: exactly what the window shows, as DIR/screenshot-N.png.
  void screenshot() {
    SDL_Surface* surface = pc::sdl().SDL_GetWindowSurface(win_);
    pc::Rect r = surface ? pc::picture_fit(surface->w, surface->h) : pc::Rect{0, 0, pc::SHOWN_W, pc::SHOWN_H};
    std::string path;
    for (int n = 1;; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "/screenshot-%04d.png", n);
      path = opt_.machine_dir + name;
      if (access(path.c_str(), F_OK) != 0) break;
    }
    std::string err;
    if (!pc::picture_write_png(picture_, path, err, r.w, r.h)) std::fprintf(stderr, "dospc: %s\n", err.c_str());
  }

  // Closing the window switches the machine off: every program of the run
  // ends at once and the launcher with it, without asking them anything.
  [[noreturn]] void switch_off() {
    signal(SIGTERM, SIG_IGN);
    // The launcher's report of a program ended by a signal would only say so.
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, 2);
    if (getpgrp() == getpid()) kill(0, SIGTERM);
    // At once, before the launcher's own thread sees its program end and
    // goes on; the display server closes the window with the connection.
    std::_Exit(0);
  }

  pc::MachineState* st_;
  WindowOptions opt_;
  std::unique_ptr<pc::PcFont> font_;
  int screen_r_ = -1, screen_w_ = -1, key_r_ = -1, key_w_ = -1;
  std::thread thread_, reader_;
  std::atomic<bool> stopping_{false};
  SDL_Window* win_ = nullptr;
  uint32_t wake_event_ = 0;
  std::mutex mu_;
  std::string program_;
  bool title_changed_ = false;
  std::deque<uint16_t> queue_;
  bool skip_text_ = false;
  Shadow shadow_;
  pc::Picture picture_;
  std::vector<uint32_t> scaled_;
};

// The launcher's one window.
std::unique_ptr<Window> g_window;

}  // namespace

bool window_built() { return true; }

bool window_display_reachable() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

bool window_start(pc::MachineState* st, const WindowOptions& opt, std::string& err) {
  // SDL would fall back to a driver that shows nothing, and the run would
  // wait for keys that never come.
  if (!window_display_reachable()) {
    err = "cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  if (!pc::sdl_load(err)) {
    err = "cannot open the window: " + err;
    return false;
  }
  // The run's processes are one group, so that switching off ends them all.
  setpgid(0, 0);
  auto w = std::make_unique<Window>(st, opt);
  if (!w->start(err)) return false;
  g_window = std::move(w);
  return true;
}

void window_stop() {
  if (!g_window) return;
  g_window->stop();
  g_window.reset();
}

}  // namespace dospc

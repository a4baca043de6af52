// The window on a display server of its own (Xvfb): the CPU an idle window
// costs (goal under 2 % of a core), with the cursor blinking and with
// nothing that changes, and the time from a key sent to the window to the
// pixels the program draws for it (goal under 20 ms), against the cost of
// one look at the window's pixels (an X round trip) as reference.
//
//   bench_window_live [presses]     (default 20)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Taken from the steady clock, so a difference between two calls is unaffected by changes to the
// system time; a single value means nothing by itself.
double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The child sets DISPLAY after the fork, so the benchmark's own environment stays as it was; an
// empty display leaves the inherited value. If the exec fails the child ends with 127.
pid_t spawn(const std::vector<std::string>& words, const std::string& display) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
  }
  return pid;
}

// Xvfb picks a free display number itself and writes it with a newline to the pipe's descriptor,
// so reading it also waits for the server. "7\n" gives ":7"; a pipe that closes without a number
// gives an empty string.
std::string start_xvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           (char*)nullptr);
    _exit(127);
  }
  // The parent must drop its copy of the write end: otherwise the read below would never see end
  // of file when Xvfb fails to start.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

// CPU seconds of a process and its children that are still running.
double cpu_s(pid_t pid) {
  long ticks = sysconf(_SC_CLK_TCK);
  double total = 0;
  std::vector<pid_t> unvisited = {pid};  // the process tree, walked depth first
  while (!unvisited.empty()) {
    pid_t p = unvisited.back();
    unvisited.pop_back();
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts after the last one. f[0] is then the third field of the stat line, the
    // state, and f[11] and f[12] are user and system time in ticks. A process that has already
    // gone yields an empty text and is skipped.
    size_t close_paren = s.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream in(s.substr(close_paren + 2));
    std::string field;
    std::vector<std::string> f;
    while (in >> field) f.push_back(field);
    if (f.size() > 13) total += double(std::stol(f[11]) + std::stol(f[12])) / double(ticks);
    std::ifstream kids("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/children");
    for (pid_t k; kids >> k;) unvisited.push_back(k);
  }
  return total;
}

// Looks just at direct children of the root window, which is enough here as no window manager is
// started that could reparent them. Returns 0 when no name contains "dospc", so the caller can
// poll.
Window find_window(Display* dpy) {
  Window root_ret, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, kids[i], &name) && name) {
      if (std::strstr(name, "dospc")) found = kids[i];
      XFree(name);
    }
  }
  if (kids) XFree(kids);
  return found;
}

unsigned long pixel_at(Display* dpy, Window w, int x, int y) {
  XImage* img = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return ~0ul;
  unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  return p;
}

// The keycode comes from the server's current mapping of the keysym. The flush matters because
// callers may sleep right afterwards, with the events still in Xlib's buffer.
void send_key(Display* dpy, Window w, KeySym sym) {
  XKeyEvent e{};
  e.display = dpy;
  e.window = w;
  e.root = DefaultRootWindow(dpy);
  e.subwindow = None;
  e.time = CurrentTime;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(dpy, sym);
  e.type = KeyPress;
  XSendEvent(dpy, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.type = KeyRelease;
  XSendEvent(dpy, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  XFlush(dpy);
}

}  // namespace

int main(int argc, char** argv) {
  int presses = argc > 1 ? std::atoi(argv[1]) : 20;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  pid_t xvfb = -1;
  std::string display = start_xvfb(xvfb);
  if (display.empty()) {
    std::fprintf(stderr, "bench_window_live: cannot start Xvfb\n");
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/benchpc-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  // Idle with the cursor blinking, idle with nothing that changes, then a
  // screen of another colour for every key.
  std::vector<std::string> words = {(bin / "dospc").string(), "--window", "--machine", dir,
                                    "--set", "display.scale=2", (bin / "probe").string(),
                                    "keys", "1", "cursor", "hidden", "keys", "1"};
  // Each round draws and then waits for a key, so one key releases exactly one redraw. Even rounds
  // use 0x4F and odd ones 0x1F, so that neighbouring screens differ. With 20 presses the program
  // waits for 22 keys: one ends the blinking phase, 20 are timed and one lets it finish.
  for (int i = 0; i < presses; ++i) {
    for (const char* w : {"color", i % 2 ? "0x1F" : "0x4F", "clear", "keys", "1"}) words.push_back(w);
  }
  pid_t run = spawn(words, display);
  Display* dpy = nullptr;
  for (int i = 0; i < 100 && !dpy; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    dpy = XOpenDisplay(display.c_str());
  Window win = 0;
  // Without a connection this loop is skipped and win stays 0, so the check below covers both
  // failures.
  for (int i = 0; i < 100 && dpy && !win; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    win = find_window(dpy);
  if (!win) {
    std::fprintf(stderr, "bench_window_live: no window came up\n");
    kill(run, SIGKILL);
    kill(xvfb, SIGTERM);
    return 1;
  }
  // Lets start-up work die down before the first idle measurement.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  auto idle = [&](const char* what) {
    double c0 = cpu_s(run), t0 = now_ms();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // CPU seconds over elapsed seconds: 0.03 s used in 3 s is 1 %. At 100 ticks a second, one tick
    // already counts for 0.33 %.
    double share = (cpu_s(run) - c0) / ((now_ms() - t0) / 1000) * 100;
    std::printf("idle CPU, %-26s %.2f %% of a core (goal under 2 %%)\n", what, share);
  };
  idle("cursor blinking:");
  send_key(dpy, win, XK_a);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  idle("nothing changing:");

  // The fastest of 50 looks, as the one least disturbed by other load.
  double look = 1e9;
  for (int i = 0; i < 50; ++i) {
    double t0 = now_ms();
    pixel_at(dpy, win, 640, 480);
    look = std::min(look, now_ms() - t0);
  }
  std::vector<double> lat;
  for (int i = 0; i < presses; ++i) {
    unsigned long before = pixel_at(dpy, win, 640, 480);
    double t0 = now_ms();
    send_key(dpy, win, XK_a);
    // Polls without sleeping, so the resolution is about one look. After a second it gives up, and
    // that time enters the results as the latency.
    while (pixel_at(dpy, win, 640, 480) == before && now_ms() - t0 < 1000) {
    }
    lat.push_back(now_ms() - t0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::sort(lat.begin(), lat.end());
  double median = lat[lat.size() / 2], worst = lat.back();
  std::printf("reference (one look at a pixel):  %.3f ms\n", look);
  std::printf("key to pixel, median of %d:       %.2f ms  (%.0f x reference; goal under 20 ms)\n", presses, median,
              median / look);
  std::printf("key to pixel, slowest:            %.2f ms\n", worst);
  send_key(dpy, win, XK_a);  // the program's last key wait
  XCloseDisplay(dpy);
  int status = 0;
  // The program must end before its display server is stopped and its machine directory removed.
  waitpid(run, &status, 0);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  fs::remove_all(dir);
  return 0;
}

// Bytes the terminal frontend writes, against a naive frontend that redraws
// every cell with its full colours (a cursor position at each row, then
// ESC [ 0 ; fg ; bg (; 5) m and the glyph for every cell) at every frame:
//   1. a full 80x25 redraw with colours changing at every cell (goal <= 12 KB),
//      and the colour table (every glyph, colours varying) for comparison;
//   2. a one-cell change (goal < 32 bytes);
//   3. the password changer's whole recording flow, run by dospc in a
//      pseudo-terminal (virtual clock), keys typed at its key waits.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ansi_renderer.h"
#include "platform/video/cp437.h"

namespace fs = std::filesystem;

namespace {

using Video = std::vector<uint8_t>;  // SCREEN_CELLS cells of character, attribute

std::string naive_redraw(const Video& v) {
  std::string out;
  for (int r = 0; r < pc::SCREEN_ROWS; ++r) {
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    for (int c = 0; c < pc::SCREEN_COLS; ++c) {
      int i = (r * pc::SCREEN_COLS + c) * 2;
      out += pc::sgr_change(-1, v[i + 1]);
      out += pc::cp437_to_utf8(v[i]);
    }
  }
  return out;
}

size_t render(const Video& v, pc::TermShadow& shadow, int col = 0, int row = 0) {
  std::string out;
  pc::render_frame(v.data(), col, row, true, shadow, out);
  return out.size();
}

void report(const char* what, size_t bytes, size_t naive, const char* goal, bool met) {
  std::printf("%-44s %7zu bytes  naive %7zu  ratio %.3f  %s%s\n", what, bytes, naive, double(bytes) / double(naive),
              goal, *goal ? (met ? ": met" : ": NOT met") : "");
}

// ---- The changer in a pseudo-terminal --------------------------------------

std::string bin_dir() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("build/bin") : self.parent_path().string();
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A JSON string starting at text[i] (the opening quote), decoded; i moves past it.
std::string json_string(const std::string& text, size_t& i) {
  std::string out;
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    char e = text[++i];
    if (e == 'u') {
      unsigned u = unsigned(std::stoul(text.substr(i + 1, 4), nullptr, 16));
      i += 4;
      if (u < 0x80) out += char(u);
      else if (u < 0x800) out += char(0xC0 | (u >> 6)), out += char(0x80 | (u & 0x3F));
      else out += char(0xE0 | (u >> 12)), out += char(0x80 | ((u >> 6) & 0x3F)), out += char(0x80 | (u & 0x3F));
    } else {
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
    }
  }
  ++i;
  return out;
}

// The screen of a key_wait trace line as video memory.
bool screen_of(const std::string& line, Video& v) {
  size_t rows = line.find("\"rows\":["), attrs = line.find("\"attrs\":[");
  if (rows == std::string::npos || attrs == std::string::npos) return false;
  v.assign(pc::SCREEN_CELLS * 2, 0);
  size_t i = rows + 8, j = attrs + 9;
  for (int r = 0; r < pc::SCREEN_ROWS; ++r) {
    while (line[i] != '"') ++i;
    while (line[j] != '"') ++j;
    std::string text, bytes, hex = json_string(line, j);
    text = json_string(line, i);
    if (!pc::utf8_to_cp437(text, bytes) || bytes.size() != 80 || hex.size() != 160) return false;
    for (int c = 0; c < pc::SCREEN_COLS; ++c) {
      v[(r * 80 + c) * 2] = uint8_t(bytes[c]);
      v[(r * 80 + c) * 2 + 1] = uint8_t(std::stoi(hex.substr(size_t(c) * 2, 2), nullptr, 16));
    }
  }
  return true;
}

struct FlowResult {
  bool ok = false;
  size_t bytes = 0, naive = 0;
  int key_waits = 0, waits = 0;
};

FlowResult changer_flow() {
  FlowResult res;
  char tmpl[] = "/tmp/bench_terminal.XXXXXX";
  if (!mkdtemp(tmpl)) return res;
  fs::path dir = tmpl;
  std::string record = "secret";
  for (char& c : record) c = char(159 - (unsigned char)c);
  std::string body(9993, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(i % 251);
  fs::create_directories(dir / "drives/c/TRELMO4");
  std::ofstream(dir / "drives/c/TRELMO4/GREMP4.EXE", std::ios::binary) << body << record;
  fs::path trace = dir / "trace.jsonl";
  std::string bin = bin_dir();
  std::vector<std::string> args = {bin + "/dospc",       "--machine", dir.string(), "--set", "clock.mode=virtual",
                                   "--trace",           trace.string(), bin + "/kivret4"};

  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return res;
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Each group is typed when the program has read every key before it and
  // waits for the next.
  const std::string groups[] = {"secret", "Nu-pw7", "Nu-pw7", "\r"};
  size_t next_group = 0, typed = 0;
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    int r = poll(&pfd, 1, 20);
    if (r > 0) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the program ended: the terminal is closed
      res.bytes += size_t(n);
    }
    if (next_group < std::size(groups)) {
      std::string t = slurp(trace);
      size_t keys = 0, at = 0;
      bool waiting = false;
      for (size_t p; (p = t.find("\"ev\":\"", at)) != std::string::npos; at = p + 6) {
        if (t.compare(p + 6, 4, "key\"") == 0) ++keys, waiting = false;
        if (t.compare(p + 6, 9, "key_wait\"") == 0) waiting = true;
      }
      if (waiting && keys == typed) {
        const std::string& g = groups[next_group++];
        if (write(master, g.data(), g.size()) != ssize_t(g.size())) break;
        typed += g.size();
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);

  // The naive frontend redraws at every key wait (its screen is in the
  // trace) and at every wait (the screen of the key wait before it).
  std::istringstream lines(slurp(trace));
  Video screen(pc::SCREEN_CELLS * 2, 0);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"ev\":\"key_wait\"") != std::string::npos && screen_of(line, screen)) {
      res.naive += naive_redraw(screen).size();
      ++res.key_waits;
    } else if (line.find("\"ev\":\"wait\"") != std::string::npos) {
      res.naive += naive_redraw(screen).size();
      ++res.waits;
    }
  }
  std::string stored = slurp(dir / "drives/c/TRELMO4/GREMP4.EXE").substr(9993);
  std::string expect = "Nu-pw7";
  for (char& c : expect) c = char(159 - (unsigned char)c);
  res.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && stored == expect && next_group == std::size(groups);
  fs::remove_all(dir);
  return res;
}

}  // namespace

int main() {
  // 1. Full redraws from an unknown terminal.
  Video fg_every_cell(pc::SCREEN_CELLS * 2);
  for (int i = 0; i < pc::SCREEN_CELLS; ++i) {
    fg_every_cell[i * 2] = uint8_t('A' + i % 26);
    fg_every_cell[i * 2 + 1] = uint8_t(((i / 80) % 8) << 4 | (i % 16));  // fg every cell, bg every row
  }
  Video table(pc::SCREEN_CELLS * 2);
  for (int i = 0; i < pc::SCREEN_CELLS; ++i) {
    table[i * 2] = uint8_t(i % 256);
    table[i * 2 + 1] = uint8_t((i / 16) % 8 << 4 | (i % 16));
  }
  pc::TermShadow shadow;
  pc::shadow_reset(shadow);
  size_t full = render(fg_every_cell, shadow);
  size_t naive_full = naive_redraw(fg_every_cell).size();
  report("full redraw, foreground changing every cell", full, naive_full, "goal <= 12288", full <= 12288);
  pc::shadow_reset(shadow);
  size_t full_table = render(table, shadow);
  report("full redraw, colour table of all 256 glyphs", full_table, naive_redraw(table).size(), "", true);

  // 2. One cell changes; the cursor stays where it was.
  Video changed = fg_every_cell;
  changed[(12 * 80 + 40) * 2] = 'z';
  changed[(12 * 80 + 40) * 2 + 1] = 0x4F;
  pc::shadow_reset(shadow);
  render(fg_every_cell, shadow, 5, 20);
  size_t one = render(changed, shadow, 5, 20);
  report("one-cell change", one, naive_redraw(changed).size(), "goal < 32", one < 32);

  // 3. The changer's recording flow in a pseudo-terminal.
  FlowResult flow = changer_flow();
  if (!flow.ok) {
    std::fprintf(stderr, "the changer's recording flow did not complete\n");
    return 1;
  }
  std::printf("changer flow: %d key waits, %d waits\n", flow.key_waits, flow.waits);
  report("changer's recording flow, whole run", flow.bytes, flow.naive, "", true);
  return 0;
}

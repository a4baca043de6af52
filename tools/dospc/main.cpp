// dospc: creates a machine, prepares a run on it and runs a program there.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/devices/kbd_ring.h"
#include "platform/machine/machine.h"
#include "tools/dospc/attrib.h"
#include "tools/dospc/boot.h"
#include "tools/dospc/key_script.h"
#include "tools/dospc/options.h"
#include "tools/dospc/run_program.h"
#include "tools/dospc/screen_png.h"
#include "window/window.h"
#include "platform/recorder/graphics_dump.h"
#include "platform/recorder/key_wait_pages.h"
#include "platform/recorder/screen_dump.h"

namespace fs = std::filesystem;

namespace {

// display.frontend (or --window): whether this run shows the machine in
// the window. auto: the terminal when standard input and output are one,
// else the window when dospc has one and a display is reachable.
bool wants_window(const dospc::Options& opt, const pc::SettingMap& settings) {
  if (opt.headless) return false;
  if (opt.window) return true;
  const std::string& how = settings.at("display.frontend");
  if (how == "window") return true;
  if (how == "terminal") return false;
  if (isatty(0) && isatty(1)) return false;
  return dospc::window_built() && dospc::window_display_reachable();
}

[[noreturn]] void launch_error(const std::string& message) {
  std::fprintf(stderr, "dospc: %s\n", message.c_str());
  std::exit(pc::EXIT_LAUNCH_ERROR);
}

std::string absolute(const std::string& path) {
  return path.empty() ? path : fs::absolute(path).lexically_normal().string();
}

// The launcher's own look-ups on the machine (the program's path, attrib)
// are not the program's file operations: the fault injector leaves them be
// and they do not count toward faults.at.
void attach_for_launcher(const std::string& dir) {
  std::string err;
  if (!pc::machine_attach(dir, err)) launch_error(err);
  pc::proc().settings["faults.op"] = "none";
}

}  // namespace

int main(int argc, char** argv) {
  dospc::Options opt;
  std::string err;
  if (!dospc::parse_options(argc, argv, opt, err)) {
    std::fprintf(stderr, "dospc: %s\n%s", err.c_str(), dospc::kUsage);
    return pc::EXIT_LAUNCH_ERROR;
  }
  if (opt.command == "help") {
    std::fputs(dospc::kUsage, stdout);
    return 0;
  }
  if (opt.command == "settings") {
    std::fputs(pc::settings_default_ini().c_str(), stdout);
    return 0;
  }

  dospc::KeyScript script;
  if (opt.have_keys && !dospc::parse_key_script(opt.keys, script, err)) launch_error(err);

  std::string dir = opt.machine.empty() ? pc::machine_default_dir() : opt.machine;
  if (!pc::machine_create(dir, err)) launch_error(err);
  dir = absolute(dir);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  pc::SettingMap settings;
  if (!pc::machine_load_settings(dir, opt.sets, settings, err)) launch_error(err);
  pc::MachineState* st = pc::machine_map_state(dir, err);
  if (!st) launch_error(err);
  bool attrib = opt.command == "attrib";
  if (!pc::machine_begin_run(st, dir, settings, attrib || opt.headless, err)) launch_error(err);

  if (attrib) {
    attach_for_launcher(dir);
    int status = dospc::attrib_command(opt.args);
    pc::machine_detach();
    pc::machine_unmap_state(st);
    return status;
  }

  bool boot = opt.command == "boot";
  if (boot) dospc::cold_start(st);  // before the typed-ahead keys go into the ring
  if (opt.have_keys && !dospc::install_key_script(script, st, err)) launch_error(err);
  // Every process of the run appends to these files, so they start empty here.
  const std::pair<std::string, char*> outputs[] = {{absolute(opt.trace), st->trace_path},
                                                   {absolute(opt.stdout_file), st->stdout_path},
                                                   {absolute(opt.stderr_file), st->stderr_path}};
  for (const auto& [path, slot] : outputs) {
    if (path.size() >= size_t(pc::STATE_PATH_MAX)) launch_error("path is too long: " + path);
    std::snprintf(slot, pc::STATE_PATH_MAX, "%s", path.c_str());
    if (path.empty()) continue;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) launch_error("cannot write " + path + ": " + std::strerror(errno));
    ::close(fd);
  }
  if (!opt.screen.empty())
    std::snprintf(st->snapshot_prefix, pc::STATE_PATH_MAX, "%s", absolute(opt.screen).c_str());

  attach_for_launcher(dir);
  std::string host;
  if (!boot && !dospc::resolve_program(opt.program, host, err)) launch_error(err);
  std::memset(st->fault_counts, 0, sizeof st->fault_counts);

  if (wants_window(opt, settings)) {
    dospc::WindowOptions w;
    w.machine_dir = dir;
    w.program = boot ? "boot" : opt.program;
    w.blink = settings.at("display.blink") == "on";
    w.scale = settings.at("display.scale") == "auto" ? 0 : std::atoi(settings.at("display.scale").c_str());
    if (!dospc::window_start(st, w, err)) launch_error(err);
  }
  int status = boot ? dospc::boot_machine(dir) : dospc::run_program(host, opt.program, opt.args, dir);
  // A person at the machine sees it start again after a restart, as often
  // as the programs restart it; a headless run ends with the restart status.
  while (!opt.headless && status == pc::EXIT_RESTARTED) {
    dospc::cold_start(st);
    status = dospc::boot_machine(dir);
  }

  dospc::window_stop();
  if (!opt.screen.empty() && !dospc::write_screen_dump(st, absolute(opt.screen), err)) {
    std::fprintf(stderr, "dospc: %s\n", err.c_str());
    status = pc::EXIT_LAUNCH_ERROR;
  }
  // Graphics pages that hold a picture go beside the screen dump as PNG.
  std::string note;
  if (!opt.screen.empty() && !dospc::write_screen_png(st, absolute(opt.screen) + ".png", note))
    std::fprintf(stderr, "dospc: %s\n", note.c_str());
  if (!opt.screen.empty() && (!dospc::write_graphics_dump(st, absolute(opt.screen), note) || !note.empty()))
    std::fprintf(stderr, "dospc: %s\n", note.c_str());
  if (!dospc::write_key_wait_pages(st, note)) std::fprintf(stderr, "dospc: %s\n", note.c_str());
  pc::machine_detach();
  pc::machine_unmap_state(st);
  return status;
}

// dospc: creates a machine, prepares a run on it and runs a program there.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "frontend/cast_recorder.h"
#include "frontend/sound/sound_output.h"
#include "platform/devices/kbd_ring.h"
#include "platform/devices/speaker_sound.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"
#include "tools/dospc/attrib.h"
#include "tools/dospc/boot.h"
#include "tools/dospc/key_script.h"
#include "tools/dospc/new_machine.h"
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

// The settings in force on the machine (its machine.ini, then --set), or
// the defaults when the machine has no machine.ini yet. The machine is not
// made or changed.
int print_settings(const dospc::Options& opt) {
  std::string dir = opt.machine.empty() ? pc::machine_default_dir() : opt.machine;
  fs::path ini = fs::path(absolute(dir)) / "machine.ini";
  pc::SettingMap settings;
  std::string err;
  if (!pc::machine_load_settings(dir, opt.sets, settings, err)) launch_error(err);
  std::string source = fs::exists(ini) ? "; read from " + ini.string() + "\n"
                                        : "; " + ini.string() + " does not exist: the defaults\n";
  if (!opt.sets.empty()) source += "; with the --set options of this command\n";
  std::fputs((source + pc::settings_ini_text(settings)).c_str(), stdout);
  return 0;
}

// A run the machine ended (a stall, a restart that ends a headless run)
// has a status a program could have returned too; say which it was.
// A key script that runs out is how a scripted run ends; that stall is
// the script writer's plan and goes without a word.
void explain_machine_end(const pc::MachineState* st, int status, const dospc::Options& opt) {
  if (status == pc::EXIT_STALLED && st->run_end == pc::RUN_END_STALLED && !opt.have_keys) {
    bool terminal = !opt.headless && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    std::string why = "there were no keys (no --keys)";
    why += opt.headless ? ", and a headless run has no keyboard"
           : terminal   ? ", and the terminal's input had ended"
                        : ", and there is no terminal\n(standard input or output is not one) to type one";
    const char* hint = terminal ? ""
                       : opt.headless ? "\nGive the keys with --keys, or run it in a terminal without --headless."
                                      : "\nRun it in a terminal, or give the keys with --keys.";
    std::fprintf(stderr, "dospc: stalled (status 124): the program waited for a key;\n%s.%s\n", why.c_str(), hint);
  } else if (status == pc::EXIT_RESTARTED && st->run_end == pc::RUN_END_RESTARTED) {
    std::fputs("dospc: the program restarted the machine (status 125); a headless run\n"
               "ends there: 'dospc boot' boots the machine.\n", stderr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  dospc::Options opt;
  std::string err;
  if (!dospc::parse_options(argc, argv, opt, err)) {
    std::fprintf(stderr, "dospc: %s\nTry 'dospc --help' for more information.\n", err.c_str());
    return dospc::EXIT_USAGE;
  }
  if (opt.command == "help" || opt.command == "version") {
    std::fputs(opt.command == "help" ? dospc::kUsage : dospc::kVersion, stdout);
    return 0;
  }
  if (opt.command == "settings") return print_settings(opt);
  if (opt.command == "new") return dospc::new_machine_command(opt.machine.empty() ? pc::machine_default_dir() : opt.machine);

  dospc::KeyScript script;
  if (opt.have_keys && !dospc::parse_key_script(opt.keys, script, err)) launch_error(err);

  std::string dir = absolute(opt.machine.empty() ? pc::machine_default_dir() : opt.machine);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  bool attrib = opt.command == "attrib";
  // One run at a time: the lock is taken before the run touches the machine.
  if (!pc::machine_create(dir, err) || !pc::machine_lock(dir, err)) launch_error(err);
  pc::MachineState* st = pc::machine_prepare(dir, opt.sets, attrib || opt.headless, err);
  if (!st) launch_error(err);

  if (attrib) {
    attach_for_launcher(dir);
    int status = dospc::attrib_command(opt.args);
    pc::machine_detach();
    pc::machine_unmap_state(st);
    return status;
  }

  bool boot = opt.command == "boot";
  if (boot) dospc::cold_start(st);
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
  if (!opt.record.empty() &&
      !pc::cast_begin(st, absolute(opt.record), "dospc " + (boot ? std::string("boot") : opt.program), err))
    launch_error(err);

  attach_for_launcher(dir);
  std::string host;
  if (!boot && !dospc::resolve_program(opt.program, host, err)) launch_error(err);
  std::memset(st->fault_counts, 0, sizeof st->fault_counts);
  // The sound is the machine's: it lives here, while the programs come and go.
  pc::SoundPlace place{!opt.headless, !opt.headless && isatty(0) && isatty(1)};
  std::unique_ptr<pc::SoundOutput> sound = pc::sound_output_open(st, pc::proc().settings, dir, place, err);
  if (!sound && !err.empty()) launch_error(err);

  const pc::SettingMap& settings = pc::proc().settings;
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

  // Nothing sounds on after the run.
  pc::speaker_silence_left_on();
  sound.reset();
  dospc::window_stop();

  if (!opt.screen.empty() && !pc::write_screen_dump(st, absolute(opt.screen), err)) {
    std::fprintf(stderr, "dospc: %s\n", err.c_str());
    status = pc::EXIT_LAUNCH_ERROR;
  }
  // Graphics pages that hold a picture go beside the screen dump as PNG.
  std::string note;
  if (!opt.screen.empty() && !dospc::write_screen_png(st, absolute(opt.screen) + ".png", note))
    std::fprintf(stderr, "dospc: %s\n", note.c_str());
  if (!opt.screen.empty() && (!pc::write_graphics_dump(st, absolute(opt.screen), note) || !note.empty()))
    std::fprintf(stderr, "dospc: %s\n", note.c_str());
  if (!pc::write_key_wait_pages(st, note)) std::fprintf(stderr, "dospc: %s\n", note.c_str());
  explain_machine_end(st, status, opt);
  pc::machine_detach();
  pc::machine_unmap_state(st);
  return status;
}

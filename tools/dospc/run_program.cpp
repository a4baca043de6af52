// Starting the program's host process and waiting for it.
#include "tools/dospc/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices/speaker_sound.h"
#include "platform/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_exec.h"
#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"
#include "tools/dospc/terminal_guard.h"


namespace dospc {
bool resolve_program(const std::string& program, std::string& host, std::string& err) {
  struct stat sb {};
  bool host_file = ::stat(program.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
  if (program.find('/') != std::string::npos || host_file) {
    if (!host_file) {
      err = program + ": " + (::stat(program.c_str(), &sb) == 0 ? "not a file" : std::strerror(errno));
      return false;
    }
    host = program;
    return true;
  }
  // A DOS path names a program file of the machine: a host script on a
  // drive is no program and must not run host commands.
  auto program_file = [&](const std::string& name, int& e) {
    if (!pc::dos_host_path_of(name.c_str(), host, e)) return false;
    if (pc::host_is_program(host)) return true;
    e = DOS_ENOEXEC;
    return false;
  };
  int dos_err = 0;
  if (program_file(program, dos_err)) return true;
  // Typed at the launcher as at the DOS prompt: a name without an extension
  // is a .COM or .EXE program. (Programs starting programs give the name
  // whole; this is the command line's convenience only.)
  size_t name_start = program.find_last_of("\\:") == std::string::npos ? 0 : program.find_last_of("\\:") + 1;
  if (dos_err == DOS_ENOENT && program.find('.', name_start) == std::string::npos) {
    for (const char* ext : {".COM", ".EXE"}) {
      int ext_err = 0;
      if (program_file(program + ext, ext_err)) return true;
    }
  }
  err = program + ": " + dos_strerror(dos_err);
  return false;
}

namespace {

// The program running under the launcher: a SIGTERM or SIGHUP sent to the
// launcher is passed on, so that the program ends and restores the terminal
// instead of living on behind a shell that came back.
volatile sig_atomic_t g_child = 0;

void pass_on(int sig) {
  if (g_child > 0) kill(pid_t(g_child), sig);
}

}  // namespace

int run_program(const std::string& host, const std::string& program, const std::vector<std::string>& args,
                const std::string& machine_dir) {
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Like system(): a Ctrl+C or Ctrl+\ at the terminal is the program's business.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  struct sigaction forward {}, old_term {}, old_hup {};
  forward.sa_handler = pass_on;
  sigemptyset(&forward.sa_mask);
  sigaction(SIGTERM, &forward, &old_term);
  sigaction(SIGHUP, &forward, &old_hup);

  std::fflush(nullptr);
  terminal_guard_save();
  auto restore_signals = [&] {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
  };
  pc::HostChild child;
  if (!pc::host_start_on_machine(host, argv.data(), machine_dir, restore_signals, child)) {
    std::fprintf(stderr, "dospc: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    restore_signals();
    return pc::EXIT_LAUNCH_ERROR;
  }
  g_child = child.pid;
  if (int why = pc::host_child_exec_error(child)) {
    g_child = 0;
    restore_signals();
    std::fprintf(stderr, "dospc: cannot run %s (%s): %s\n", program.c_str(), host.c_str(), std::strerror(why));
    return pc::EXIT_LAUNCH_ERROR;
  }

  pid_t pid = child.pid;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "dospc: lost %s: %s\n", program.c_str(), std::strerror(errno));
      status = pc::EXIT_LAUNCH_ERROR << 8;
      break;
    }
  }
  g_child = 0;
  restore_signals();

  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    terminal_guard_restore();
    pc::MachineEvent(pc::EV_CRASH).num("signal", sig).raise();
    pc::speaker_silence_left_on();  // a tone it started does not outlive it
    std::fprintf(stderr, "dospc: %s was killed by signal %d (%s)\n", program.c_str(), sig, strsignal(sig));
    return 128 + sig;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : pc::EXIT_LAUNCH_ERROR;
}

}  // namespace dospc

// Starting programs on the machine. The host file behind the DOS name is
// executed directly; the machine travels in MACHINE_ENV and the shared
// state file, so the child sees what the parent left and the parent sees
// what the child drew.
#include "platform/dos_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_dir_memo.h"
#include "platform/dos_error.h"
#include "platform/dos/dos_context.h"
#include "platform/dos/dos_path.h"
#include "platform/dos_stream.h"
#include "platform/dos/host_exec.h"
#include "platform/devices/lpt_sink.h"
#include "platform/devices/speaker_sound.h"
#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

namespace {

int map_exec_errno(int e) {
  switch (e) {
    case ENOENT: return DOS_ENOENT;
    case ENOTDIR: return DOS_ENOPATH;
    case E2BIG: return DOS_E2BIG;
    case ENOMEM: return DOS_ENOMEM;
    default: return DOS_ENOEXEC;
  }
}

std::vector<char*> host_argv(const char* program, char* const argv[]) {
  std::vector<char*> v;
  v.push_back(const_cast<char*>(argv && argv[0] ? argv[0] : program));
  for (int i = 1; argv && argv[i]; ++i) v.push_back(argv[i]);
  v.push_back(nullptr);
  return v;
}

// What this process has buffered goes out before another program runs, so
// that output the child adds lands after it.
void flush_standard_streams() {
  dos_fflush(dos_stdout());
  dos_fflush(dos_stderr());
  printer_ports_close();
}

}  // namespace

int dos_spawn_wait(const char* program, char* const argv[]) {
  Process& p = proc();
  std::string host;
  int err = 0;
  MachineEvent(EV_SPAWN).dos_text("program", program).dos_args("args", argv).raise();
  if (!dos_host_path_of(program, host, err) || (!host_is_program(host) && (err = DOS_ENOEXEC))) {
    MachineEvent(EV_SPAWN_FAILED).dos_text("program", program).num("error", err).raise();
    dos_set_errno(err);
    return -1;
  }
  flush_standard_streams();
  MachineEvent(EV_HANDOVER).raise();

  std::vector<char*> args = host_argv(program, argv);
  HostChild child;
  if (!host_start_on_machine(host, args.data(), p.dir, dos_hand_on_to_child, child)) {
    MachineEvent(EV_SPAWN_FAILED).dos_text("program", program).num("error", DOS_ENOMEM).raise();
    dos_set_errno(DOS_ENOMEM);
    return -1;
  }
  if (int exec_errno = host_child_exec_error(child)) {
    err = map_exec_errno(exec_errno);
    MachineEvent(EV_SPAWN_FAILED).dos_text("program", program).num("error", err).raise();
    dos_set_errno(err);
    return -1;
  }
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The child may have moved the cursor and changed the screen; the C
  // library's window and colours of this process stay as they were.
  dir_memo_forget_all();  // the child may have changed any directory
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (WIFSIGNALED(status)) {
    MachineEvent(EV_CRASH).dos_text("program", program).num("signal", WTERMSIG(status)).raise();
    speaker_silence_left_on();  // a tone the child started does not outlive it
  }
  MachineEvent(EV_SPAWN_END).dos_text("program", program).num("code", code).raise();
  return code;
}

int dos_exec(const char* program, char* const argv[]) {
  Process& p = proc();
  std::string host;
  int err = 0;
  if (!dos_host_path_of(program, host, err) || (!host_is_program(host) && (err = DOS_ENOEXEC))) {
    MachineEvent(EV_EXEC_FAILED).dos_text("program", program).dos_args("args", argv).num("error", err).raise();
    dos_set_errno(err);
    return -1;
  }
  // Open files stay open should the start fail; their buffers go out first.
  dos_flushall();
  flush_standard_streams();
  MachineEvent(EV_EXEC).dos_text("program", program).dos_args("args", argv).raise();
  std::vector<char*> args = host_argv(program, argv);
  dos_hand_on_to_child();
  host_exec_on_machine(host, args.data(), p.dir);
  err = map_exec_errno(errno);
  MachineEvent(EV_EXEC_FAILED).dos_text("program", program).num("error", err).raise();
  dos_set_errno(err);
  return -1;
}

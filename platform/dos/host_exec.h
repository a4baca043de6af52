// Starting a program's host file on a machine: in a child process, or in
// place of this one.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace pc {

// The environment variable that names a program's machine directory: every
// program started on a machine finds it there.
constexpr const char* MACHINE_ENV = "DOSPC_MACHINE";

// Replaces this process with the program `host` on the machine in
// `machine_dir` (the child side of every program start: the launcher's and
// the process services'). Returns only on failure, with errno set.
void host_exec_on_machine(const std::string& host, char* const argv[], const std::string& machine_dir);

// A program started in a child process (host_start_on_machine).
struct HostChild {
  pid_t pid = -1;
  int exec_error_fd = -1;  // read end of the pipe that carries a failed exec's errno
};

// The one program start of the launcher and the process services: forks; the
// child runs `in_child` (what it must set up for itself, may be empty), ends
// with its parent (host_die_with_parent) and replaces itself with `host` on
// the machine in `machine_dir`. False with errno when the fork fails; the
// exec's outcome is told by host_child_exec_error, so that the caller can
// note the child's pid first.
bool host_start_on_machine(const std::string& host, char* const argv[], const std::string& machine_dir,
                           const std::function<void()>& in_child, HostChild& child);
// 0 once the child runs the program; else the errno of its failed exec, and
// the child, which then ends at once, has been waited for.
int host_child_exec_error(HostChild& child);

// Executes `host` with `argv` (NULL-ended). Files on the machine's drives
// are written as DOS writes them, without the host's execute permission;
// such a binary runs from an in-memory copy, so the host file stays as it
// is. Returns only on failure, with errno set.
void host_exec(const std::string& host, char* const argv[]);

// Called in a freshly forked child before it executes a program: the child
// gets SIGTERM when `parent` (the process that forked it) dies, so that a
// killed launcher or program leaves nothing running behind it. SIGTERM, not
// SIGKILL, so that a program at the terminal gives the terminal back. A
// parent that died before this call is seen at once: the child ends.
void host_die_with_parent(pid_t parent);

// True when `host` is a program binary of the machine (an ELF file). A file
// on a DOS drive that is anything else, a host script with "#!" above all,
// is no DOS program: starting it must not run host commands.
bool host_is_program(const std::string& host);

}  // namespace pc

// Replacing this process with a program's host file.
#pragma once
#include <sys/types.h>

#include <string>

namespace pc {

// The environment variable that names a program's machine directory: every
// program started on a machine finds it there.
constexpr const char* MACHINE_ENV = "DOSPC_MACHINE";

// Replaces this process with the program `host` on the machine in
// `machine_dir` (the child side of every program start: the launcher's and
// the process services'). Returns only on failure, with errno set.
void host_exec_on_machine(const std::string& host, char* const argv[], const std::string& machine_dir);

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

}  // namespace pc

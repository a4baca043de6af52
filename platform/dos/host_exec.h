// Replacing this process with a program's host file.
#pragma once
#include <string>

namespace pc {

// Executes `host` with `argv` (NULL-ended). Files on the machine's drives
// are written as DOS writes them, without the host's execute permission;
// such a binary runs from an in-memory copy, so the host file stays as it
// is. Returns only on failure, with errno set.
void host_exec(const std::string& host, char* const argv[]);

// True when `host` is a program binary of the machine (an ELF file). A file
// on a DOS drive that is anything else, a host script with "#!" above all,
// is no DOS program: starting it must not run host commands.
bool host_is_program(const std::string& host);

}  // namespace pc

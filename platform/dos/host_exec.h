// Replacing this process with a program's host file.
#pragma once
#include <string>

namespace pc {

// Executes `host` with `argv` (NULL-ended). Files on the machine's drives
// are written as DOS writes them, without the host's execute permission;
// such a binary runs from an in-memory copy, so the host file stays as it
// is. Returns only on failure, with errno set.
void host_exec(const std::string& host, char* const argv[]);

}  // namespace pc

// dospc new: a machine with the suite's distribution in C:\DIST, made from
// the distribution that lies beside the launcher (a build tree or an
// installed tree).
#pragma once
#include <string>

namespace dospc {

// The distribution directory: $DOSPC_DIST when set, else the first of
// EXE/../dist (a build tree: build/bin/dospc, build/dist) and
// EXE/../share/dospc/dist (an installed tree: PREFIX/bin/dospc) that holds
// install.exe. False with `err` naming the places looked at.
bool find_distribution(std::string& dir, std::string& err);

// Makes the machine in `dir`, which must not exist yet (or be an empty
// directory): drive C with a DOS 6.22 CONFIG.SYS of a few ordinary lines,
// the distribution in C:\DIST, machine.ini with every default but DOS 6.22
// and C:\DIST as the current directory. Returns the exit status (0, or 1
// with a message on stderr).
int new_machine_command(const std::string& dir);

}  // namespace dospc

// Running a program on a prepared machine: the host process of the program.
#pragma once
#include <string>
#include <vector>

namespace dospc {

// The host file PROGRAM names: a host path when it contains '/' or names an
// existing host file, else a DOS path on the attached machine. False with
// `err`.
bool resolve_program(const std::string& program, std::string& host, std::string& err);

// Runs `host` with argv [program, args...] and DOSPC_MACHINE=machine_dir in
// its environment, and waits for it. Returns the launcher's exit status:
// the program's exit code, or 128+N when signal N killed it (traced as a
// crash event).
int run_program(const std::string& host, const std::string& program, const std::vector<std::string>& args,
                const std::string& machine_dir);

}  // namespace dospc

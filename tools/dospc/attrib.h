// dospc attrib: shows or sets the DOS attributes of a file, as DOS's ATTRIB.
#pragma once
#include <string>
#include <vector>

#include "platform/machine/machine_state.h"

namespace dospc {

// `args` are the words after "attrib": flags (+R -R +H -H +S -S +A -A) and
// one DOS path. Runs on the attached machine; returns the exit status.
int attrib_command(const std::vector<std::string>& args);

// The absolute DOS path ("C:\DIR\NAME") of `path` on the machine: drive and
// current directory filled in, "." and ".." resolved, in upper case.
std::string dos_full_path(const pc::MachineState* st, const std::string& path);

}  // namespace dospc

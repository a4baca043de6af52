// One run at a time on a machine. A run holds an exclusive lock (flock) on
// DIR/machine.lock from before it prepares the machine until its last
// program has ended; the file holds the pid of the process that took it.
// The lock's descriptor is inherited by every program the run starts and
// named to them in DOSPC_MACHINE_LOCK, so they share it rather than wait
// for it; a second run on the same machine is refused at once.
#pragma once
#include <string>

namespace pc {

constexpr const char* MACHINE_LOCK_ENV = "DOSPC_MACHINE_LOCK";

// Takes the lock of the machine in DIR for this process and every process
// it starts, or joins the lock this process inherited for DIR. False with
// `err` = "machine DIR is in use (dospc process N)" when another run holds
// it, or why the lock file could not be used.
bool machine_lock(const std::string& dir, std::string& err);

}  // namespace pc

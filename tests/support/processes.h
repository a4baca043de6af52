// Host processes of a test: started in the background, watched in /proc.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testpc {

// Starts words[0] with its arguments in the background, standard streams
// on /dev/null (stderr into `stderr_file` when given); its pid.
pid_t start_process(const std::vector<std::string>& words, const std::string& stderr_file = "");
// State letter of a process from /proc ('\0' when it is gone), its parent in *ppid.
char process_state(int pid, int* ppid = nullptr);
// Gone, or dead and waiting to be reaped by whoever adopted it.
bool process_ended(int pid);
std::vector<int> children_of(int pid);

// Polls `ready` every 20 ms for up to `seconds`.
template <class F>
bool eventually(F ready, double seconds = 10) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

}  // namespace testpc

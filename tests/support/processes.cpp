/*
 * Starts host programs with fork and exec and follows them by reading /proc, so it needs Linux.
 * process_state() does the reading, and both process_ended() and children_of() rest on its answer.
 * Nothing here waits for a child, so one that has died stays a zombie until its parent reaps it.
 */
#include "tests/support/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/dospc_run.h"

namespace fs = std::filesystem;

namespace testpc {

pid_t start_process(const std::vector<std::string>& words, const std::string& stderr_file) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    int err = stderr_file.empty() ? null : ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so words[0] must be a path. If it returns, _exit ends the child
    // without running the exit handlers or flushing the stdio buffers copied from the test.
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

char process_state(int pid, int* ppid) {
  std::string stat = read_host_file("/proc/" + std::to_string(pid) + "/stat");
  // The program's name stands in parentheses and may itself hold spaces or ')', so the fields are
  // counted from the last one: "42 (a) b) S 1" gives state S and parent 1.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int parent = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return 0;
  if (ppid) *ppid = parent;
  return state;
}

bool process_ended(int pid) {
  char s = process_state(pid);
  return s == 0 || s == 'Z' || s == 'X';
}

std::vector<int> children_of(int pid) {
  std::vector<int> out;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    int parent = 0;
    // A process that ended since the listing has state 0 and is passed over; a zombie still counts
    // as a child.
    if (process_state(std::stoi(name), &parent) && parent == pid) out.push_back(std::stoi(name));
  }
  return out;
}

}  // namespace testpc

// The file of a print job in a "jobs:DIR" output.
#include "platform/devices/printer_jobs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pc {

bool printer_output_per_job(const std::string& output) {
  return output.rfind("pipe:", 0) == 0 || output.rfind("jobs:", 0) == 0;
}

std::string printer_job_output(const std::string& output, int port, const std::string& machine_dir) {
  if (output.rfind("jobs:", 0) != 0) return output;
  std::string dir = output.substr(5);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) dir = ".";
  std::string host_dir = dir[0] == '/' ? dir : machine_dir + "/" + dir;
  ::mkdir(host_dir.c_str(), 0755);  // an error shows when the file cannot be opened
  std::string prefix = "lpt" + std::to_string(port + 1) + "-";
  long highest = 0;
  if (DIR* d = ::opendir(host_dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() < prefix.size() + 8 || n.compare(0, prefix.size(), prefix) != 0 ||
          n.compare(n.size() - 4, 4, ".prn") != 0)
        continue;
      std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - 4);
      if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      highest = std::max(highest, std::strtol(digits.c_str(), nullptr, 10));
    }
    ::closedir(d);
  }
  char name[32];
  std::snprintf(name, sizeof name, "%s%04ld.prn", prefix.c_str(), highest + 1);
  // A plain name (relative to the machine directory) or an absolute path,
  // as a file output is written.
  return dir + "/" + name;
}

}  // namespace pc

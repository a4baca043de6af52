// The flows the sweeps run, each on a machine made for it, and what their
// start-up files may look like afterwards.
#pragma once
#include <string>

#include "tests/support/dospc_run.h"

namespace sweep {

// ---- The installer's whole install, from C:\DIST, DOS 6.22 ----------------

extern const std::string kInstallerOldConfig;  // CONFIG.SYS before the install
extern const std::string kInstallerNewConfig;  // what the install makes of it
void make_installer_machine(testpc::Machine& m);
// Enough keys for every ending: the introduction, the manual offer, the
// success screen or a warning.
testpc::Run run_installer(testpc::Machine& m);

// ---- The remover on a machine with version 3, from C:\TRELMO4 --------------

extern const std::string kRemoverOldConfig;
extern const std::string kRemoverNewConfig;
void make_remover_machine(testpc::Machine& m);
testpc::Run run_remover(testpc::Machine& m);

// ---- The start-up file and its backup ---------------------------------------

struct StartUpFiles {
  bool config = false, backup = false;
  std::string config_bytes, backup_bytes;
};
StartUpFiles start_up_files(const testpc::Machine& m);

// The rule a user recovers by: CONFIG.SYS is the old or the new file; when
// it is missing, CONFIG.$$$ is the old file whole. "" when it holds, else
// what is wrong.
std::string unrecoverable(const StartUpFiles& f, const std::string& old_config, const std::string& new_config);

}  // namespace sweep

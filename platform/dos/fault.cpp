// The fault injector: every host file operation of the DOS layer is counted
// here, and the machine's faults.* settings pick the ones that fail, so a
// test can prove a program's failure paths without touching the host.
#include <signal.h>

#include <cstring>

#include "platform/machine/machine.h"

namespace pc {
namespace {

const char* const kKindNames[FAULT_KIND_COUNT] = {
    "open", "read", "write", "seek", "size", "close", "delete",
    "rename", "mkdir", "rmdir", "chdir", "find", "attrib", "exists",
};

}  // namespace

const char* fault_kind_name(int kind) {
  return kind >= 0 && kind < FAULT_KIND_COUNT ? kKindNames[kind] : "any";
}

bool fault_injected(FaultKind kind, int* dos_error) {
  Process& p = proc();
  MachineState* st = p.st;
  uint64_t n_kind = ++st->fault_counts[kind];
  uint64_t n_any = ++st->fault_counts[FAULT_KIND_COUNT];  // the slot after the kinds counts them all

  // Asked for every file operation: the setting is looked up once. The
  // map keeps its nodes, so a later change of the value is seen.
  if (!p.fault_op) p.fault_op = &setting("faults.op");
  const std::string& op = *p.fault_op;
  if (op == "none") return false;
  uint64_t n;
  if (op == "any") {
    n = n_any;
  } else if (op == kKindNames[kind]) {
    n = n_kind;
  } else {
    return false;
  }
  uint64_t at = (uint64_t)setting_long("faults.at", 1);
  uint64_t count = (uint64_t)setting_long("faults.count", 1);
  if (n < at || (count != 0 && n >= at + count)) return false;
  // A crash or a power cut just before the operation: nothing of it, and
  // nothing the program still held in its buffers, reaches the disk.
  if (setting("faults.action") == "kill") ::raise(SIGKILL);
  if (dos_error) *dos_error = (int)setting_long("faults.error", 5);
  return true;
}

}  // namespace pc

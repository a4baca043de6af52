// What a DOS program inherits from its parent. The parent is another host
// process, so the environment block and the redirected standard output
// travel in the host environment of the child: DOSPC_DOSENV holds the
// block's entries one to a line, DOSPC_STDOUT the host file of standard
// output, DOSPC_STDIN that of standard input.
#include <cstdlib>

#include "platform/dos/dos_context.h"

namespace pc {
namespace {

const char* const kEnvVar = "DOSPC_DOSENV";
const char* const kStdoutVar = "DOSPC_STDOUT";
const char* const kStdinVar = "DOSPC_STDIN";

void hand_on(const char* var, const std::string& value) {
  if (value.empty()) {
    unsetenv(var);
  } else {
    setenv(var, value.c_str(), 1);
  }
}

}  // namespace

void dos_inherit_from_parent(DosContext& ctx) {
  const char* block = std::getenv(kEnvVar);
  if (!block) {
    // Started by the launcher: the block DOS gives the first program.
    ctx.env = {"COMSPEC=C:\\COMMAND.COM"};
  } else {
    std::string text = block;
    for (size_t start = 0; start < text.size();) {
      size_t nl = text.find('\n', start);
      if (nl == std::string::npos) nl = text.size();
      if (nl > start) ctx.env.push_back(text.substr(start, nl - start));
      start = nl + 1;
    }
  }
  const char* out = std::getenv(kStdoutVar);
  if (out) ctx.stdout_target = out;
  const char* in = std::getenv(kStdinVar);
  if (in) ctx.stdin_target = in;
}

void dos_hand_on_to_child() {
  DosContext& ctx = dos_ctx();
  std::string block;
  for (const auto& e : ctx.env) block += e + "\n";
  setenv(kEnvVar, block.c_str(), 1);
  hand_on(kStdoutVar, ctx.stdout_target);
  hand_on(kStdinVar, ctx.stdin_target);
}

}  // namespace pc

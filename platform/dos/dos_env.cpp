// The environment block of the process (dos_env.h).
#include "platform/dos_env.h"

#include <cstring>

#include "platform/dos_error.h"
#include "platform/dos/dos_context.h"

using namespace pc;

namespace {

// DOS's default environment size.
constexpr size_t kBlockBytes = 1024;

// The entry of NAME, or env.end().
std::vector<std::string>::iterator find_entry(std::vector<std::string>& env, const char* name) {
  size_t n = std::strlen(name);
  // The size test comes first so that index n lies inside the entry, and the '=' there keeps PATH
  // from matching "PATHEXT=C". Case counts.
  for (auto it = env.begin(); it != env.end(); ++it)
    if (it->size() > n && (*it)[n] == '=' && it->compare(0, n, name) == 0) return it;
  return env.end();
}

}  // namespace

const char* dos_getenv(const char* name) {
  if (!name || !*name) return nullptr;
  std::vector<std::string>& env = dos_ctx().env;
  auto it = find_entry(env, name);
  // Points into the stored entry, just past the '='; a later dos_setenv can leave it dangling.
  return it == env.end() ? nullptr : it->c_str() + std::strlen(name) + 1;
}

int dos_setenv(const char* name, const char* value) {
  if (!name || !*name || std::strchr(name, '=') || std::strchr(name, '\n') || (value && std::strchr(value, '\n')))
    return dos_fail(DOS_EINVAL);
  std::vector<std::string>& env = dos_ctx().env;
  auto it = find_entry(env, name);
  // A null or empty value removes the entry, and removing a name that is not set succeeds too.
  if (!value || !*value) {
    if (it != env.end()) env.erase(it);
    return 0;
  }
  std::string entry = std::string(name) + "=" + value;
  // Each entry takes its bytes and a zero; the block ends with one more.
  size_t used = 1;
  // The entry about to be replaced is left out, since its bytes are given back. With no other
  // entries, "A=B" needs 1 + 3 + 1 = 5 bytes.
  for (auto e = env.begin(); e != env.end(); ++e)
    if (e != it) used += e->size() + 1;
  // Checked before anything is changed, so a full block keeps the old value.
  if (used + entry.size() + 1 > kBlockBytes) return dos_fail(DOS_ENOMEM);
  if (it != env.end()) {
    *it = entry;
  } else {
    env.push_back(entry);
  }
  return 0;
}

const char* dos_env_entry(int index) {
  std::vector<std::string>& env = dos_ctx().env;
  return index >= 0 && size_t(index) < env.size() ? env[size_t(index)].c_str() : nullptr;
}

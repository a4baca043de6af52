// Directories this process has resolved, remembered by their canonical DOS
// form ("\OLD\V3", "\" for the root), per drive. A walk through a tree
// (find, change into a subdirectory, delete its files one by one, back out
// with "..") then resolves only the last component of each name instead of
// every directory from the drive's root on. What this process changes
// itself is forgotten as it changes (a directory removed, a link deleted, a
// rename); a child program may change anything, so its end forgets it all.
// Changes made on the host by other host programs while a program runs are
// not seen for remembered directories.
#pragma once
#include <string>
#include <unordered_map>

#include "platform/dos/dos_path.h"

namespace pc {

struct DirMemo {
  std::unordered_map<std::string, DosResolved> dirs;  // by DOS directory, without drive
};

// The remembered resolution of DOS directory `dos_dir` ("\A\B") of `drive`,
// or nullptr.
const DosResolved* dir_memo_find(int drive, const std::string& dos_dir);
// Remembers `r`, an existing directory inside its drive, with a descriptor
// of it (dir_fd of the remembered copy, valid until the memo changes).
void dir_memo_keep(const DosResolved& r);
// Forgets DOS directory `dos_dir` of `drive` and everything below it.
void dir_memo_forget(int drive, const std::string& dos_dir);
// Forgets everything (after a rename or a child program).
void dir_memo_forget_all();
// Closes what the memo holds open, when the context goes.
struct DosContext;
void dir_memo_free(DosContext& ctx);

}  // namespace pc

// DOS attributes kept with each host file, in the extended attribute
// "user.dos.attrib" (text such as "0x21"). Without it a file is archive
// (0x20) and a directory is directory (0x10). The directory bit always
// comes from the host entry.
#pragma once
#include <string>

namespace pc {

// Attributes of a host directory entry (a symbolic link is read as itself:
// plain archive). -1 with dos_err when the entry is gone.
int attr_of_entry(const std::string& entry, int& dos_err);
// The same for an entry already looked at (a directory or not): only the
// stored attributes are read.
int attr_of_host_entry(const std::string& entry, bool dir, int& dos_err);
// The same by directory and name (host_xattr.h); `known` false when the
// host could not say (the entry is missing, ...), and the default was
// returned.
struct HostEntry;
int attr_of_host_entry(const HostEntry& entry, bool dir, bool& known);
// Stores read-only, hidden, system and archive of `attributes` on the
// entry. False with dos_err.
bool attr_store(const std::string& entry, int attributes, int& dos_err);
bool attr_store(const HostEntry& entry, int attributes, int& dos_err);
// Forgets stored attributes: the entry goes back to the default.
void attr_reset(const std::string& entry);

}  // namespace pc

// The environment block of a DOS process: NAME=VALUE strings (COMSPEC,
// PATH, PROMPT and what SET adds). Each program starts with a copy of its
// parent's block; a program started by the launcher gets the machine's
// first block, COMSPEC=C:\COMMAND.COM. Changes stay in the process and in
// the programs it starts afterwards.
#pragma once

// The value of NAME (compared as written: the command interpreter upper-cases
// names), or NULL when it is not set. The pointer lives until the next change.
const char* dos_getenv(const char* name);
// Sets NAME to VALUE; NULL or "" removes it. 0, or -1 with dos_errno()
// DOS_EINVAL (an empty name or one holding '=') or DOS_ENOMEM (the block
// would pass its 1024 bytes: "Out of environment space").
int dos_setenv(const char* name, const char* value);
// The index'th entry "NAME=VALUE" in the order set, NULL past the last.
const char* dos_env_entry(int index);

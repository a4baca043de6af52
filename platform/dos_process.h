// DOS process services: start a program and wait for its end, or start it
// in place of the running one. A program is looked up under the name given
// (relative names in the current DOS directory), with no search along a
// path. The child runs on the same machine: same screen, keys, clock,
// trace, current drive and directory.
#pragma once

// Starts `program` with the command-line words argv[1..] (argv[0] is the
// program's name as the child sees it; argv ends with NULL) and waits for
// it. Returns its exit code (0-255), or -1 with dos_errno() set when it
// could not be started (DOS_ENOENT not found, DOS_ENOPATH, DOS_ENOEXEC).
int dos_spawn_wait(const char* program, char* const argv[]);

// Starts `program` in place of the running program: open streams are
// flushed, and on success this never returns. Returns -1 with dos_errno()
// set when the start fails; the running program then goes on.
int dos_exec(const char* program, char* const argv[]);

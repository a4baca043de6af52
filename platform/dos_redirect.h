// Redirection of standard output (handle 1), as a command interpreter does
// it for "PROGRAM > FILE": the process's own standard output and that of the
// programs it starts from then on go to a DOS file.
#pragma once

// Appends standard output to the DOS file `path` (which must exist: create
// or empty it first), or with NULL sends it back to where it went when the
// program started. 0, or -1 with dos_errno() (DOS_ENOENT, DOS_ENOPATH,
// DOS_EACCES for a directory).
int dos_redirect_stdout(const char* path);

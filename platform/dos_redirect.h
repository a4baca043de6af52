// Redirection of standard output (handle 1) and standard input (handle 0),
// as a command interpreter does it for "PROGRAM > FILE" and "PROGRAM < FILE":
// the process's own standard stream and that of the programs it starts from
// then on go to or come from a DOS file.
#pragma once

// Appends standard output to the DOS file `path` (which must exist: create
// or empty it first), or with NULL sends it back to where it went when the
// program started. 0, or -1 with dos_errno() (DOS_ENOENT, DOS_ENOPATH,
// DOS_EACCES for a directory).
int dos_redirect_stdout(const char* path);

// Takes standard input from the DOS file `path` from its start (a program
// started later reads it from its start too), or with NULL from where it came
// when the program started. 0, or -1 with dos_errno() (DOS_ENOENT,
// DOS_ENOPATH, DOS_EACCES for a directory).
int dos_redirect_stdin(const char* path);

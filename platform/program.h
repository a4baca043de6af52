// What every program provides and what it ends with.
#pragma once

// The program's entry, called once the process is attached to its machine.
// argv holds the DOS command line's words; argv[0] is the program's name.
int program_main(int argc, char** argv);

// Ends the program with an exit code (0-255): open streams are flushed and
// closed, the exit is traced.
[[noreturn]] void dos_exit(int code);

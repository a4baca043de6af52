// The command interpreter's shared state and helpers. The interpreter is a
// DOS program like the others: plain functions over the globals below.
#pragma once
#include <string>
#include <vector>

#include "platform/dos_stream.h"

// ---- State ------------------------------------------------------------------

extern int g_errorlevel;        // exit code of the last program
extern bool g_echo;             // ECHO ON/OFF of batch files
extern bool g_exit;             // EXIT was given: leave the interpreter
extern DOSFILE* g_input;        // "< FILE" of the running command, else NULL (keyboard)
extern std::string g_last_line; // what F3 brings back

// ---- Output -------------------------------------------------------------------

// Text to standard output (LF goes out as CR LF; redirection applies).
void out(const std::string& s);
void out_line(const std::string& s);  // s and a new line
// A DOS message on its own line, as the interpreter reports errors.
void say(const char* message);
// DOS's message for a drive letter that names no drive of the machine.
void say_no_such_drive();

// ---- Input ----------------------------------------------------------------------

// A key of the interpreter's own questions: from "< FILE" when given (-1
// at its end), else from the keyboard.
int read_key();
// Waits for Y or N (either case), echoes it and a new line; true for Y.
bool ask_yes_no(const char* question);
// "Press any key to continue . . ." and a key; false for Ctrl+C ("^C").
bool pause_for_key();
// Ctrl+C typed while a command works: true once it has been taken.
bool break_pressed();

// ---- Line input (line_input.cpp) -----------------------------------------------------

enum { LINE_MAX = 127 };
// Reads a command line with DOS's editing keys. False when Ctrl+C ended it
// ("^C" shown); `line` is then empty.
bool read_line(std::string& line);

// ---- Words and names (words.cpp) ---------------------------------------------------------

std::string upper(std::string s);
// Words of a command tail: blanks, commas, semicolons and '=' separate;
// each "/X" switch is a word of its own even when written against another.
std::vector<std::string> split_args(const std::string& tail);
// Splits "DIR\NAME.EXT" into "DIR\" and "NAME.EXT" (a drive stays with the
// directory part).
void split_path(const std::string& path, std::string& dir, std::string& name);
bool has_wildcards(const std::string& s);
// The whole path of a DOS path, "C:\DIR\NAME" in upper case, ".." and "."
// taken out; false when the drive or a directory on the way is missing.
bool full_path(const std::string& path, std::string& out);
// A directory of that name exists.
bool is_directory(const std::string& path);
// What a file argument stands for: a directory (or a drive) means all its
// files, DIR\*.*.
std::string spec_of(const std::string& arg);
// Joins a directory part ("", "C:", "C:\DIR\", "DIR") and a name.
std::string joined(const std::string& dir, const std::string& name);
// The names a pattern finds (files of any attribute in `attrib`, see
// dos_find_first), in the order found.
std::vector<std::string> find_names(const std::string& pattern, int attrib);
// 1,234,567
std::string with_commas(unsigned long long n);
// DOS's wildcard renaming: the name `pattern` ("*.BAK") makes of `name`.
std::string apply_wildcards(const std::string& name, const std::string& pattern);

// ---- Running command lines (command.cpp, run.cpp, batch.cpp) ---------------------------------

// Runs one command line typed at the prompt or read from a batch file:
// pipes, redirection, internal commands, programs.
void run_line(const std::string& line);
// Runs one command (no pipe or redirection left) by its first word.
void run_command(const std::string& command);
// Looks a program up as DOS does and runs it; false when no program of that
// name is found. A batch file started with `call` comes back afterwards.
bool run_program_named(const std::string& name, const std::string& tail, bool call = false);
// %0 (the name as typed) and the parameters of a batch file: blanks,
// commas, semicolons and '=' separate them.
std::vector<std::string> batch_params(const std::string& name, const std::string& tail);
// Runs a batch file with its parameters (%0 is the name as typed); `call`
// comes back to the caller afterwards, else the running batch file ends.
void run_batch(const std::string& path, const std::vector<std::string>& params, bool call);
// A batch file is running: its lines come next.
bool in_batch();
// Ctrl+C inside a batch job: "Terminate batch job (Y/N)?", and Y ends it.
void batch_break();
// Batch commands (batch.cpp).
void cmd_goto(const std::string& tail);
void cmd_shift(const std::string& tail);
void cmd_if(const std::string& tail);
void cmd_for(const std::string& tail);
void cmd_call(const std::string& tail);

// The internal command of that name, or NULL.
typedef void (*InternalCommand)(const std::string& tail);
InternalCommand internal_command(const std::string& name);

// "Wed 12-23-2026", "18:49:26.13", "DOS Version 6.22" (internal.cpp).
std::string date_text();
std::string time_text();
std::string version_text();

// The prompt as PROMPT (or $P$G) makes it.
std::string prompt_text();

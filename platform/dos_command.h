// What a command interpreter tells the machine: each command line it runs,
// so that the run's trace shows what was typed and what a batch file did.
#pragma once

// Records `line` as a command line; `batch` names the batch file it comes
// from, NULL for a line typed at the prompt.
void dos_note_command(const char* line, const char* batch);

// The machine restart through the BIOS: the reset flag word in the BIOS
// data area and the far jump to the processor's reset entry.
#pragma once

// The word at 0040h:0072h that the BIOS reads when it starts: 0x1234 asks
// for a warm start (no memory test), any other value for a cold start.
enum { BIOS_RESET_WARM = 0x1234 };
void bios_set_reset_flag(unsigned value);
unsigned bios_reset_flag(void);

// The far jump to FFFFh:0000h. It restarts the machine: the running program
// ends at once, its process with the launcher's restart status, and the
// trace records a cold or warm restart by the reset flag. With the machine
// setting bios.restart=return the jump comes back (a board whose reset
// fails) and the program goes on.
void bios_jump_reset_entry(void);

// 1 when a program of this run has jumped to the reset entry: a program
// that started it sees its child end with the restart status and knows the
// machine is going down, so it ends as well.
int bios_restart_pending(void);

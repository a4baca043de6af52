// The keyboard: keys from the BIOS ring buffer, one byte per read. An
// extended key (function, cursor) arrives as 0, then its scan code.
#pragma once

// Waits for a key and returns it (0-255) without echo.
int kbd_get_key(void);
// Waits for a key, echoes it on the console and returns it.
int kbd_get_key_echo(void);
// 1 when a key is waiting, else 0.
int kbd_key_waiting(void);
// The character byte of the key waiting (0 for an extended key), left in
// the ring; -1 when no key waits.
int kbd_peek_key(void);

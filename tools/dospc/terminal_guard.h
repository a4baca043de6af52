// The launcher's hold on the terminal its program draws on. A program at
// the terminal puts it into raw mode and gives it back when it ends, even
// by most signals; only SIGKILL (and a crash of the restore itself) leaves
// it raw, the cursor hidden and the colours set. The launcher keeps the
// modes from before the program and puts the terminal back when it finds
// it left that way.
#pragma once

namespace dospc {

// Keeps the terminal's modes (standard input) before a program starts.
void terminal_guard_save();
// After a program ended by a signal: when the terminal's modes are not
// those kept, gives it back as a program's own restore would: the modes,
// colours reset, cursor shown, and the cursor on a fresh line under the
// PC's screen, so that what the launcher says next starts in column 1.
void terminal_guard_restore();

}  // namespace dospc

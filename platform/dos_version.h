// The DOS version the machine reports (setting dos.version).
#pragma once

// 6.22 is major 6, minor 22; 3.30 is 3 and 30; 5.0 is 5 and 0.
unsigned dos_version_major(void);
unsigned dos_version_minor(void);

// The drives of the machine and their free space.
#pragma once

// 1 when the machine has drive `drive` (0 = A), else 0.
int dos_drive_exists(int drive);
// Bytes free on the drive, as the host file system that holds it says; -1
// with dos_errno() DOS_EINVDRV when the machine has no such drive.
long long dos_disk_free(int drive);

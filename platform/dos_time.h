// The date and time of day as DOS reports them. The machine's battery clock
// follows the host's local time.
#pragma once

struct DosDateTime {
  int year, month, day;  // 1980-2099, 1-12, 1-31
  int weekday;           // 0 = Sunday
  int hour, minute, second, hundredths;
};

void dos_get_date_time(DosDateTime* out);

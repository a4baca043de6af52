// The date and time of day (dos_time.h).
#include "platform/dos_time.h"

#include <sys/time.h>

#include <ctime>

// Splits a single reading of the host clock into local calendar fields, so date and time agree;
// microseconds are cut to hundredths, 129999 giving 12.
void dos_get_date_time(DosDateTime* out) {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  struct tm tm {};
  localtime_r(&t, &tm);
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->weekday = tm.tm_wday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  out->hundredths = int(tv.tv_usec / 10000);
}

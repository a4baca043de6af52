// The host's monotonic clock, for the frontends' own timing (redraw pacing,
// answers awaited from a terminal, hold times): never the machine's time.
#pragma once
#include <time.h>

#include <cstdint>

namespace pc {

inline int64_t host_now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline int64_t host_now_ms() { return host_now_ns() / 1000000; }

}  // namespace pc

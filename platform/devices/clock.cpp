// Machine time: virtual (waits are instant, the clock jumps) or real.
#include "platform/clock.h"

#include <chrono>
#include <thread>

#include "platform/devices/kbd_ring.h"
#include "platform/devices/printer_jobs.h"
#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

namespace {

int64_t mono_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

unsigned long long clk_now_ms(void) {
  MachineState* st = proc().st;
  if (!st->clock_virtual) {
    int64_t now = (mono_ns() - st->real_epoch_ns) / 1000000;
    if (now > (int64_t)st->time_ms) st->time_ms = (uint64_t)now;
  }
  // On the virtual clock a tick at the time of the last one finds no job
  // idle that was not idle then: a job's last byte is never later than now.
  Process& p = proc();
  if (!(p.fast_paths && st->clock_virtual && st->time_ms == p.jobs_ticked_ms)) {
    printer_jobs_tick();
    p.jobs_ticked_ms = st->time_ms;
  }
  return st->time_ms;
}

void clk_wait(unsigned ms) {
  Process& p = proc();
  MachineState* st = p.st;
  MachineEvent(EV_WAIT).num("ms", ms).raise();
  if (st->clock_virtual) {
    st->time_ms += ms;
  } else {
    // Keys typed during the wait go into the ring as they arrive.
    int64_t end = mono_ns() + int64_t(ms) * 1000000;
    for (int64_t now = mono_ns(); now < end; now = mono_ns()) {
      int left_ms = int((end - now + 999999) / 1000000);
      if (p.frontend) p.frontend->pump_keys(left_ms);
      else std::this_thread::sleep_for(std::chrono::nanoseconds(end - now));
    }
  }
  clk_now_ms();
  script_release_due(st);
}

// The PC speaker: its state lives in the machine; every change is traced.
#include "platform/speaker.h"

#include "platform/clock.h"
#include "platform/devices/speaker_sound.h"
#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

void spk_tone(unsigned hz) {
  // The timer divisor 1193180/hz does not fit 16 bits at 18 Hz and below:
  // the request changes nothing.
  if (hz <= 18) return;
  speaker_set(proc().st, hz, clk_now_ms(), host_now_ns());
  MachineEvent(EV_TONE).num("hz", hz).raise();
}

void spk_silence(void) {
  speaker_set(proc().st, 0, clk_now_ms(), host_now_ns());
  MachineEvent(EV_SILENCE).raise();
}

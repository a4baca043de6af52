// The PC speaker: its state lives in the machine; every change is traced.
#include "platform/speaker.h"

#include "platform/machine/machine.h"
#include "platform/events/machine_events.h"

using namespace pc;

void spk_tone(unsigned hz) {
  // The timer divisor 1193180/hz does not fit 16 bits at 18 Hz and below:
  // the request changes nothing.
  if (hz <= 18) return;
  proc().st->speaker_hz = hz;
  MachineEvent(EV_TONE).num("hz", hz).raise();
}

void spk_silence(void) {
  proc().st->speaker_hz = 0;
  MachineEvent(EV_SILENCE).raise();
}

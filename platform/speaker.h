// The PC speaker.
#pragma once

// Sounds `hz` until silenced; 18 Hz or less changes nothing.
void spk_tone(unsigned hz);
void spk_silence(void);

// Machine time.
#pragma once

// Waits `ms` milliseconds of machine time.
void clk_wait(unsigned ms);
// Milliseconds since the machine was powered on.
unsigned long long clk_now_ms(void);

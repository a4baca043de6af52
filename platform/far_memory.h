// Far memory: blocks outside the program's data segment. The machine's
// memory.far_blocks setting says how many 256-byte blocks can be had at once.
#pragma once

// A block of `size` bytes (at most 256), or NULL when none can be had.
void* dos_far_alloc(unsigned size);
void dos_far_free(void* block);

/*
 * Mirrors bytes 32..127 around 79.5, so one function scrambles and unscrambles.
 */
#include "common/password_record.h"

unsigned char password_scramble_byte(unsigned char c) {
  if (c < 32 || c > 127) return c;
  return (unsigned char)(159 - c);
}

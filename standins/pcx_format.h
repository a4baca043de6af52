// The picture file format that the picture viewer shows and mkpicture
// writes: ZSoft PCX version 5, 640x200 pixels in 16 colours as four bit
// planes (plane i holds bit i of each pixel's colour), run-length encoded.
//
// Header, 128 bytes, numbers little-endian:
//   0  1  10 (ZSoft)           1  1  5 (version)
//   2  1  1 (run-length)       3  1  bits per pixel in a plane (1)
//   4  8  x min, y min, x max, y max (2 bytes each)
//  12  4  dots per inch across and down
//  16 48  the 16 colours as red, green, blue bytes
//  65  1  planes (4)          66  2  bytes of one plane line (80)
//  68  2  palette kind (1: colour)
// Then, line by line from the top, the four planes of the line one after
// the other. A byte of 192 or more is a count (its low six bits) for the
// byte that follows it; any other byte stands for itself.
#pragma once

enum {
  PCX_HEADER = 128,
  PCX_WIDTH = 640,
  PCX_HEIGHT = 200,
  PCX_PLANES = 4,
  PCX_LINE_BYTES = PCX_WIDTH / 8,
  PCX_RUN = 0xC0,
  PCX_RUN_MAX = 63,
};

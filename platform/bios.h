// BIOS services of the PC that the programs call directly.
#pragma once

// ---- Parallel printer ports (the BIOS printer service) ----------------------
//
// Ports 0-2 are LPT1-LPT3. Every call returns the port's status byte, a
// combination of the bits below; 0x90 is a ready printer (selected, not
// busy). A byte is taken only while the port is selected without paper out,
// time-out or I/O error; otherwise it is lost and the call reports a
// time-out. The machine settings lptN.* say what each port is and where its
// bytes go (docs/printer.md).

enum {
  BIOS_PRN_SEND = 0,    // send one byte
  BIOS_PRN_INIT = 1,    // initialise the port
  BIOS_PRN_STATUS = 2,  // read the status
};

enum {
  PRN_TIMEOUT = 0x01,
  PRN_IO_ERROR = 0x08,
  PRN_SELECTED = 0x10,
  PRN_PAPER_OUT = 0x20,
  PRN_ACK = 0x40,
  PRN_NOT_BUSY = 0x80,
};

// Runs `function` on `port`; `byte` is the byte to send (function 0). A port
// outside 0-2 answers 0; any other function number only reads the status.
int bios_printer(int function, int port, int byte);

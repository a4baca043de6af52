// Shared by the changer's end-to-end tests: controller files, the texts the
// changer prints, and expected screens written as text art plus attribute
// art.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/cp437.h"
#include "tests/support/dospc_run.h"

namespace changer_test {

inline const std::string kController = "C:\\TRELMO4\\GREMP4.EXE";

// The record's stored form: 32..127 <-> 159 - c, other bytes unchanged.
inline std::string stored(const std::string& record) {
  std::string out = record;
  for (char& c : out) {
    unsigned char u = (unsigned char)c;
    if (u >= 32 && u <= 127) c = char(159 - u);
  }
  return out;
}

// The controller's own bytes before the record: varied, so that a shifted
// or cut copy shows.
inline std::string controller_body(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) % 256);
  return s;
}

// A 9999-byte controller file holding `password` in its record.
inline std::string controller(const std::string& password) {
  return controller_body(9993) + stored(password);
}

inline const std::string kComponentTexts =
    "\nRequired Component(s) Missing!!...\n"
    "\nMake sure you have installed correctly and all required files are in C:\\TRELMO4 directory."
    "\nPlease refer to TRELMO4.DOC for assistance."
    "\nOr, contact the author."
    "\n\nProgram aborted.";
inline const std::string kNotFoundTexts =
    "\nCould not find:c:\\trelmo4\\gremp4.exe"
    "\nMake sure all required files are in C:TRELMO4 directory.";
inline const std::string kSizeTexts = "\nUnexpected error occured in managing file size!";
inline const std::string kReadSeekTexts =
    "\nAn Error has occured seeking file."
    "\nPASSWORD SEEKING HAS FAILED."
    "\nYou may try again, or contact the author."
    "\nProgram aborted!";
inline const std::string kStoreSeekTexts =
    "\nAn Error has occured seeking file."
    "\nPASSWORD RECORDING HAS FAILED."
    "\nYou may try again, or contact the author."
    "\nProgram aborted!";
inline const std::string kStoreWriteTexts =
    "\nAn Error has occured writing file."
    "\nPASSWORD RECORDING HAS FAILED."
    "\nYou may try again, or contact the author."
    "\nProgram aborted!";
inline const std::string kEscapeTexts =
    "\nYou have pressed Escape to abort changing a new password at this time."
    "\nThe existing password is unchanged."
    "\nYou can rerun this program at a convenient time."
    "\n\nSee you soon.\n";
inline const std::string kIncorrectText = "\nPress any key to end this session.";

// An expected screen. Text rows are UTF-8 look-alikes, padded with blanks
// to 80 cells; attribute rows are 80 legend characters each:
//   .  0x07 light grey on black (a fresh machine)
//   -  the background an entry screen was cleared in (given per comparison)
//   f  0x70 black on light grey      b  0x71 blue on light grey
//   L  0x8E blinking yellow on black A  0xF0 blinking black on light grey
//   W  0x7F white on light grey      r  0x74 red on light grey
//   w  0x0F white on black           y  0x0E yellow on black
//   P  0x1E yellow on blue
struct Art {
  std::vector<std::string> text;
  std::vector<std::string> attr;
};

inline int legend(char c, int background) {
  switch (c) {
    case '.': return 0x07;
    case '-': return background;
    case 'f': return 0x70;
    case 'b': return 0x71;
    case 'L': return 0x8E;
    case 'A': return 0xF0;
    case 'W': return 0x7F;
    case 'r': return 0x74;
    case 'w': return 0x0F;
    case 'y': return 0x0E;
    case 'P': return 0x1E;
  }
  return -1;
}

// The same art with `text` (and its attribute) put at (col, row): for the
// echo states of an entry field.
inline Art with_cells(Art art, int col, int row, const std::u32string& text, char attr) {
  std::u32string line = pc::utf32_of(art.text[row - 1]);
  line.resize(80, U' ');
  for (size_t i = 0; i < text.size(); ++i) {
    line[col - 1 + i] = text[i];
    art.attr[row - 1][col - 1 + i] = attr;
  }
  art.text[row - 1] = pc::utf8_of(line);
  return art;
}

// Text art on a screen reset (white on black) everywhere.
inline Art on_reset_screen(std::vector<std::string> rows) {
  rows.resize(25);
  return Art{rows, std::vector<std::string>(25, std::string(80, 'w'))};
}

// Compares a screen cell by cell, characters and attributes, and the cursor.
inline void expect_screen(const testpc::Screen& s, const Art& art, int cursor_col, int cursor_row,
                          int background = 0x07) {
  ASSERT_EQ(art.text.size(), 25u);
  ASSERT_EQ(art.attr.size(), 25u);
  ASSERT_EQ(s.text.size(), 25u);
  for (int r = 1; r <= 25; ++r) {
    std::u32string want = pc::utf32_of(art.text[r - 1]);
    ASSERT_LE(want.size(), 80u) << "art row " << r;
    want.resize(80, U' ');
    EXPECT_EQ(s.row(r), pc::utf8_of(want)) << "text of row " << r;
    const std::string& attrs = art.attr[r - 1];
    ASSERT_EQ(attrs.size(), 80u) << "attribute art row " << r;
    for (int c = 1; c <= 80; ++c) {
      int expected = legend(attrs[c - 1], background);
      ASSERT_GE(expected, 0) << "legend '" << attrs[c - 1] << "' at " << c << "," << r;
      if (s.attr_at(c, r) != expected) {
        ADD_FAILURE() << "attribute at column " << c << " row " << r << ": 0x" << std::hex
                      << int(s.attr_at(c, r)) << ", expected 0x" << expected;
        break;  // one report per row
      }
    }
  }
  EXPECT_EQ(s.cursor_col, cursor_col);
  EXPECT_EQ(s.cursor_row, cursor_row);
  EXPECT_TRUE(s.cursor_visible);
}

// Machine time of each event of one kind.
inline std::vector<long long> times_of(const testpc::Run& run, const std::string& ev) {
  std::vector<long long> t;
  for (const testpc::Event& e : run.of(ev)) t.push_back(e.t);
  return t;
}

}  // namespace changer_test

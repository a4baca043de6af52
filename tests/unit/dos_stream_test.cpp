// DOS streams: text and byte translation, Ctrl-Z, lines and words,
// switching between reading and writing, positions, the stream limit, and
// standard output on the console, redirected and traced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_stream.h"
#include "tests/unit/dos_host_files.h"

namespace {

using dostest::get;
using dostest::on_c;
using dostest::put;

class DosStreamTest : public ::testing::Test {
 protected:
  // Everything dos_fgetc gives until the end.
  std::string read_all(const std::string& bytes, const char* mode) {
    put(on_c(m, "IN.TXT"), bytes);
    DOSFILE* f = dos_fopen("C:\\IN.TXT", mode);
    EXPECT_NE(f, nullptr);
    std::string r;
    for (int c; (c = dos_fgetc(f)) != DOS_EOF;) r += char(c);
    EXPECT_TRUE(dos_feof(f));
    EXPECT_EQ(dos_fgetc(f), DOS_EOF);  // the end stays the end
    EXPECT_EQ(dos_fclose(f), 0);
    return r;
  }
  // The file that `write` makes through a stream opened with `mode`.
  template <class F>
  std::string written(const char* mode, F write) {
    DOSFILE* f = dos_fopen("C:\\OUT.TXT", mode);
    EXPECT_NE(f, nullptr);
    write(f);
    EXPECT_EQ(dos_fclose(f), 0);
    return get(on_c(m, "OUT.TXT"));
  }
  TestMachine m;
};

TEST_F(DosStreamTest, TextReadingDropsCrAndStopsAtCtrlZ) {
  const struct {
    std::string bytes;
    const char* mode;
    std::string seen;
  } cases[] = {
      {"a\r\nb\r\n", "r", "a\nb\n"},
      {"a\rb\r\r\nc", "rt", "ab\nc"},
      {"ab\x1a" "cd\r\n", "r", "ab"},
      {"\x1a" "abc", "r", ""},
      {"a\r\nb\x1a" "c", "rb", "a\r\nb\x1a" "c"},
      {std::string("\0\xff\r", 3), "rb", std::string("\0\xff\r", 3)},
      {"", "r", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(read_all(k.bytes, k.mode), k.seen) << k.mode << " " << k.bytes;
}

TEST_F(DosStreamTest, CtrlZEndsUntilTheStreamIsMoved) {
  put(on_c(m, "IN.TXT"), "ab\x1a" "cd");
  DOSFILE* f = dos_fopen("C:\\IN.TXT", "r");
  EXPECT_EQ(dos_fgetc(f), 'a');
  EXPECT_EQ(dos_fgetc(f), 'b');
  EXPECT_EQ(dos_fgetc(f), DOS_EOF);
  EXPECT_EQ(dos_fgetc(f), DOS_EOF);
  EXPECT_EQ(dos_ftell(f), 2);  // at the mark
  dos_rewind(f);
  EXPECT_FALSE(dos_feof(f));
  EXPECT_EQ(dos_fgetc(f), 'a');
  ASSERT_EQ(dos_fseek(f, 3, DOS_SEEK_SET), 0);  // past the mark, the rest is readable
  EXPECT_EQ(dos_fgetc(f), 'c');
  dos_fclose(f);
}

TEST_F(DosStreamTest, TextWritingPutsCrBeforeLf) {
  auto text = [](DOSFILE* f) {
    dos_fputs("one\ntwo", f);
    dos_fputc('\n', f);
    dos_fprintf(f, "%d\n", 42);
    dos_fputc('\r', f);
  };
  EXPECT_EQ(written("w", text), "one\r\ntwo\r\n42\r\n\r");
  EXPECT_EQ(written("wt", text), "one\r\ntwo\r\n42\r\n\r");
  EXPECT_EQ(written("wb", text), "one\ntwo\n42\n\r");
}

// Larger than a buffer, so the refills and flushes in the middle count.
TEST_F(DosStreamTest, LargeFilesSurviveBufferBoundaries) {
  std::mt19937 rng(7);
  std::string bytes(700001, '\0');
  for (char& c : bytes) {
    c = char(rng() % 4 == 0 ? '\n' : rng() % 256);
    if (c == 26) c = 'z';  // no end mark: the text read must run to the end
  }
  std::string crlf;
  for (char c : bytes) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto all = [&](DOSFILE* f) {
    for (char c : bytes) ASSERT_EQ(dos_fputc((unsigned char)c, f), (unsigned char)c);
  };
  EXPECT_EQ(written("wb", all), bytes);
  EXPECT_EQ(written("w", all), crlf);
  EXPECT_EQ(read_all(bytes, "rb"), bytes);
  std::string no_cr;  // text reading of the CR LF file drops every CR
  for (char c : crlf)
    if (c != '\r') no_cr += c;
  EXPECT_EQ(read_all(crlf, "r"), no_cr);
}

// A loop's reader and writer see and make exactly the bytes that dos_fgetc
// and dos_fputc do, in both modes and across buffer boundaries, and hand the
// position back so that the single-byte calls continue where they stopped.
TEST_F(DosStreamTest, ReaderAndWriterMatchTheSingleByteCalls) {
  std::mt19937 rng(11);
  std::string bytes(600003, '\0');
  for (char& c : bytes) c = char(rng() % 5 == 0 ? '\n' : rng() % 256);
  bytes[1000] = '\x1a';  // text reading ends here
  for (const char* mode : {"b", "t"}) {
    put(on_c(m, "IN.TXT"), bytes);
    std::string single, looped;
    DOSFILE* f = dos_fopen("C:\\IN.TXT", (std::string("r") + mode).c_str());
    for (int c; (c = dos_fgetc(f)) != DOS_EOF;) single += char(c);
    dos_rewind(f);
    {
      DosReader in(f);
      for (int c; (c = in.get()) != DOS_EOF;) looped += char(c);
    }
    EXPECT_TRUE(dos_feof(f)) << mode;
    EXPECT_EQ(looped, single) << mode;
    dos_fclose(f);

    auto with_fputc = written((std::string("w") + mode).c_str(), [&](DOSFILE* out) {
      for (char c : looped) ASSERT_EQ(dos_fputc((unsigned char)c, out), (unsigned char)c);
    });
    auto with_writer = written((std::string("w") + mode).c_str(), [&](DOSFILE* out) {
      DosWriter w(out);
      for (char c : looped) ASSERT_EQ(w.put((unsigned char)c), (unsigned char)c);
    });
    EXPECT_EQ(with_writer, with_fputc) << mode;
  }
}

TEST_F(DosStreamTest, ReaderAndWriterHandThePositionBack) {
  put(on_c(m, "REC.BIN"), "0123456789");
  DOSFILE* f = dos_fopen("C:\\REC.BIN", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fgetc(f), '0');
  {
    DosReader in(f);
    EXPECT_EQ(in.get(), '1');
    EXPECT_EQ(in.get(), '2');
  }
  EXPECT_EQ(dos_ftell(f), 3);
  EXPECT_EQ(dos_fgetc(f), '3');
  {
    DosWriter out(f);  // switches to writing at offset 4
    EXPECT_EQ(out.put('X'), 'X');
    EXPECT_EQ(out.put('Y'), 'Y');
  }
  EXPECT_EQ(dos_ftell(f), 6);
  EXPECT_EQ(dos_fputc('Z', f), 'Z');
  EXPECT_EQ(dos_fgetc(f), '7');
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(get(on_c(m, "REC.BIN")), "0123XYZ789");

  // A stream opened for reading refuses the writer's bytes, as it refuses
  // dos_fputc's, and says so.
  f = dos_fopen("C:\\REC.BIN", "rb");
  {
    DosWriter out(f);
    EXPECT_EQ(out.put('a'), DOS_EOF);
    EXPECT_EQ(out.put('b'), DOS_EOF);
  }
  EXPECT_TRUE(dos_ferror(f));
  EXPECT_EQ(dos_fgetc(f), '0');
  dos_fclose(f);
}

TEST_F(DosStreamTest, FgetsKeepsTheLineEndAndHonoursTheSize) {
  put(on_c(m, "IN.TXT"), "line one\r\nline two\r\nlast");
  DOSFILE* f = dos_fopen("C:\\IN.TXT", "r");
  const struct {
    int n;
    const char* got;  // nullptr: end of file
  } steps[] = {{100, "line one\n"}, {5, "line"}, {1, ""}, {100, " two\n"},
               {3, "la"},           {100, "st"}, {100, nullptr}};
  for (const auto& s : steps) {
    char buf[100];
    std::memset(buf, 'Z', sizeof buf);
    char* r = dos_fgets(buf, s.n, f);
    if (!s.got) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_EQ(r, buf);
      EXPECT_STREQ(buf, s.got);
    }
  }
  dos_fclose(f);
}

TEST_F(DosStreamTest, GetwReadsLowByteFirst) {
  put(on_c(m, "IN.BIN"), std::string("\x34\x12\xff\xff\x07", 5));
  DOSFILE* f = dos_fopen("C:\\IN.BIN", "rb");
  EXPECT_EQ(dos_getw(f), 0x1234);
  EXPECT_EQ(dos_getw(f), 0xFFFF);
  EXPECT_FALSE(dos_feof(f));
  EXPECT_EQ(dos_getw(f), DOS_EOF);  // one byte is no word
  EXPECT_TRUE(dos_feof(f));
  dos_fclose(f);
}

TEST_F(DosStreamTest, UpdateModeSwitchesBetweenReadingAndWriting) {
  put(on_c(m, "REC.BIN"), "0123456789");
  DOSFILE* f = dos_fopen("C:\\REC.BIN", "r+b");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_fgetc(f), '0');
  EXPECT_EQ(dos_fgetc(f), '1');
  EXPECT_EQ(dos_fputc('X', f), 'X');  // lands at offset 2
  EXPECT_EQ(dos_ftell(f), 3);
  EXPECT_EQ(dos_fgetc(f), '3');
  ASSERT_EQ(dos_fseek(f, -3, DOS_SEEK_END), 0);
  for (char c : std::string("abc")) dos_fputc(c, f);
  ASSERT_EQ(dos_fseek(f, 0, DOS_SEEK_SET), 0);
  char buf[20];
  ASSERT_NE(dos_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "01X3456abc");
  EXPECT_EQ(dos_fputc('E', f), 'E');  // at the end: extends the file
  EXPECT_EQ(dos_fclose(f), 0);
  EXPECT_EQ(get(on_c(m, "REC.BIN")), "01X3456abcE");
}

TEST_F(DosStreamTest, SeekTellRewind) {
  put(on_c(m, "IN.TXT"), "0123456789");
  DOSFILE* f = dos_fopen("C:\\IN.TXT", "rb");
  const struct {
    long off;
    int whence;
    long pos;
    int next;
  } steps[] = {{3, DOS_SEEK_SET, 3, '3'}, {-2, DOS_SEEK_CUR, 2, '2'}, {-1, DOS_SEEK_END, 9, '9'},
               {0, DOS_SEEK_END, 10, DOS_EOF}, {12, DOS_SEEK_SET, 12, DOS_EOF}};
  for (const auto& s : steps) {
    ASSERT_EQ(dos_fseek(f, s.off, s.whence), 0);
    EXPECT_EQ(dos_ftell(f), s.pos);
    EXPECT_EQ(dos_fgetc(f), s.next);
  }
  EXPECT_EQ(dos_fseek(f, -20, DOS_SEEK_END), -1);
  dos_rewind(f);
  EXPECT_EQ(dos_ftell(f), 0);
  EXPECT_EQ(dos_fgetc(f), '0');
  dos_fclose(f);

  // text mode counts file bytes, CRs included; writes count before the flush
  DOSFILE* w = dos_fopen("C:\\OUT.TXT", "w+");
  dos_fputs("a\nb", w);
  EXPECT_EQ(dos_ftell(w), 4);
  dos_rewind(w);
  EXPECT_EQ(dos_fgetc(w), 'a');
  EXPECT_EQ(dos_fgetc(w), '\n');
  EXPECT_EQ(dos_ftell(w), 3);
  dos_fclose(w);
}

TEST_F(DosStreamTest, OpenModes) {
  put(on_c(m, "LOG.TXT"), "old\r\n");
  DOSFILE* f = dos_fopen("C:\\LOG.TXT", "a");
  dos_fputs("new\n", f);
  dos_fclose(f);
  EXPECT_EQ(get(on_c(m, "LOG.TXT")), "old\r\nnew\r\n");
  f = dos_fopen("C:\\FRESH.TXT", "ab");  // append creates
  ASSERT_NE(f, nullptr);
  dos_fclose(f);
  EXPECT_EQ(get(on_c(m, "FRESH.TXT")), "");

  const struct {
    const char* path;
    const char* mode;
    int err;
  } refused[] = {{"C:\\NONE.TXT", "r", DOS_ENOENT}, {"C:\\NONE.TXT", "r+", DOS_ENOENT},
                 {"C:\\LOG.TXT", "x", DOS_EINVAL},  {"C:\\LOG.TXT", "rq", DOS_EINVAL},
                 {"C:\\NODIR\\A.TXT", "w", DOS_ENOPATH}};
  for (const auto& k : refused) {
    EXPECT_EQ(dos_fopen(k.path, k.mode), nullptr) << k.mode;
    EXPECT_EQ(dos_errno(), k.err) << k.mode;
  }
  EXPECT_EQ(get(on_c(m, "LOG.TXT")), "old\r\nnew\r\n");  // "r" modes did not create or empty

  // a stream opened for one direction refuses the other
  f = dos_fopen("C:\\LOG.TXT", "r");
  EXPECT_EQ(dos_fputc('x', f), DOS_EOF);
  EXPECT_TRUE(dos_ferror(f));
  dos_fclose(f);
  f = dos_fopen("C:\\LOG.TXT", "a");
  EXPECT_EQ(dos_fgetc(f), DOS_EOF);
  dos_fclose(f);
}

TEST_F(DosStreamTest, AtMostFifteenFileStreamsAndCloseAll) {
  std::vector<DOSFILE*> open;
  for (int i = 0; i < 15; i++) {
    std::string name = "C:\\F" + std::to_string(i) + ".TXT";
    DOSFILE* f = dos_fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr) << i;
    dos_fputs("x\n", f);
    open.push_back(f);
  }
  EXPECT_EQ(dos_fopen("C:\\ONE.TXT", "w"), nullptr);
  EXPECT_EQ(dos_errno(), DOS_EMFILE);
  EXPECT_STREQ(dos_strerror(dos_errno()), "Too many open files");
  EXPECT_EQ(dos_fcloseall(), 15);
  EXPECT_EQ(get(on_c(m, "F14.TXT")), "x\r\n");  // flushed on the way
  DOSFILE* f = dos_fopen("C:\\ONE.TXT", "w");
  EXPECT_NE(f, nullptr);
  dos_fclose(f);
}

// ---- Standard output ------------------------------------------------------

std::string screen_row(int row, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += char(pc::proc().st->video[((row - 1) * 80 + i) * 2]);
  return s;
}

TEST_F(DosStreamTest, StdoutGoesToTheConsoleWithCrLfAndIsTraced) {
  std::string trace = m.host("trace.jsonl");
  pc::machine_trace_to(::open(trace.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644));
  pc::MachineState* st = m.st();
  st->cursor_col = 0;
  st->cursor_row = 0;
  dos_printf("Hello\n%s", "World");
  dos_fputc('!', dos_stdout());
  dos_fputs("err\n", dos_stderr());
  pc::machine_trace_to(-1);
  EXPECT_EQ(screen_row(1, 5), "Hello");
  EXPECT_EQ(screen_row(2, 9), "World!err");  // LF went out as CR LF
  std::string t = get(trace);
  EXPECT_NE(t.find("\"ev\":\"stdout\",\"text\":\"Hello\\nWorld\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"ev\":\"stdout\",\"text\":\"!\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"ev\":\"stderr\",\"text\":\"err\\n\""), std::string::npos) << t;
}

TEST_F(DosStreamTest, RedirectedStandardStreamsAppendToHostFiles) {
  pc::MachineState* st = m.st();
  std::string out = m.host("out.txt"), err = m.host("err.txt");
  put(out, "before\r\n");
  std::strcpy(st->stdout_path, out.c_str());
  std::strcpy(st->stderr_path, err.c_str());
  std::string screen = screen_row(1, 80);
  dos_printf("\nCould not find:%s", "c:\\x");
  dos_fputs("NAME: Permission denied\n", dos_stderr());
  EXPECT_EQ(get(out), "before\r\n\r\nCould not find:c:\\x");
  EXPECT_EQ(get(err), "NAME: Permission denied\r\n");
  EXPECT_EQ(screen_row(1, 80), screen);
}

}  // namespace

// probe: a tiny DOS program for the launcher's tests. Its arguments are a
// list of commands, run in order:
//   keys N        read N keys without echo, print each as [CODE]
//   echo N        read N keys with echo
//   waiting       print <1> when a key is waiting, else <0>
//   wait MS       wait MS milliseconds
//   now           print @MS, the machine time
//   tone HZ       sound the speaker at HZ
//   silence       turn the speaker off
//   goto COL ROW  move the cursor (1-based)
//   color ATTR    set foreground and background from an attribute byte
//   text WORD     write WORD at the cursor
//   byte N        write the character with code N at the cursor
//   cursor hidden|normal|solid
//   clear         clear the screen
//   attr PATH     print the DOS attributes of PATH as {N}
//   name          print argv[0] as (NAME)
//   env NAME      print the environment's NAME as =VALUE (=? when not set)
//   input N       read N lines of standard input, print each as |LINE| (its
//                 line end left out), or |EOF| at the end
//   exit N        end with exit code N
//   crash         die by SIGABRT
//   restart       restart the machine (a warm start, as the installer asks)
//   spawn PROG ...  start PROG with the rest of the arguments, wait, print {CODE}
//                   (or {-1:ERRNO} when it could not start); ends the list
//   exec PROG ...   start PROG in place of the probe; on failure print
//                   {-1:ERRNO} and end with code 3
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_env.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_process.h"
#include "platform/dos_stream.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/restart.h"
#include "platform/speaker.h"

namespace {

int number(const char* s) { return (int)std::strtol(s, nullptr, 0); }

}  // namespace

int program_main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* cmd = argv[i];
    const char* a = i + 1 < argc ? argv[i + 1] : "0";
    const char* b = i + 2 < argc ? argv[i + 2] : "0";
    if (!std::strcmp(cmd, "keys")) {
      for (int n = number(a); n > 0; --n) dos_printf("[%d]", kbd_get_key());
      ++i;
    } else if (!std::strcmp(cmd, "echo")) {
      for (int n = number(a); n > 0; --n) kbd_get_key_echo();
      ++i;
    } else if (!std::strcmp(cmd, "waiting")) {
      dos_printf("<%d>", kbd_key_waiting());
    } else if (!std::strcmp(cmd, "wait")) {
      clk_wait((unsigned)number(a));
      ++i;
    } else if (!std::strcmp(cmd, "tone")) {
      spk_tone((unsigned)number(a));
      ++i;
    } else if (!std::strcmp(cmd, "silence")) {
      spk_silence();
    } else if (!std::strcmp(cmd, "now")) {
      dos_printf("@%llu", clk_now_ms());
    } else if (!std::strcmp(cmd, "goto")) {
      con_goto_xy(number(a), number(b));
      i += 2;
    } else if (!std::strcmp(cmd, "color")) {
      int attr = number(a);
      con_text_color(attr & 0x8F);
      con_text_background((attr >> 4) & 7);
      ++i;
    } else if (!std::strcmp(cmd, "text")) {
      con_put_text(a);
      ++i;
    } else if (!std::strcmp(cmd, "byte")) {
      con_put_char(number(a));
      ++i;
    } else if (!std::strcmp(cmd, "cursor")) {
      con_set_cursor(!std::strcmp(a, "hidden") ? CON_CURSOR_HIDDEN
                     : !std::strcmp(a, "solid") ? CON_CURSOR_SOLID
                                                 : CON_CURSOR_NORMAL);
      ++i;
    } else if (!std::strcmp(cmd, "clear")) {
      con_clear();
    } else if (!std::strcmp(cmd, "attr")) {
      dos_printf("{%d}", dos_get_attributes(a));
      ++i;
    } else if (!std::strcmp(cmd, "env")) {
      const char* value = dos_getenv(a);
      dos_printf("=%s", value ? value : "?");
      ++i;
    } else if (!std::strcmp(cmd, "input")) {
      for (int n = number(a); n > 0; --n) {
        char line[256];
        if (!dos_fgets(line, sizeof line, dos_stdin())) {
          dos_printf("|EOF|");
          continue;
        }
        line[std::strcspn(line, "\n")] = 0;
        dos_printf("|%s|", line);
      }
      ++i;
    } else if (!std::strcmp(cmd, "restart")) {
      bios_set_reset_flag(BIOS_RESET_WARM);
      bios_jump_reset_entry();
    } else if (!std::strcmp(cmd, "name")) {
      dos_printf("(%s)", argv[0]);
    } else if (!std::strcmp(cmd, "exit")) {
      return number(a);
    } else if (!std::strcmp(cmd, "crash")) {
      std::abort();
    } else if (!std::strcmp(cmd, "restart")) {
      bios_jump_reset_entry();
    } else if (!std::strcmp(cmd, "spawn") || !std::strcmp(cmd, "exec")) {
      // The child's argv: its name, then every argument after it.
      char** child = argv + i + 1;
      if (!*child) return 1;
      if (!std::strcmp(cmd, "exec")) {
        dos_exec(child[0], child);
        dos_printf("{-1:%d}", dos_errno());
        return 3;
      }
      int code = dos_spawn_wait(child[0], child);
      if (code < 0) dos_printf("{-1:%d}", dos_errno());
      else dos_printf("{%d}", code);
      return 0;
    } else {
      dos_printf("probe: unknown command %s\n", cmd);
      return 1;
    }
  }
  return 0;
}

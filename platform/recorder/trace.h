// The run's trace: JSON Lines, one event a line, each with the machine time.
// Every process of the machine appends to the same file, so events of a
// child program land in place, in order.
#pragma once
#include <string>
#include <string_view>

namespace pc {

// Builds one event: TraceEvent("tone").num("hz", 200).emit();
class TraceEvent {
 public:
  explicit TraceEvent(const char* ev);
  TraceEvent& num(const char* key, long long value);
  // A text of DOS bytes: code page 437 shown as Unicode, control bytes escaped.
  TraceEvent& dos_text(const char* key, std::string_view bytes);
  // A text that is already UTF-8.
  TraceEvent& str(const char* key, std::string_view utf8);
  TraceEvent& boolean(const char* key, bool value);
  // A value that is already JSON.
  TraceEvent& raw(const char* key, std::string_view json);
  void emit();

 private:
  std::string line_;
};

bool trace_enabled();
// JSON string literal (with quotes) of UTF-8 text.
std::string json_quote(std::string_view utf8);
// The screen as JSON: {"rows":[25 strings],"attrs":[25 strings of 160 hex
// digits],"cursor":[col,row],"cursor_visible":true}; col and row 1-based.
std::string screen_json();

}  // namespace pc

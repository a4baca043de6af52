// The run's trace: JSON Lines, one machine event a line, each with the
// machine time. Every process of the machine appends to the same file, so
// events of a child program land in place, in order. The trace writer is a
// subscriber of the machine's event bus (platform/events/machine_events.h).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/events/machine_events.h"

namespace pc {

// The subscriber that writes every traced event to `fd` (open for
// appending; the writer does not own it).
std::unique_ptr<EventSubscriber> trace_writer_open(int fd);

// JSON string literal (with quotes) of UTF-8 text; bytes that are not
// valid UTF-8 are taken as code page 437, so the line is always valid JSON.
std::string json_quote(std::string_view utf8);
// JSON string literal of bytes of the machine (code page 437).
std::string json_quote_dos(std::string_view bytes);
// The screen as JSON: {"rows":[25 strings],"attrs":[25 strings of 160 hex
// digits],"cursor":[col,row],"cursor_visible":true}; col and row 1-based.
std::string screen_json();

}  // namespace pc

// A small JSON reader, enough for the trace: objects, arrays, strings with
// escapes (\uXXXX with surrogate pairs), numbers, true, false, null.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testpc::json {

struct Value {
  enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  bool boolean = false;
  double number = 0;
  long long integer = 0;  // the number when it is a whole number
  std::string text;       // STRING: decoded UTF-8
  std::vector<Value> items;
  std::map<std::string, Value> fields;

  // The field `key` of an object, or nullptr.
  const Value* get(const std::string& key) const;
};

// Parses one JSON text; false with `err` (and the byte offset) when it is
// not valid JSON.
bool parse(const std::string& text, Value& out, std::string& err);

}  // namespace testpc::json

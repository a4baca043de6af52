// Recursive-descent JSON reader for the trace's lines.
#include "tests/support/json.h"

#include "platform/video/cp437.h"

#include <cmath>
#include <cstdlib>

namespace testpc::json {
namespace {

// The parsing methods share one cursor, pos_. Each is entered with it on the first character of
// its piece and leaves it just past what it accepted. A false from one is passed straight up and
// ends the parse, so nothing is ever rewound. The text is held by reference and must outlive the
// Reader.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  bool document(Value& out) {
    if (!value(out, 0)) return false;
    skip_blanks();
    return pos_ == s_.size() || fail("text after the value");
  }
  std::string error() const { return err_ + " at byte " + std::to_string(pos_); }

 private:
  const std::string& s_;
  size_t pos_ = 0;
  std::string err_;

  // Returns false so that a caller can fail in one statement. The first reason is kept, and pos_
  // stays where the parse stopped, which is the offset error() reports.
  bool fail(const char* why) {
    if (err_.empty()) err_ = why;
    return false;
  }
  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (s_.compare(pos_, n, word) != 0) return fail("unknown literal");
    pos_ += n;
    return true;
  }

  // Chooses the parser from the first character after any blanks. The outermost value has depth 0
  // and each container adds one, so 65 arrays inside each other still parse, while a value inside
  // the innermost is refused. This bounds the recursion through object() and array().
  bool value(Value& out, int depth) {
    if (depth > 64) return fail("nested too deeply");
    skip_blanks();
    if (pos_ >= s_.size()) return fail("unexpected end");
    char c = s_[pos_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.kind = Value::STRING;
      return string(out.text);
    }
    if (c == 't') {
      out.kind = Value::BOOL;
      out.boolean = true;
      return literal("true");
    }
    // boolean is not written here: it relies on `out` being a fresh Value, as parse(), object()
    // and array() provide.
    if (c == 'f') {
      out.kind = Value::BOOL;
      return literal("false");
    }
    if (c == 'n') {
      out.kind = Value::NUL;
      return literal("null");
    }
    // Whatever is left has to be a number, so a stray character ends as "expected a value". That
    // is also how the trailing comma of [1,] is refused.
    return number(out);
  }

  bool object(Value& out, int depth) {
    out.kind = Value::OBJECT;
    ++pos_;
    skip_blanks();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_blanks();
      std::string key;
      if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a field name");
      if (!string(key)) return false;
      skip_blanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return fail("expected ':'");
      ++pos_;
      Value v;
      if (!value(v, depth + 1)) return false;
      // A repeated name overwrites the earlier value, so the last one wins. After a comma the loop
      // demands another name, which makes {"a":1,} an error.
      out.fields[key] = std::move(v);
      skip_blanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool array(Value& out, int depth) {
    out.kind = Value::ARRAY;
    ++pos_;
    skip_blanks();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      Value v;
      if (!value(v, depth + 1)) return false;
      out.items.push_back(std::move(v));
      skip_blanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  // Checks the length once, then shifts in four bits per digit: 00e9 goes 0, 0, 0xE, 0xE9. `out`
  // is written only when all four digits are good.
  bool hex4(unsigned* out) {
    if (pos_ + 4 > s_.size()) return fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
      else return fail("bad hex digit in \\u escape");
    }
    *out = v;
    return true;
  }


  bool string(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= s_.size()) return fail("unterminated string");
      // Unsigned, so that the bytes of a UTF-8 sequence, 0x80 and up, are not taken for control
      // characters below. They are copied through as they are, without a check of the encoding.
      unsigned char c = (unsigned char)s_[pos_++];
      if (c == '"') return true;
      if (c < 0x20) return fail("control character in a string");
      if (c != '\\') {
        out += char(c);
        continue;
      }
      if (pos_ >= s_.size()) return fail("unterminated escape");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned u;
          if (!hex4(&u)) return false;
          if (u >= 0xD800 && u < 0xDC00) {
            unsigned lo;
            if (s_.compare(pos_, 2, "\\u") != 0) return fail("lone high surrogate");
            pos_ += 2;
            if (!hex4(&lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return fail("bad low surrogate");
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return fail("lone low surrogate");
          }
          pc::utf8_append(out, char32_t(u));
          break;
        }
        default: return fail("unknown escape");
      }
    }
  }

  bool number(Value& out) {
    size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    auto digits = [&] {
      size_t b = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > b;
    };
    if (!digits()) return fail("expected a value");
    bool whole = true;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      whole = false;
      if (!digits()) return fail("digits expected after '.'");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      whole = false;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return fail("digits expected in the exponent");
    }
    std::string t = s_.substr(start, pos_ - start);
    out.kind = Value::NUMBER;
    out.number = std::strtod(t.c_str(), nullptr);
    // Whole numbers are read from the digits again, because a double loses exactness above 2^53:
    // 9007199254740993 keeps its last digit here but not in `number`. With a fraction or an
    // exponent the double is rounded, halves away from zero, so 2.5 gives 3.
    out.integer = whole ? std::strtoll(t.c_str(), nullptr, 10) : (long long)std::llround(out.number);
    return true;
  }
};

}  // namespace

const Value* Value::get(const std::string& key) const {
  auto it = fields.find(key);
  return it == fields.end() ? nullptr : &it->second;
}

// `out` is cleared first, so nothing of an earlier parse remains. After a failure it may hold the
// part read so far; `err` is written only then.
bool parse(const std::string& text, Value& out, std::string& err) {
  out = Value{};
  Reader r(text);
  if (r.document(out)) return true;
  err = r.error();
  return false;
}

}  // namespace testpc::json

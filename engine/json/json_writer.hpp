#pragma once
// Writes JSON text member by member, in the order the members are given, as the files the
// engine keeps (the analytics log, the notifications file) have always been written: the text
// is the same, byte for byte, as nlohmann's dump of the same values with its "replace" error
// handler, so files written by earlier versions and by this writer read alike everywhere.
//   - compact (indent < 0): {"a":1,"b":[1,2]}; indented: a newline and `indent` more spaces
//     per level before each member, ": " after a key, "{}" and "[]" when empty;
//   - texts: '"', '\\' and control characters escaped (\n, \t, ..., \u001f), everything else
//     as it is; a byte that is not part of valid UTF-8 becomes U+FFFD;
//   - whole numbers as they are; other numbers in the digits nlohmann's Grisu2 picks (they
//     read back exactly), "1.0" for a whole double, an exponent ("1e+20", "1.5e-05") outside
//     1e-4 .. 1e15; not-a-number and the infinities as null.
// Only the building blocks (small functions, no value tree), so it costs the web build little.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json {

class Writer {
  public:
    explicit Writer(int indent = -1) : indent_(indent) {}

    Writer& BeginObject();
    Writer& EndObject();
    Writer& BeginList();
    Writer& EndList();
    // The key of the next member of the object being written.
    Writer& Key(std::string_view key);

    Writer& Text(std::string_view text);
    Writer& Integer(int64_t value);
    Writer& Number(double value);
    Writer& Bool(bool value);
    Writer& Null();

    // The text written so far.
    const std::string& Result() const { return out_; }

  private:
    // Before a value: the comma and line break its place needs, or nothing after a key.
    void BeforeValue();
    Writer& Open(char bracket);
    Writer& Close(char bracket);
    void NewLine();

    struct Level {
        bool empty = true;
    };
    int indent_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

// `text` in double quotes with the escapes above.
void AppendQuoted(std::string& out, std::string_view text);
// A number as the writer writes it.
std::string NumberJson(double value);

}  // namespace engine::json

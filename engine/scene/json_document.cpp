/*
 * Turns JSON text into a tree, and turns what goes wrong on the way into a Problem: a JSON path
 * and a message. ReadFile reads the capped bytes and hands them to Parse, which drives a SAX
 * builder; its stack of open containers both builds the tree and spells the path of the value
 * being read. Reading and parsing report failure by returning false, while the Expect checks, run
 * on a finished tree, throw DocumentError. Both kinds spell their paths with KeyPath and
 * IndexPath, so they look alike in a message.
 */
#include "engine/scene/json_document.hpp"

#include <cctype>
#include <system_error>
#include <vector>

#include "engine/core/field_codec.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine::json_document {
namespace {

using nlohmann::json;

// Deeper documents are refused before anything walks them recursively.
constexpr size_t kMaxDepth = 200;

bool IsIdentifier(std::string_view key) {
    // The ctype functions are undefined for a negative char, hence the casts. A leading digit is
    // refused, so the key "2x" is written ["2x"] and not .2x.
    if (key.empty() || std::isdigit(static_cast<unsigned char>(key.front()))) return false;
    for (char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// Text of a broken file made fit for a message: control characters, backslashes and bytes that
// are not UTF-8 are written as \xNN.
std::string Printable(std::string_view text) {
    return EscapeForLog(text, text.size());
}

// Length of the UTF-8 character at the start of `text`, or 0 when the bytes there are not one.
// A well-formed sequence has no well-formed shorter start, so the first length that reads as
// UTF-8 is the character's.
size_t Utf8CharacterAt(std::string_view text) {
    // No UTF-8 character is longer than four bytes. The bound by text.size() makes a character cut
    // off at the end of the text, or an empty text, give 0.
    for (size_t length = 1; length <= std::min<size_t>(4, text.size()); ++length) {
        if (IsValidUtf8(text.substr(0, length))) return length;
    }
    return 0;
}

// A path two hundred levels deep says no more than its two ends do.
std::string Shortened(const std::string& path) {
    constexpr size_t kKeep = 40;
    // The shortened form is 40 + 3 + 40 = 83 bytes long, so a path of up to 83 bytes stays whole
    // and one of 84 is cut.
    if (path.size() <= 2 * kKeep + 3) return path;
    return path.substr(0, kKeep) + "..." + path.substr(path.size() - kKeep);
}

std::string LineAndColumn(std::string_view text, size_t position) {
    // The position counts bytes read, so it lies one past the offending byte and the column comes
    // out 1-based: in "{\n x" position 4 gives lineStart 2 and column 2, the x. The clamp keeps
    // the scan inside the text.
    position = std::min(position, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(position - lineStart);
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1,
// column 5: "; the location is reported separately, so only the reason is kept.
std::string ParseReason(const json::exception& ex, const std::string& lastToken) {
    const std::string message = ex.what();
    // These tests look for fragments of nlohmann's wording; if the library words a message
    // differently, it falls through to the general "invalid JSON" reason at the end.
    if (message.find("UTF-8") != std::string::npos) return "text is not valid UTF-8";
    // Id 406 is nlohmann's out_of_range error for a number no double can hold, such as 1e999.
    if (ex.id == 406) return "number too large: " + Printable(lastToken);
    if (message.find("unexpected end of input") != std::string::npos) {
        return "the file ends before the JSON is complete (truncated JSON)";
    }
    std::string reason = message;
    if (size_t colon = reason.find(": "); colon != std::string::npos)
        reason = reason.substr(colon + 2);
    return "invalid JSON: " + Printable(reason);
}

// Builds the document like nlohmann's own parser would, remembering the path to the value
// being read so that a failure can say where it happened.
class TrackingBuilder {
  public:
    explicit TrackingBuilder(std::string_view text) : text_(text) {}

    // The result of each callback tells the parser whether to go on. False stops it without a call
    // to parse_error, so a callback that refuses something fills problem_ itself first.
    bool null() { return Put(json(nullptr)); }
    bool boolean(bool v) { return Put(json(v)); }
    bool number_integer(json::number_integer_t v) { return Put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
    bool string(json::string_t& v) { return Put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& k) {
        Frame& top = frames_.back();
        // nlohmann's own parser would let the last duplicate win. Each value is placed before the
        // next key arrives, so the lookup sees all earlier keys, and Where() gives just the
        // object's path, to which the repeated key is added.
        if (top.node->contains(k)) {
            problem_ = {KeyPath(Where(), k), "key " + Quote(k) + " appears twice"};
            return false;
        }
        top.key = std::move(k);
        top.hasKey = true;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const json::exception& ex) {
        std::string where = Where();
        const std::string at = LineAndColumn(text_, position);
        where = where.empty() ? at : where + " (" + at + ")";
        problem_ = {std::move(where), ParseReason(ex, lastToken)};
        return false;
    }

    json& Result() { return root_; }
    const Problem& Failure() const { return problem_; }

  private:
    // `node` points into the tree under root_. It stays valid because only the innermost container
    // grows: while a child is open, its parent gets no new element that could move it. `key`
    // outlives `hasKey`, since Where() needs it while the member's value is still open.
    struct Frame {
        json* node;
        std::string key;
        bool hasKey = false;
    };

    json* Place(json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& top = frames_.back();
        if (top.node->is_array()) {
            top.node->push_back(std::move(value));
            return &top.node->back();
        }
        json& slot = (*top.node)[top.key];
        slot = std::move(value);
        // From here a failure belongs to the object itself, no longer to the member just stored.
        top.hasKey = false;
        return &slot;
    }

    bool Put(json value) {
        Place(std::move(value));
        return true;
    }

    bool Open(json container) {
        // The root container is level 1, so 200 may be open and the next is refused. The check
        // comes before Place, while Where() still names the spot the container would take.
        if (frames_.size() >= kMaxDepth) {
            problem_ = {Shortened(Where()),
                        "nested more than " + std::to_string(kMaxDepth) + " levels deep"};
            return false;
        }
        // Place runs first, while the parent is still the top frame; the push then makes the new
        // container the target of the following values.
        frames_.push_back(Frame{Place(std::move(container)), {}, false});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    // An open container holds, as its last element or under its current key, the child
    // being read; the innermost one is still waiting for its next element.
    std::string Where() const {
        std::string path;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            const bool innermost = i + 1 == frames_.size();
            if (f.node->is_array()) {
                // An outer list already holds the open child as its last element, so its index is
                // size - 1; the innermost list is waiting for element number size. With
                // {"objects":[{},{"a": read so far, the path is objects[1].a.
                const size_t size = f.node->size();
                path = IndexPath(path, innermost ? size : size - 1);
            } else if (!innermost || f.hasKey) {
                path = KeyPath(path, f.key);
            }
        }
        return path;
    }

    std::string_view text_;
    json root_;
    std::vector<Frame> frames_;
    Problem problem_;
};

}  // namespace

void Fail(std::string where, std::string what) {
    throw DocumentError{Problem{std::move(where), std::move(what)}};
}

void FailField(std::string where, std::string_view message) {
    // Nested lists put one index before another, so the loop moves them all: "fields.points" with
    // "[3]: [1]: bad" becomes "fields.points[3][1]" with "bad". A bracket without "]: " after it
    // stays in the message.
    while (message.size() > 2 && message.front() == '[') {
        const size_t close = message.find("]: ");
        if (close == std::string_view::npos) break;
        where += message.substr(0, close + 1);
        message.remove_prefix(close + 3);
    }
    Fail(std::move(where), std::string(message));
}

std::string Quote(std::string_view text) {
    // Runs of UTF-8 get JSON's escapes; a byte that starts no UTF-8 character gets \xNN, so
    // that the message shows which byte it was.
    std::string quoted = "\"";
    while (!text.empty()) {
        size_t run = 0;
        while (run < text.size()) {
            const size_t length = Utf8CharacterAt(text.substr(run));
            if (length == 0) break;
            run += length;
        }
        // dump() throws on text that is not UTF-8, so it gets only the valid run, and its own
        // quotes are cut off. For the bytes a, 0xFF, b the first round adds a and the escaped
        // byte, the second adds b.
        const std::string escaped = json(std::string(text.substr(0, run))).dump();
        quoted += std::string_view(escaped).substr(1, escaped.size() - 2);
        if (run < text.size()) quoted += Printable(text.substr(run, 1));
        text.remove_prefix(std::min(text.size(), run + 1));
    }
    return quoted + "\"";
}

bool Parse(std::string_view text, json& out, Problem& problem) {
    TrackingBuilder builder(text);
    bool ok = false;
    try {
        // By default sax_parse also refuses text after the end of the value. `out` is assigned
        // only after success, so a failed parse leaves it as it was.
        ok = json::sax_parse(text, &builder);
    } catch (const json::exception& e) {
        problem = {"", "invalid JSON: " + Printable(e.what())};
        return false;
    }
    if (!ok) {
        problem = builder.Failure();
        return false;
    }
    out = std::move(builder.Result());
    return true;
}

std::string DescribeSize(size_t bytes) {
    constexpr size_t kKiB = 1024;
    // A larger unit is used only when it divides evenly, so the message gives the exact cap: 2048
    // is "2 KiB", 1536 stays "1536 bytes".
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool ReadCapped(const std::filesystem::path& file, std::string& bytes, Problem& problem,
                FileCap cap) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        problem = {"", std::filesystem::exists(file, ec) ? "not a regular file" : "no such file"};
        return false;
    }
    if (const std::error_code error = ReadWholeFile(file, cap.bytes, bytes)) {
        // The cap gets a message of its own; other errors carry the system's text.
        problem = {"", error == std::errc::file_too_large
                           ? "the file is larger than " + DescribeSize(cap.bytes) +
                                 ", the cap for " + std::string(cap.kind) + "; it is not read"
                           : "the file cannot be read: " + error.message()};
        return false;
    }
    return true;
}

bool ReadFile(const std::filesystem::path& file, json& out, Problem& problem, FileCap cap) {
    std::string text;
    return ReadCapped(file, text, problem, cap) && Parse(text, out, problem);
}

std::string KeyPath(const std::string& parent, std::string_view key) {
    // A first key gets no dot before it. Quoting other keys keeps "a.b" as one step, ["a.b"],
    // distinct from b inside a.
    if (IsIdentifier(key))
        return parent.empty() ? std::string(key) : parent + "." + std::string(key);
    return parent + "[" + Quote(key) + "]";
}

std::string IndexPath(const std::string& parent, size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

std::string ShownPath(const std::filesystem::path& path) {
    return Printable(path.string());
}

std::string Describe(const std::filesystem::path& file, const Problem& problem) {
    std::string text = ShownPath(file) + ": ";
    if (!problem.where.empty()) text += problem.where + ": ";
    return text + problem.what;
}

const json& ExpectObject(const json& value, const std::string& where, std::string_view what) {
    if (!value.is_object()) {
        Fail(where,
             "expected " + std::string(what) + " (a JSON object), got " + DescribeJson(value));
    }
    return value;
}

const json& ExpectList(const json& value, const std::string& where, std::string_view what) {
    if (!value.is_array()) {
        Fail(where, "expected " + std::string(what) + " (a JSON list), got " + DescribeJson(value));
    }
    return value;
}

const std::string& ExpectText(const json& value, const std::string& where, std::string_view what) {
    if (!value.is_string()) {
        Fail(where, "expected " + std::string(what) + " (a text), got " + DescribeJson(value));
    }
    // A reference into the document, not a copy: it lives only as long as `value` does.
    return value.get_ref<const std::string&>();
}

bool ExpectBool(const json& value, const std::string& where) {
    if (!value.is_boolean()) Fail(where, "expected true or false, got " + DescribeJson(value));
    return value.get<bool>();
}

void ExpectOnlyKeys(const json& object, const std::string& where,
                    std::initializer_list<std::string_view> allowed, std::string_view what) {
    // Check for an object first, as DeclaredType does: items() also walks a list, with the indexes
    // as keys.
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (std::string_view a : allowed) known = known || a == key;
        if (known) continue;
        std::string list;
        for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        Fail(KeyPath(where, key),
             "unknown key " + Quote(key) + " (" + std::string(what) + " takes " + list + ")");
    }
}

const json* Member(const json& object, std::string_view key) {
    // find() gives end() for a value that is not an object, so that returns null too. A member
    // whose value is JSON null still gives a pointer.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace engine::json_document

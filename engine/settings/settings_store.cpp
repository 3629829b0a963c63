/*
 * Keeps integers and texts in memory and mirrors them to a JSON file. Load passes the file through
 * ParseDocument, CheckFormat and ValuesObject before ReadValues fills the map. A file that can be
 * read but not used is copied aside; one that cannot be read is moved aside or, failing that, left
 * in place with saving blocked. Setters change memory and mark the store dirty, and Flush rewrites
 * the whole file. keysAsLoaded_ tracks the keys whose value still comes from the file, so that a
 * value of the wrong type is reported once for each of them.
 */
#include "engine/settings/settings_store.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "engine/log/log.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

using Json = nlohmann::json;

// Written by Serialize and demanded by CheckFormat. Changing it alone makes Load set aside files
// already saved with the old number.
constexpr int kFormat = 1;

// The document is {"format", "values": {key: scalar}}, so nothing legitimate nests deeper than 2
// levels of objects and arrays (the top-level object is level 1). Stopping early keeps a hostile
// "[[[[..." file from costing a node per byte.
constexpr int kMaxDepth = 8;

// Errors that say nothing about the file itself; the next launch will most likely read it.
bool IsPassingShortage(const std::error_code& error) {
    return error == std::errc::too_many_files_open ||
           error == std::errc::too_many_files_open_in_system ||
           error == std::errc::not_enough_memory || error == std::errc::no_buffer_space ||
           error == std::errc::resource_unavailable_try_again || error == std::errc::interrupted;
}

// A reason the whole file cannot be used.
struct FileProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string TypeDescription(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::null:
            return "null";
        default:
            return "a number";
    }
}

// Scalars are shown as written; containers only by kind, since printing them could be huge.
std::string DescribeValue(const Json& value) {
    if (value.is_structured()) return TypeDescription(value);
    return EscapeForLog(value.dump(), 60);
}

std::string QuotedKey(std::string_view key) {
    return "\"" + EscapeForLog(key) + "\"";
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ", which says nothing to
// someone reading the log.
std::string ParseErrorText(const Json::exception& error) {
    std::string_view text = error.what();
    if (!text.empty() && text.front() == '[') {
        const size_t end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

Json ParseDocument(const std::string& bytes) {
    if (bytes.empty()) throw FileProblem("the file is empty");
    // The parser reports a container's start at the depth of the container holding it (0 for
    // the top level), so a container at level `depth + 1` starts here. Checking starts alone
    // counts an empty innermost container like any other.
    const Json::parser_callback_t limit_depth = [](int depth, Json::parse_event_t event, Json&) {
        const bool starts_container =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // In a file of nine "[" the eighth is reported at depth 7 and passes, as 7 + 1 is 8; the
        // ninth comes at depth 8, makes 9 and stops the parse.
        if (starts_container && depth + 1 > kMaxDepth) {
            throw FileProblem("it nests deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        return true;
    };
    // A FileProblem thrown by the callback is not a Json::exception, so it passes the handler
    // below and keeps its own text about nesting.
    try {
        return Json::parse(std::string_view(bytes), limit_depth);
    } catch (const Json::exception& error) {
        throw FileProblem("it is not valid JSON (" + ParseErrorText(error) + ")");
    }
}

void CheckFormat(const Json& document) {
    if (!document.is_object()) {
        throw FileProblem("the top level is " + TypeDescription(document) + ", not an object");
    }
    const auto format = document.find("format");
    if (format == document.end()) throw FileProblem("it has no \"format\" field");
    // is_number_integer also holds for unsigned numbers, which is how the parser stores a plain 1.
    // The number 1.0 and the text "1" are refused. The type test comes first because get() throws
    // on a value that is not a number.
    if (!format->is_number_integer() || format->get<std::int64_t>() != kFormat) {
        throw FileProblem("its \"format\" is " + DescribeValue(*format) + ", but only " +
                          std::to_string(kFormat) + " is understood");
    }
}

// Returns a reference into `document`, which must outlive its use; Load keeps the document in a
// local variable until ReadValues is done.
const Json& ValuesObject(const Json& document) {
    const auto values = document.find("values");
    if (values == document.end()) throw FileProblem("it has no \"values\" field");
    if (!values->is_object()) {
        throw FileProblem("its \"values\" is " + TypeDescription(*values) + ", not an object");
    }
    return *values;
}

// The parser stores non-negative integers as unsigned and negative ones as signed, so both need a
// range check. 2147483647 and -2147483648 are accepted, 2147483648 is not. Fractions, including
// 3.0, are stored as floating point and give no value.
std::optional<int> AsInt32(const Json& value) {
    constexpr auto kMax = std::numeric_limits<int>::max();
    constexpr auto kMin = std::numeric_limits<int>::min();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Compared at 64 bits before narrowing; casting first would wrap 4294967297 to 1 and
        // accept it.
        if (number <= static_cast<std::uint64_t>(kMax)) return static_cast<int>(number);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= kMin && number <= kMax) return static_cast<int>(number);
    }
    return std::nullopt;
}

}  // namespace

// Only remembers the path. The store stays empty until Load is called.
SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::string SettingsStore::Quoted() const {
    return "'" + EscapeForLog(file_.string(), 4096) + "'";
}

// Starts over from an empty store, dropping unsaved changes, and ends with a usable store whatever
// the state of the file. Problems with the file are logged and not passed to the caller.
void SettingsStore::Load() {
    values_.clear();
    keysAsLoaded_.clear();
    dirty_ = false;
    // Lifts the block on saving that an earlier failed read may have set; this read decides anew.
    fileKeptUnread_ = false;
    RemoveStaleTemporaries(file_);
    std::string bytes;
    const std::error_code error = ReadWholeFile(file_, kMaxFileBytes, bytes);
    // No file is the normal state before the first save, so the store stays empty without a
    // warning.
    if (error == std::errc::no_such_file_or_directory) return;
    // A file over the size limit can still be read, so it goes on to the branch that copies it
    // aside. Other errors mean the contents are out of reach, and a copy would fail too.
    if (error && error != std::errc::file_too_large) {
        SetAsideUnreadableFile(error);
        return;
    }
    try {
        if (error) {
            throw FileProblem("it is larger than the " + std::to_string(kMaxFileBytes) +
                              " bytes a settings file may have");
        }
        const Json document = ParseDocument(bytes);
        CheckFormat(document);
        ReadValues(ValuesObject(document));
    } catch (const FileProblem& problem) {
        values_.clear();
        SetAsideBadFile(std::string("settings file ") + Quoted() +
                        " is unusable: " + problem.what() + "; starting from defaults");
    } catch (const std::exception& failure) {  // out of memory and the like
        // The failure may have struck ReadValues halfway, so the values it had already stored are
        // dropped.
        values_.clear();
        Log::Warning("cannot load settings file " + Quoted() + ": " + failure.what() +
                     "; starting from defaults");
    }
}

// Takes each key on its own: one bad value costs that key and not the file. With {"a": 1, "b":
// 2.5, "c": "x"}, "a" and "c" are loaded and "b" is skipped with a warning.
void SettingsStore::ReadValues(const Json& values) {
    bool skipped_any = false;
    for (const auto& [key, value] : values.items()) {
        if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
            // Marks the value as coming from the file, which lets ReportOtherType tell it from one
            // set by the game.
            keysAsLoaded_.insert(key);
        } else if (const std::optional<int> number = AsInt32(value)) {
            values_.emplace(key, *number);
            keysAsLoaded_.insert(key);
        } else {
            Log::Warning("settings file " + Quoted() + ": key " + QuotedKey(key) + " has value " +
                         DescribeValue(value) +
                         ", which is neither an integer in int32 range nor a text; key skipped");
            skipped_any = true;
        }
    }
    // The next Flush drops the skipped keys for good, so keep the file as it was.
    if (skipped_any) SetAsideBadFile("settings file " + Quoted() + " had unreadable values");
}

// Copies and does not move, so the original stays at its path until a save replaces it. It leaves
// the loaded values alone, since ReadValues calls it while the good keys are in use.
void SettingsStore::SetAsideBadFile(std::string_view reason) {
    std::error_code error;
    const std::filesystem::path copy = CopyAside(file_, error);
    std::string text(reason);
    if (copy.empty()) {
        text += "; could not keep a copy of it (" + error.message() +
                "), it will be replaced on the next save";
    } else {
        text += "; the file as read was copied to '" + EscapeForLog(copy.string(), 4096) + "'";
    }
    Log::Warning(text);
}

// Renaming needs no right to read the file and keeps every byte of it, so the game can go on
// saving at once. Where the file cannot be moved, or the error is a shortage the next launch will
// probably not meet, it stays in place and nothing is saved over it.
void SettingsStore::SetAsideUnreadableFile(const std::error_code& error) {
    std::string text = "cannot read settings file " + Quoted() + ": " + error.message();
    // A regular file without read permission is moved to a ".bad" name. With too many files open
    // it stays, as the file itself may be fine. A directory or device at this path is not moved
    // either.
    if (!IsPassingShortage(error) && IsRegularFile(file_)) {
        std::error_code move_error;
        const std::filesystem::path moved = MoveAside(file_, move_error);
        if (!moved.empty()) {
            Log::Warning(text + "; it was moved, as it was, to '" +
                         EscapeForLog(moved.string(), 4096) + "'; starting from defaults");
            // fileKeptUnread_ is still false on this way out: the path is free now, so the next
            // save can create a new file there.
            return;
        }
        text += "; it could not be moved aside (" + move_error.message() + ")";
    }
    // Makes WriteFile refuse until the next Load clears it, so defaults do not overwrite contents
    // that could not be read.
    fileKeptUnread_ = true;
    Log::Warning(text +
                 "; it is kept as it is, and the store starts from defaults and saves "
                 "nothing until it is loaded again");
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Does not convert between types: a stored text "5" gives `def`, just as a missing key does, and
// the stored value remains as it was.
int SettingsStore::GetInt(std::string_view key, int def) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return def;
    if (const int* number = std::get_if<int>(&found->second)) return *number;
    ReportOtherType(found->first, found->second, "an integer", std::to_string(def));
    return def;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::string(def);
    if (const std::string* text = std::get_if<std::string>(&found->second)) return *text;
    ReportOtherType(found->first, found->second, "a text", "\"" + EscapeForLog(def) + "\"");
    return std::string(def);
}

// Warns about a stored type that does not fit the one asked for, but only while the value is still
// the one read from the file. A key the game has set since then stays silent.
void SettingsStore::ReportOtherType(const std::string& key, const Value& stored,
                                    std::string_view wanted, const std::string& def) const {
    const auto as_loaded = keysAsLoaded_.find(key);
    if (as_loaded == keysAsLoaded_.end()) return;
    // Forgetting the key limits the warning to one for each load, even if the game asks every
    // frame. `key` refers to the map's own string, so it remains valid after this erase.
    keysAsLoaded_.erase(as_loaded);
    const std::string held =
        std::holds_alternative<int>(stored)
            ? "the integer " + std::to_string(std::get<int>(stored))
            : "the text \"" + EscapeForLog(std::get<std::string>(stored)) + "\"";
    Log::Warning("settings file " + Quoted() + ": key " + QuotedKey(key) + " holds " + held +
                 ", not " + std::string(wanted) + "; it reads as the default " + def);
}

// Invalid UTF-8 is turned away here because Serialize throws on it: a single such key would make
// every later save fail.
bool SettingsStore::AcceptKey(std::string_view key, std::string_view operation) const {
    if (IsValidUtf8(key)) return true;
    Log::Warning(std::string(operation) + " on settings file " + Quoted() + ": key " +
                 QuotedKey(key) + " is not valid UTF-8; nothing stored");
    return false;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    if (AcceptKey(key, "SetInt")) Store(key, value);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    if (!AcceptKey(key, "SetString")) return;
    // Texts need the same check as keys, for the same reason. A refused text leaves the earlier
    // value and the dirty flag unchanged.
    if (!IsValidUtf8(value)) {
        Log::Warning("SetString on settings file " + Quoted() + ": text \"" + EscapeForLog(value) +
                     "\" for key " + QuotedKey(key) + " is not valid UTF-8; nothing stored");
        return;
    }
    Store(key, std::string(value));
}

// Marks the store dirty only for a real change, which spares a write on focus loss. Setting 5 over
// 5 changes nothing; setting 5 over the text "5" does, because the two hold different types.
void SettingsStore::Store(std::string_view key, Value value) {
    const auto found = values_.find(key);
    // Done even when the value turns out equal: from now on the type is the game's choice, and
    // ReportOtherType should not blame the file for it.
    if (const auto as_loaded = keysAsLoaded_.find(key); as_loaded != keysAsLoaded_.end()) {
        keysAsLoaded_.erase(as_loaded);
    }
    if (found == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else if (found->second != value) {
        found->second = std::move(value);
    } else {
        return;
    }
    dirty_ = true;
}

void SettingsStore::DeleteKey(std::string_view key) {
    const auto found = values_.find(key);
    if (found == values_.end()) return;
    // Must come before the erase below, since found->first lives in the map entry that is about to
    // be destroyed.
    keysAsLoaded_.erase(found->first);
    values_.erase(found);
    dirty_ = true;
}

void SettingsStore::DeleteAll() {
    // With nothing stored there is nothing to delete, so the store is not marked dirty.
    if (values_.empty()) return;
    values_.clear();
    keysAsLoaded_.clear();
    dirty_ = true;
}

// Builds the layout that Load expects. A single setting gives {"format": 1, "values":
// {"StageLevel": 3}}, indented by two spaces and ended with a newline.
std::string SettingsStore::Serialize() const {
    Json values = Json::object();
    for (const auto& [key, value] : values_) {
        // Visiting stores an int as a JSON number and a string as a JSON text, so each type comes
        // back from Load unchanged. The capture gives the structured binding an ordinary name, as
        // not every compiler can capture one directly.
        std::visit([&values, &name = key](const auto& v) { values[name] = v; }, value);
    }
    const Json document = {{"format", kFormat}, {"values", std::move(values)}};
    // The strict handler throws on invalid UTF-8 and does not replace the bytes; WriteFile catches
    // that and reports a failed save.
    return document.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

// Writes even if nothing has changed; callers that want to avoid that check Dirty first. After a
// failure dirty_ keeps its value, so unsaved changes are tried again at the next focus loss or
// quit.
bool SettingsStore::Flush() {
    lastFlushFailed_ = !WriteFile();
    if (!lastFlushFailed_) dirty_ = false;
    return !lastFlushFailed_;
}

// Logs the cause of each failure itself and returns false, so Flush only has to record the result.
bool SettingsStore::WriteFile() {
    if (fileKeptUnread_) {
        Log::Error("not saving settings file " + Quoted() +
                   ": it could not be read when loaded and is kept as it is");
        return false;
    }
    std::string failed_step;
    std::error_code error;
    // Covers building the text as well as writing it, so running out of memory or a value that
    // cannot be serialised becomes a failed save and not an exception in the game.
    try {
        const std::string bytes = Serialize();
        // Load would set such a file aside, so writing it would reset the game at the next launch.
        if (bytes.size() > kMaxFileBytes) {
            Log::Error("cannot save settings file " + Quoted() + ": the settings take " +
                       std::to_string(bytes.size()) + " bytes, more than the " +
                       std::to_string(kMaxFileBytes) +
                       " bytes a settings file may have; the file is left as it was");
            return false;
        }
        error = WriteFileAtomically(file_, bytes, failed_step);
    } catch (const std::exception& failure) {
        Log::Error("cannot save settings file " + Quoted() + ": " + failure.what());
        return false;
    }
    // failed_step is filled in only along with an error, and names the step and the path involved,
    // as in "rename 'a' to 'b'".
    if (error) {
        Log::Error("cannot save settings file " + Quoted() + ": " + failed_step + ": " +
                   error.message());
        return false;
    }
    return true;
}

}  // namespace engine

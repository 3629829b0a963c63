#pragma once
// JSON documents for scene, template and asset files. The parse keeps track of where it is,
// so that a syntax error (a truncated file, a bad UTF-8 byte, a number too large) is reported
// with the same kind of JSON path ("objects[2].components[0]") as a wrong value found later.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::json_document {

// A problem at a place in a document; `where` is a JSON path, empty for the whole document.
struct Problem {
    std::string where;
    std::string what;
};

// Thrown while walking a document; the loader catches it and adds the file name.
struct DocumentError {
    Problem problem;
};

[[noreturn]] void Fail(std::string where, std::string what);
// Fails with a FieldError's message; FieldCodec reports a bad list element as "[3]: problem",
// and that index belongs in the path.
[[noreturn]] void FailField(std::string where, std::string_view fieldErrorMessage);

// Text in double quotes with JSON escapes; bytes that are not UTF-8 show as U+FFFD.
std::string Quote(std::string_view text);

// Reads and parses a whole file. On failure returns false and fills `problem`; the text of
// the problem never contains bytes from the file that are not valid UTF-8.
bool ReadFile(const std::filesystem::path& file, nlohmann::json& out, Problem& problem);
bool Parse(std::string_view text, nlohmann::json& out, Problem& problem);

// "fields" under "objects[0]" is "objects[0].fields"; keys that are not plain identifiers are
// quoted: objects[0].fields["my key"].
std::string KeyPath(const std::string& parent, std::string_view key);
std::string IndexPath(const std::string& parent, size_t index);

// `file: where: what`, or `file: what` for the whole document.
std::string Describe(const std::filesystem::path& file, const Problem& problem);

// Checks of document shape; each throws DocumentError naming `where`.
const nlohmann::json& ExpectObject(const nlohmann::json& value, const std::string& where,
                                   std::string_view what);
const nlohmann::json& ExpectList(const nlohmann::json& value, const std::string& where,
                                 std::string_view what);
const std::string& ExpectText(const nlohmann::json& value, const std::string& where,
                              std::string_view what);
bool ExpectBool(const nlohmann::json& value, const std::string& where);
// Rejects keys other than `allowed`, which catches misspelt keys that would otherwise be
// silently ignored.
void ExpectOnlyKeys(const nlohmann::json& object, const std::string& where,
                    std::initializer_list<std::string_view> allowed, std::string_view what);
// The member `key`, or null when absent.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view key);

}  // namespace engine::json_document

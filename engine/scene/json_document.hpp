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

// Text in double quotes with JSON escapes; bytes that are not UTF-8 show as \xNN.
std::string Quote(std::string_view text);

// The largest file of a kind that is read: a larger one is refused, naming the file and the
// cap, after reading no more than the cap, so a huge file cannot take the memory its parsed
// tree would need (about four times its size). Each cap leaves wide headroom over the shipped
// content: the built game scene is about 1.5 MB, each of its source files a few kB, and each
// data asset (VideoList, AdUnitIDs.asset) about 1 kB.
struct FileCap {
    size_t bytes;
    std::string_view kind;  // "a scene file"
};
inline constexpr FileCap kSceneFileCap{32u << 20, "a scene file"};
inline constexpr FileCap kTemplateFileCap{4u << 20, "a template file"};
inline constexpr FileCap kDataAssetFileCap{1u << 20, "a data asset"};

// "1 MiB", "64 KiB" or "100 bytes", for messages about caps.
std::string DescribeSize(size_t bytes);

// Reads the bytes of a whole file of at most `cap.bytes`. On failure returns false and fills
// `problem` (no such file, not a regular file, too large, unreadable).
bool ReadCapped(const std::filesystem::path& file, std::string& bytes, Problem& problem,
                FileCap cap);
// Reads and parses a whole file of at most `cap.bytes`. On failure returns false and fills
// `problem`; the text of the problem never contains bytes from the file that are not valid
// UTF-8, nor control characters.
bool ReadFile(const std::filesystem::path& file, nlohmann::json& out, Problem& problem,
              FileCap cap);
bool Parse(std::string_view text, nlohmann::json& out, Problem& problem);

// "fields" under "objects[0]" is "objects[0].fields"; keys that are not plain identifiers are
// quoted: objects[0].fields["my key"].
std::string KeyPath(const std::string& parent, std::string_view key);
std::string IndexPath(const std::string& parent, size_t index);

// A path as messages show it: control characters, backslashes and bytes that are not UTF-8
// written as \xNN.
std::string ShownPath(const std::filesystem::path& path);

// `file: where: what`, or `file: what` for the whole document; the file as ShownPath shows it.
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

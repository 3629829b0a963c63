#pragma once
// The on-device key-value store of int and text settings (progress, preferences, ids).
//
// Values live in memory; Flush writes the whole store to one JSON file, and anything set since the
// last Flush is lost if the game dies first. The file reads like
//   {"format": 1, "values": {"PREF_IDCU": "abc", "StageLevel": 3}}
// with keys sorted, JSON numbers for ints and JSON strings for texts.
//
// Neither loading nor saving ever throws or takes the game down. A file that cannot be used is
// copied aside to "<file>.bad" (".bad.1", ... if taken) so nothing is lost, a warning naming the
// file and the problem is logged, and the store starts empty or with whatever keys were readable.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class SettingsStore {
  public:
    explicit SettingsStore(std::filesystem::path file);

    // Replaces everything in memory with the file's contents; a missing file means empty.
    void Load();

    bool HasKey(std::string_view key) const;
    // Each key holds one type: reading it as the other type gives the default.
    int GetInt(std::string_view key, int def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;

    // Setting replaces both value and type. Keys and texts must be valid UTF-8; anything else is
    // refused with a warning and the store stays as it was.
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the whole store, so that a crash at any moment leaves either the previous file or the
    // new one whole on disk. Creates missing parent directories. On failure logs an error naming
    // the file and returns false; the values stay in memory and the store stays dirty.
    bool Flush();

    const std::filesystem::path& File() const { return file_; }
    // True if something changed since the last Load or successful Flush.
    bool Dirty() const { return dirty_; }

  private:
    using Value = std::variant<int, std::string>;

    bool AcceptKey(std::string_view key, std::string_view operation) const;
    void Store(std::string_view key, Value value);
    void ReadValues(const nlohmann::json& values);
    void SetAsideBadFile(std::string_view reason);
    std::string Serialize() const;
    std::string Quoted() const;

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace engine

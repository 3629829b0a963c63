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
// A file that exists but cannot be read at all (no permission, an I/O error) is never written
// over: it is renamed aside whole under the same names, or, where that is impossible or the error
// is a passing shortage (no file descriptors or memory left), kept in place while the store runs
// on defaults and saves nothing until it is loaded again.
//
// The store never writes what it would refuse to read back: a flush beyond the size limit a
// settings file may have fails and leaves the previous file.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class SettingsStore {
  public:
    // The largest file Load reads, and so the largest Flush writes. A settings file is a few
    // kilobytes; anything this big is not ours and is not worth the memory.
    static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

    explicit SettingsStore(std::filesystem::path file);

    // Replaces everything in memory with the file's contents; a missing file means empty.
    // Removes temporary files that a flush cut short by a crash left beside the file.
    void Load();

    bool HasKey(std::string_view key) const;
    // Each key holds one type: reading it as the other type gives the default. For a value read
    // from the file (which may hold "StageLevel": "5" after an edit by hand) a warning naming the
    // key says so, the first time.
    int GetInt(std::string_view key, int def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;

    // Setting replaces both value and type. Keys and texts must be valid UTF-8; anything else is
    // refused with a warning and the store stays as it was.
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the whole store, so that a crash at any moment leaves either the previous file or the
    // new one whole on disk. Creates missing parent directories (mode 0700); the file gets mode
    // 0600. On failure logs an error naming the file and returns false; the values stay in memory,
    // the store stays dirty and the file on disk is as it was.
    bool Flush();

    const std::filesystem::path& File() const { return file_; }
    // True if something changed since the last Load or successful Flush.
    bool Dirty() const { return dirty_; }
    // True if the most recent Flush failed; false before the first one.
    bool LastFlushFailed() const { return lastFlushFailed_; }

  private:
    using Value = std::variant<int, std::string>;

    bool AcceptKey(std::string_view key, std::string_view operation) const;
    void Store(std::string_view key, Value value);
    void ReadValues(const nlohmann::json& values);
    void SetAsideBadFile(std::string_view reason);
    void SetAsideUnreadableFile(const std::error_code& error);
    void ReportOtherType(const std::string& key, const Value& stored, std::string_view wanted,
                         const std::string& def) const;
    bool WriteFile();
    std::string Serialize() const;
    std::string Quoted() const;

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    bool lastFlushFailed_ = false;
    // Set when the file exists but could not be read and stays in place: saving would destroy it.
    bool fileKeptUnread_ = false;
    // Keys still holding the value read from the file. Reading one as the other type is reported
    // (then the key leaves the set, so a per-frame read warns once): the file may have been edited
    // by hand or written by another program. A value the game set itself is the game's business.
    mutable std::set<std::string, std::less<>> keysAsLoaded_;
};

}  // namespace engine

#pragma once
// The engine log: short human-readable lines at three levels.
//
// Every message goes to each registered sink with its text exactly as given (game code and tests
// compare whole texts), plus to stderr unless that has been turned down. A message may contain
// newlines; it still counts as one message.
//
// Logging may happen from any thread: the sink list and every sink call sit behind one lock, so
// a sink never runs concurrently with itself and RemoveSink never returns while the removed sink
// is still running on another thread.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error".
std::string_view LevelName(LogLevel level);
std::ostream& operator<<(std::ostream& out, LogLevel level);

using LogSink = void (*)(void* user, LogLevel level, std::string_view text);
enum class LogSinkId : std::uint32_t {};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// `user` is handed back to `sink` on every call and must outlive the registration.
LogSinkId AddSink(LogSink sink, void* user);
// Unknown or already removed ids are ignored.
void RemoveSink(LogSinkId id);

// Messages below `minimum` are not printed to stderr; sinks still get everything.
// Headless runs use Warning to keep the console quiet.
void SetStderrLevel(LogLevel minimum);
// Turns the stderr output off altogether (or back on, at the level last set).
void SetStderrEnabled(bool enabled);
}  // namespace Log

struct LogLine {
    LogLevel level;
    std::string text;

    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// Records every message written while it is alive; meant for tests that check what was logged.
// Captures nest: each live capture records every message.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    // True if a message at `level` has exactly this text (not merely containing it).
    bool Contains(LogLevel level, std::string_view exact) const;
    int Count(LogLevel level) const;
    std::vector<std::string> Texts(LogLevel level) const;
    void Clear();

  private:
    static void Record(void* self, LogLevel level, std::string_view text);

    std::vector<LogLine> lines_;
    LogSinkId sink_;
};

}  // namespace engine

#include "engine/log/log.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <ostream>

namespace engine {
namespace {

struct SinkEntry {
    LogSinkId id;
    LogSink sink;
    void* user;
};

struct LogState {
    // Recursive so that a sink may itself log, or add and remove sinks, without deadlocking.
    std::recursive_mutex mutex;
    std::vector<SinkEntry> sinks;
    std::uint32_t next_id = 1;
    LogLevel stderr_minimum = LogLevel::Info;
    bool stderr_enabled = true;
    int depth = 0;
};

// Built on first use so that code running during static initialisation can already log.
LogState& State() {
    static LogState state;
    return state;
}

// A sink that logs on every call would otherwise recurse until the stack runs out.
constexpr int kMaxNesting = 4;

// Continuation lines are indented so that each message still starts exactly one
// "level: " prefixed line and a reader can tell where the next message begins.
std::string FormatForConsole(LogLevel level, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 12);
    line.append(LevelName(level));
    line.append(": ");
    for (char c : text) {
        line.push_back(c);
        if (c == '\n') line.append("  ");
    }
    line.push_back('\n');
    return line;
}

void PrintToStderr(LogLevel level, std::string_view text) {
    const std::string line = FormatForConsole(level, text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

bool IsRegistered(const LogState& state, LogSinkId id) {
    return std::any_of(state.sinks.begin(), state.sinks.end(),
                       [id](const SinkEntry& entry) { return entry.id == id; });
}

// Walks a snapshot, so sinks added or removed by a sink do not disturb the walk; a sink removed
// mid-delivery is skipped, because its user data may already be gone.
void DispatchToSinks(LogState& state, LogLevel level, std::string_view text) {
    const std::vector<SinkEntry> snapshot = state.sinks;
    for (const SinkEntry& entry : snapshot) {
        if (IsRegistered(state, entry.id)) entry.sink(entry.user, level, text);
    }
}

}  // namespace

std::string_view LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, LogLevel level) {
    return out << LevelName(level);
}

namespace Log {

void Write(LogLevel level, std::string_view text) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.stderr_enabled && level >= state.stderr_minimum) PrintToStderr(level, text);
    if (state.depth >= kMaxNesting) return;
    ++state.depth;
    DispatchToSinks(state, level, text);
    --state.depth;
}

void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

LogSinkId AddSink(LogSink sink, void* user) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    const LogSinkId id{state.next_id++};
    state.sinks.push_back({id, sink, user});
    return id;
}

void RemoveSink(LogSinkId id) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.sinks, [id](const SinkEntry& entry) { return entry.id == id; });
}

void SetStderrLevel(LogLevel minimum) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderr_minimum = minimum;
}

void SetStderrEnabled(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderr_enabled = enabled;
}

}  // namespace Log

LogCapture::LogCapture() : sink_(Log::AddSink(&LogCapture::Record, this)) {}

LogCapture::~LogCapture() {
    Log::RemoveSink(sink_);
}

void LogCapture::Record(void* self, LogLevel level, std::string_view text) {
    static_cast<LogCapture*>(self)->lines_.push_back({level, std::string(text)});
}

bool LogCapture::Contains(LogLevel level, std::string_view exact) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text == exact;
    });
}

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(),
                      [level](const LogLine& line) { return line.level == level; }));
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::vector<std::string> texts;
    for (const LogLine& line : lines_) {
        if (line.level == level) texts.push_back(line.text);
    }
    return texts;
}

void LogCapture::Clear() {
    lines_.clear();
}

}  // namespace engine

#pragma once
// The analytics SDK: named events with a few parameters, tied to a user id.
//
// Set-up follows the phone SDK: CheckDependencies reports, asynchronously, whether the SDK
// can run on this device; when it is Available the game takes DefaultApp() as the sign that
// analytics is set up and starts logging. Installed by the app with
// Engine::SetService<Analytics>(...). Main thread only; callbacks run on the main thread in
// the Services phase of a later frame.

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/sdk/deferred_calls.hpp"
#include "engine/settings/append_file.hpp"

namespace engine {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailableUpdateRequired,
    UnavailableOther
};

// "available", "unavailable-missing", ...
std::string_view DependencyStatusName(DependencyStatus status);

struct AnalyticsParameter {
    AnalyticsParameter(std::string name, std::string text)
        : name(std::move(name)), value(std::move(text)) {}
    AnalyticsParameter(std::string name, const char* text)
        : name(std::move(name)), value(std::string(text)) {}
    AnalyticsParameter(std::string name, double number) : name(std::move(name)), value(number) {}

    bool IsText() const { return std::holds_alternative<std::string>(value); }
    const std::string& Text() const { return std::get<std::string>(value); }
    double Number() const { return std::get<double>(value); }

    friend bool operator==(const AnalyticsParameter&, const AnalyticsParameter&) = default;

    std::string name;
    std::variant<std::string, double> value;
};

// The SDK's app object; holding it means analytics is set up.
struct AnalyticsApp {
    std::string name;
};

class Analytics : public Service {
  public:
    static constexpr const char* kEventAppOpen = "app_open";
    static constexpr const char* kEventLevelStart = "level_start";
    static constexpr const char* kEventLevelEnd = "level_end";
    static constexpr const char* kParameterLevelName = "level_name";

    virtual void CheckDependencies(std::function<void(DependencyStatus)> done) = 0;
    virtual const AnalyticsApp& DefaultApp() = 0;
    // An empty id clears it.
    virtual void SetUserId(std::string userId) = 0;

    void LogEvent(std::string name) { Record(std::move(name), {}); }
    void LogEvent(std::string name, std::string parameterName, std::string value) {
        Record(std::move(name), {AnalyticsParameter(std::move(parameterName), std::move(value))});
    }
    // Parameters are kept in the order given.
    void LogEvent(std::string name, std::vector<AnalyticsParameter> parameters) {
        Record(std::move(name), std::move(parameters));
    }

  protected:
    virtual void Record(std::string name, std::vector<AnalyticsParameter> parameters) = 0;
};

// Appends every event as one JSON line to analytics.jsonl, written at once so a crash loses
// nothing and a tail -f follows the session:
//   {"time":1718000000123,"event":"level_end","params":[{"name":"level_name","text":"forest"},
//    {"name":"score","number":12.0}],"user":"p-1"}
// "time" is UTC milliseconds; "user" is null until a user id is set. Names the phone SDK
// would reject (not letters, digits and '_' starting with a letter, or over 40 characters)
// are written all the same, after a warning. Dependencies are always available.
// The lines carry the user id, so the file has mode 0600. An event that cannot be written
// whole (a full disk) is left out with a warning, never left as a half line (append_file.hpp).
class DesktopAnalytics final : public Analytics, public System {
  public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // `directory` empty: the data directory. Nothing is written until the first event.
    explicit DesktopAnalytics(Engine& engine, std::filesystem::path directory = {});

    void CheckDependencies(std::function<void(DependencyStatus)> done) override;
    const AnalyticsApp& DefaultApp() override;
    void SetUserId(std::string userId) override;
    void OnPhase(Phase phase) override;

    // Empty if no directory could be found.
    const std::filesystem::path& File() const { return file_; }

  protected:
    void Record(std::string name, std::vector<AnalyticsParameter> parameters) override;

  private:
    bool EnsureOpen();
    void WarnAboutNames(const std::string& name,
                        const std::vector<AnalyticsParameter>& parameters) const;

    DeferredCalls deferred_;
    std::filesystem::path file_;
    AppendFile out_;
    bool warnedAboutFile_ = false;
    bool writeFailing_ = false;  // the last event could not be written
    bool appSetUp_ = false;
    AnalyticsApp app_{"[DEFAULT]"};
    std::string userId_;
};

}  // namespace engine

#pragma once
// Local notifications: reminders the phone shows at a given time while the game is closed.
// Android needs each notification to go to a registered channel, which the player can mute.
// Installed by the app with Engine::SetService<Notifications>(...); main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"

namespace engine {

enum class NotificationImportance { None, Min, Low, Default, High };

// "none", "min", "low", "default", "high".
std::string_view ImportanceName(NotificationImportance importance);

struct NotificationChannel {
    std::string id;
    std::string name;
    NotificationImportance importance = NotificationImportance::Default;
    std::string description;

    friend bool operator==(const NotificationChannel&, const NotificationChannel&) = default;
};

struct Notification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    int64_t fireTimeUtcSeconds = 0;
    std::optional<int64_t> repeatIntervalSeconds;

    friend bool operator==(const Notification&, const Notification&) = default;
};

struct PendingNotification {
    int id = 0;
    std::string channelId;
    Notification notification;

    friend bool operator==(const PendingNotification&, const PendingNotification&) = default;
};

class Notifications : public Service {
  public:
    // Cancels every scheduled notification; channels stay.
    virtual void CancelAll() = 0;
    // Registering an id again updates that channel.
    virtual void RegisterChannel(NotificationChannel channel) = 0;
    // Schedules the notification; returns its id (1 or more), or 0 when it was refused
    // (the reason is logged).
    virtual int Send(Notification notification, std::string channelId) = 0;
};

// Keeps channels and pending notifications in notifications.json, rewritten whole through a
// temporary file and a rename after every change, so a crash never leaves half a file and
// what was scheduled is still there after a restart. The desktop never fires anything: a
// notification stays pending until CancelAll. The file is the player's own: it is written with
// mode 0600. A file that cannot be read as a whole is reported with a warning and copied aside
// to "<file>.bad"; the service then starts empty. So does one larger than 256 KiB, the cap for
// this file, which is not read at all.
// A single bad entry is skipped with a warning naming it.
class DesktopNotifications final : public Notifications {
  public:
    static constexpr const char* kFileName = "notifications.json";

    // `directory` empty: the data directory. Reads the file now.
    explicit DesktopNotifications(Engine& engine, std::filesystem::path directory = {});

    void CancelAll() override;
    void RegisterChannel(NotificationChannel channel) override;
    int Send(Notification notification, std::string channelId) override;

    // In the order they were sent.
    const std::vector<PendingNotification>& ListPending() const { return pending_; }
    const std::vector<NotificationChannel>& Channels() const { return channels_; }
    const std::filesystem::path& File() const { return file_; }

  private:
    void Load();
    void Save() const;
    NotificationChannel* FindChannel(const std::string& id);

    std::filesystem::path file_;
    std::vector<NotificationChannel> channels_;
    std::vector<PendingNotification> pending_;
    int nextId_ = 1;
};

}  // namespace engine

/*
 * Builds the reminder and its channel as plain values and hands them to the engine's notification
 * service. A request looks the service up, clears what is pending, registers the channel and only
 * then sends, so the notification goes out on a channel already registered. With no service
 * installed, a request ends after one warning.
 */
#include "publisher/analytics/push_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/wall_clock.hpp"

namespace {

// Looked up on each call, not cached. The warning is logged here, so callers only have to test for
// null.
engine::Notifications* NotificationService() {
    auto* service = engine::Engine::Current().FindService<engine::Notifications>();
    if (!service) {
        engine::Log::Warning("PushManager: no notification service installed; no reminder is set");
    }
    return service;
}

}  // namespace

engine::NotificationChannel PushManager::ReminderChannel() {
    engine::NotificationChannel channel;
    channel.id = kChannelId;
    channel.name = "Default Channel";
    channel.description = "Generic notifications";
    channel.importance = engine::NotificationImportance::Default;
    return channel;
}

engine::Notification PushManager::Reminder(int64_t utcNowSeconds) {
    engine::Notification reminder;
    reminder.title = "Brovik!";
    reminder.text = "Size doesn't matter!";
    reminder.largeIcon = "icon_0";
    // The delay is added to the local reading, so a start at 20:00 is reminded at 19:00 on
    // the next day's clock, also over a night when the clocks change.
    const int64_t dueLocal = engine::WallClock::ToLocal(utcNowSeconds) + kReminderDelaySeconds;
    // Over a night when the clocks go forward an hour, this lands 22 real hours after the start,
    // not 23.
    reminder.fireTimeUtcSeconds = engine::WallClock::FromLocal(dueLocal);
    return reminder;
}

void PushManager::OnCreate() {
    // The first one created keeps the slot; a later one does not take it over while it is set.
    if (!instance) instance = this;
}

void PushManager::RequestAutho() {
    RegistPushAos();
}

void PushManager::RegistPushAos() {
    engine::Notifications* service = NotificationService();
    if (!service) return;
    // Must come before Send, or it would cancel the reminder just set.
    CancleNoti();
    service->RegisterChannel(ReminderChannel());
    service->Send(Reminder(engine::WallClock::Get().UtcNowSeconds()), kChannelId);
}

void PushManager::CancleNoti() {
    if (engine::Notifications* service = NotificationService()) service->CancelAll();
}

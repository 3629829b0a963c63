#pragma once
// Keeps one re-engagement reminder pending: a local notification 23 hours after the game was
// last started. Each request replaces the pending reminder, so it moves with every start.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/sdk/notifications.hpp"

class PushManager : public engine::Behaviour {
  public:
    static inline engine::Ref<PushManager> instance;

    static constexpr const char* kChannelId = "channel_1";
    static constexpr int64_t kReminderDelaySeconds = 23 * 3600;

    static engine::NotificationChannel ReminderChannel();
    // Due 23 hours of local wall-clock time after `utcNowSeconds`.
    static engine::Notification Reminder(int64_t utcNowSeconds);

    void RequestAutho();

  protected:
    void OnCreate() override;

  private:
    void RegistPushAos();
    void CancleNoti();
};

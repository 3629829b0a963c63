/*
 * Copies the remote boolean "Time" into the static timeTest, once at the first frame and again
 * after each completed fetch. Both paths go through ReadTime, so a missing service and a missing
 * value both give false.
 */
#include "game/stage/remote_setter.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/sdk/remote_settings.hpp"

namespace {

constexpr const char* kTimeKey = "Time";

}  // namespace

bool RemoteSetter::ReadTime() {
    auto* remote = engine::Engine::Current().FindService<engine::RemoteSettings>();
    return remote && remote->GetBool(kTimeKey, false);
}

// The value is read before subscribing, so timeTest is already set while the first fetch is
// pending, and also when the early return skips the subscription.
void RemoteSetter::OnFirstFrame() {
    timeTest = ReadTime();
    auto* remote = engine::Engine::Current().FindService<engine::RemoteSettings>();
    if (!remote) {
        report_.Warning("no remote settings service is installed, so \"Time\" stays false");
        return;
    }
    remote->onFetchCompleted.Add(this, &RemoteSetter::OnFetchCompleted);
}

void RemoteSetter::OnFetchCompleted(bool /*success*/) {
    // A failed fetch leaves the service with its last values, or none: read either way.
    timeTest = ReadTime();
    engine::Log::Info(std::string("RemoteSetter: \"Time\" is ") + (timeTest ? "true" : "false"));
}

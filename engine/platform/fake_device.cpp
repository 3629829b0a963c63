/*
 * Holds advertising id callbacks until the test supplies an answer, then posts them to the
 * completion queue, and puts OpenUrl through the real URL check before the canOpenUrls switch.
 */
#include "engine/platform/fake_device.hpp"

#include "engine/log/log.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {

void FakeDevice::QueryAdvertisingId(AdvertisingIdCallback done) {
    ++queryCount_;
    waiting_.push_back(std::move(done));
}

void FakeDevice::AnswerAdvertisingId(std::string id, bool trackingEnabled, std::string error) {
    for (AdvertisingIdCallback& done : waiting_) {
        if (!done) continue;
        // Each posted closure owns its callback and its own copy of the answer, so `waiting_` can
        // be cleared before any of them runs.
        queue_.Post([done = std::move(done), id, trackingEnabled, error] {
            done(id, trackingEnabled, error);
        });
    }
    waiting_.clear();
}

bool FakeDevice::OpenUrl(std::string url) {
    requested_.push_back(url);
    if (const std::string why = WhyUrlCannotBeOpenedOn(url, platformName); !why.empty()) {
        Log::Warning("OpenUrl refused '" + EscapeForLog(url) + "': " + why);
        return false;
    }
    if (!canOpenUrls) {
        Log::Warning("OpenUrl cannot open '" + EscapeForLog(url) + "': no URL opener");
        return false;
    }
    opened_.push_back(std::move(url));
    return true;
}

}  // namespace engine

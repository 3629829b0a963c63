#pragma once
// A Device for tests: its answers are plain fields the test sets, and it records what game
// code asked of it. URLs go through the same checks as on a real device, so a test sees the
// refusals a player would. Advertising id queries are answered when the test says so, in the
// Services phase of the next frame, as on a phone.

#include <string>
#include <vector>

#include "engine/platform/completion_queue.hpp"
#include "engine/platform/device.hpp"

namespace engine {

class FakeDevice final : public Device {
  public:
    explicit FakeDevice(Engine& engine) : queue_(engine.GetService<CompletionQueue>()) {}

    std::string deviceId = "00000000000000000000000000000001";
    std::string platformName = "unknown";
    std::string packageIdentifier = "com.kestavo.brovik";
    std::string localeRegion;
    // False makes OpenUrl fail like a device without a browser.
    bool canOpenUrls = true;

    std::string UniqueDeviceId() override { return deviceId; }
    void QueryAdvertisingId(AdvertisingIdCallback done) override;
    std::string PlatformName() override { return platformName; }
    std::string PackageIdentifier() override { return packageIdentifier; }
    std::string LocaleRegion() override { return localeRegion; }
    bool OpenUrl(std::string url) override;

    // URLs handed to the "system": accepted by the checks, while canOpenUrls was true.
    const std::vector<std::string>& OpenedUrls() const { return opened_; }
    // Every URL OpenUrl was called with, refused ones too.
    const std::vector<std::string>& RequestedUrls() const { return requested_; }
    int AdvertisingIdQueryCount() const { return queryCount_; }
    // Answers every query not answered yet.
    void AnswerAdvertisingId(std::string id, bool trackingEnabled, std::string error);

  private:
    CompletionQueue& queue_;
    std::vector<std::string> opened_;
    std::vector<std::string> requested_;
    std::vector<AdvertisingIdCallback> waiting_;
    int queryCount_ = 0;
};

}  // namespace engine

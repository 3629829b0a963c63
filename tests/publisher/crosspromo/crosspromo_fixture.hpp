#pragma once
// An engine with a fake device, a resource root in a temp dir and the shared random generator
// seeded, plus a HUD-like canvas holding a cross-promotion button built the way the game's
// scene holds it: RectTransform, Image, Button, VideoPlayer, then CPButton.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/bootstrap/engine_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/video/video_player.hpp"
#include "publisher/crosspromo/cp_button.hpp"
#include "publisher/crosspromo/cp_video_list.hpp"
#include "publisher/crosspromo/crosspromo_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace Kestavo::testing {

inline constexpr float kFrame = 1.0f / 60;

inline std::filesystem::path SourceDir() {
    const char* dir = std::getenv("BROVIK_SOURCE_DIR");
    return dir ? dir : "";
}

// A game with a clip and both store links named after it.
inline VideoAndUrl Game(const std::string& name, float weight = 1) {
    return VideoAndUrl(name, "clip/" + name, weight, "https://store.example.com/ios/" + name,
                       "https://store.example.com/android/" + name);
}

inline std::shared_ptr<CPVideoList> ListOf(std::vector<VideoAndUrl> entries) {
    auto list = std::make_shared<CPVideoList>();
    list->list = std::move(entries);
    return list;
}

class CrossPromoTest : public ::testing::Test {
  protected:
    CrossPromoTest() {
        engine::RegisterEngineTypes();
        RegisterCrossPromoTypes();
        engine::Log::SetStderrEnabled(false);
        UseNewDevice("unknown");
        resources().AddRoot(temp.Path());
        engine::SharedRandom().Seed(0x5eed);
    }
    ~CrossPromoTest() override { engine::Log::SetStderrEnabled(true); }

    engine::Resources& resources() { return e.GetService<engine::Resources>(); }

    // `list` null leaves the button to load the "VideoList" asset itself.
    // A button made earlier is destroyed first.
    CPButton* MakeButton(std::shared_ptr<CPVideoList> list = nullptr) {
        if (canvas) engine::Destroy(canvas.Get());
        canvas = e.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::SceneObject* o = e.CreateObject("CrossPromo", canvas.Get());
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>();
        o->AddComponent<engine::Image>();
        button = o->AddComponent<engine::Button>();
        player = o->AddComponent<engine::VideoPlayer>();
        cp = o->AddComponent<CPButton>();
        cp->_videoList = std::move(list);
        o->SetActive(true);
        return cp;
    }

    void Tap() { e.GetService<engine::UiEvents>().Press(*button); }
    void RegainFocus() {
        e.SendFocus(false);
        e.SendFocus(true);
    }
    void UseNewDevice(const std::string& platform) {
        device = &static_cast<engine::FakeDevice&>(
            e.SetService<engine::Device>(std::make_unique<engine::FakeDevice>(e)));
        device->platformName = platform;
    }
    const VideoAndUrl& OnScreen() const { return (*cp->_videoList)[cp->MediaIndex()]; }

    engine::LogCapture log;
    engine::Engine e;
    engine::testing::TempDir temp;
    engine::FakeDevice* device = nullptr;
    engine::Ref<engine::SceneObject> canvas;
    engine::Button* button = nullptr;
    engine::VideoPlayer* player = nullptr;
    CPButton* cp = nullptr;
};

}  // namespace Kestavo::testing

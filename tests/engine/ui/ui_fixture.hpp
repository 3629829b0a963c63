#pragma once
// A headless engine with one canvas (reference 1080 x 1920, screen the same unless a test
// changes it) holding a full-screen panel and three buttons. In canvas units:
//   /Canvas/Panel/Play      centre, 400 x 200           x 340..740,  y 860..1060
//   /Canvas/Panel/Settings  bottom centre, 300 x 150    x 390..690,  y 100..250
//   /Canvas/Panel/Shop      top-right, 200 x 200        x 830..1030, y 1670..1870
// Every click is recorded by button name, with the frame it landed in.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_events.hpp"
#include "engine/ui/ui_types.hpp"

namespace engine::testing {

struct Placement {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

class UiFixture : public ::testing::Test {
  public:
    UiFixture() {
        RegisterUiTypes();
        canvasObject = CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        panel = CreateObject("Panel", canvasObject);
        auto* rt = panel->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        play = AddButton("Play", {.size = {400, 200}});
        settings = AddButton(
            "Settings",
            {.anchor = {0.5f, 0}, .pivot = {0.5f, 0}, .position = {0, 100}, .size = {300, 150}});
        shop = AddButton(
            "Shop",
            {.anchor = {1, 1}, .pivot = {1, 1}, .position = {-50, -50}, .size = {200, 200}});
        ui = &run.GetEngine().GetService<UiEvents>();
    }

    Button* AddButton(const std::string& name, Placement at, SceneObject* parent = nullptr) {
        SceneObject* o = CreateObject(name, parent ? parent : panel);
        Place(*o, at);
        auto* button = o->AddComponent<Button>();
        button->onClick.Add([this, name] { clicks.emplace_back(name, Time::FrameCount()); });
        return button;
    }

    static RectTransform* Place(SceneObject& o, Placement at) {
        auto* rt = o.GetComponent<RectTransform>();
        if (!rt) rt = o.AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = at.anchor;
        rt->pivot = at.pivot;
        rt->SetAnchoredPosition(at.position);
        rt->sizeDelta = at.size;
        return rt;
    }

    // Press and release at the same pixel, one frame each.
    void Tap(Vec2 pixels) {
        run.Pointer().Press(pixels);
        run.Pointer().Release();
        run.RunFrames(2);
    }

    std::vector<std::string> ClickedNames() const {
        std::vector<std::string> names;
        for (const auto& [name, frame] : clicks) names.push_back(name);
        return names;
    }

    HeadlessRunner run;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    SceneObject* panel = nullptr;
    Button* play = nullptr;
    Button* settings = nullptr;
    Button* shop = nullptr;
    UiEvents* ui = nullptr;
    std::vector<std::pair<std::string, int64_t>> clicks;
};

}  // namespace engine::testing

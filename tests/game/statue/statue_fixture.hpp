#pragma once
// A headless engine with the event hub and a statue manager built the way the game's scene
// holds it: statues 0 to N - 1 as the manager's children (their bricks inactive), the
// completion effect last, and 24 king bricks elsewhere. Stored progress is put in the
// settings store before the manager's first frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "engine/settings/settings.hpp"
#include "game/stage/event_manager.hpp"
#include "game/statue/statue_manager.hpp"

namespace statue_test {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr float kNear = 1e-4f;

inline int Frames(double seconds) {
    return static_cast<int>(seconds * 60.0 + 0.5);
}

inline void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = kNear) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same rotation, whichever sign its quaternion carries.
inline void ExpectSameRotation(engine::Quat actual, engine::Quat expected) {
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f);
}

// Lines of the log at `level` that name the object and contain `part`.
inline int CountLogged(const engine::LogCapture& log, engine::LogLevel level,
                       const engine::SceneObject& object, const std::string& part = "") {
    int count = 0;
    for (const std::string& text : log.Texts(level)) {
        count +=
            text.find(object.Path()) != std::string::npos && text.find(part) != std::string::npos;
    }
    return count;
}
inline bool Logged(const engine::LogCapture& log, engine::LogLevel level,
                   const engine::SceneObject& object, const std::string& part) {
    return CountLogged(log, level, object, part) > 0;
}

class StatueTest : public ::testing::Test {
  protected:
    enum class Kings { Apart, FirstInStatue0 };

    StatueTest() {
        engine::Log::SetStderrEnabled(false);
        hub = e.CreateObject("Events")->AddComponent<EventManager>();
    }
    ~StatueTest() override { engine::Log::SetStderrEnabled(true); }

    engine::SettingsStore& Store() { return engine::Settings::Store(); }

    // Statue i gets bricks[i] bricks; every statue starts shown, every brick hidden. King
    // brick `missingKing` (if any) is left unset. Runs the manager's first frame.
    StatueManager* Build(const std::vector<int>& bricks, Kings kings = Kings::Apart,
                         int missingKing = -1) {
        engine::SceneObject* root = e.CreateObject("Statues");
        root->SetActive(false);
        for (size_t s = 0; s < bricks.size(); ++s) {
            engine::SceneObject* statue = e.CreateObject("Statue" + std::to_string(s), root);
            statue->SetLocalPosition({100.0f * s, 0, 500});
            statue->SetLocalEulerAngles({0, 165, 0});
            statues.push_back(statue);
            for (int b = 0; b < bricks[s]; ++b) {
                engine::SceneObject* brick = e.CreateObject("Brick" + std::to_string(b), statue);
                brick->SetLocalPosition({0, 1.0f * b, 0});
                brick->SetActive(false);
            }
        }
        effect = e.CreateObject("Effect", root);
        kingHolder = e.CreateObject("Kings");
        manager = root->AddComponent<StatueManager>();
        for (int k = 0; k < StatueManager::kKingBricks; ++k) {
            engine::SceneObject* holder =
                kings == Kings::FirstInStatue0 && !statues.empty() ? statues[0] : kingHolder;
            engine::SceneObject* king = e.CreateObject("King" + std::to_string(k), holder);
            if (kings == Kings::FirstInStatue0) king->SetSiblingIndex(k);
            if (k != missingKing) manager->kingTemp[k] = king;
        }
        root->SetActive(true);
        Step();
        return manager;
    }

    engine::SceneObject* Brick(int statue, int brick) const {
        return statues[statue]->Child(brick);
    }
    int ActiveBricks(int statue) const {
        int count = 0;
        for (engine::SceneObject* b : statues[statue]->Children()) count += b->ActiveSelf();
        return count;
    }
    // True if the king bricks are the last children of statue 0, in array order, all free.
    bool KingsEndStatue0() const {
        const int count = statues[0]->ChildCount();
        if (count < StatueManager::kKingBricks) return false;
        for (int k = 0; k < StatueManager::kKingBricks; ++k) {
            engine::SceneObject* brick = statues[0]->Child(count - StatueManager::kKingBricks + k);
            if (manager->kingTemp[k].Get() != brick || brick->ActiveSelf()) return false;
        }
        return true;
    }

    void Step(int frames = 1) { e.RunFrames(frames, kFrame); }

    engine::LogCapture log;
    engine::Engine e;
    EventManager* hub = nullptr;
    StatueManager* manager = nullptr;
    std::vector<engine::SceneObject*> statues;
    engine::SceneObject* effect = nullptr;
    engine::SceneObject* kingHolder = nullptr;
};

}  // namespace statue_test

#pragma once
// A headless engine with the event hub and a statue manager built the way the game's scene
// holds it: statues 0 to N - 1 as the manager's children (their bricks inactive), the
// completion effect last, and 24 king bricks elsewhere. Stored progress is put in the
// settings store before the manager's first frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/rotation.hpp"
#include "game/stage/event_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "tests/game/support/game_test.hpp"

namespace statue_test {

using game_test::CountLogged;
using game_test::ExpectNear;
using game_test::ExpectSameRotation;
using game_test::FramesFor;
using game_test::kNear;
using game_test::Logged;
using game_test::Maker;

class StatueTest : public game_test::GameTest {
  protected:
    enum class Kings { Apart, FirstInStatue0 };

    StatueTest() { hub = make_.With<EventManager>("Events"); }

    // Statue i gets bricks[i] bricks; every statue starts shown, every brick hidden. King
    // brick `missingKing` (if any) is left unset. Runs the manager's first frame.
    StatueManager* Build(const std::vector<int>& bricks, Kings kings = Kings::Apart,
                         int missingKing = -1) {
        engine::SceneObject* root = make_.Object("Statues");
        root->SetActive(false);
        for (size_t s = 0; s < bricks.size(); ++s) {
            engine::SceneObject* statue = make_.Object("Statue" + std::to_string(s), root);
            statue->SetLocalPosition({100.0f * s, 0, 500});
            statue->SetLocalEulerAngles({0, 165, 0});
            statues.push_back(statue);
            for (int b = 0; b < bricks[s]; ++b) {
                engine::SceneObject* brick = make_.Object("Brick" + std::to_string(b), statue);
                brick->SetLocalPosition({0, 1.0f * b, 0});
                brick->SetActive(false);
            }
        }
        effect = make_.Object("Effect", root);
        kingHolder = make_.Object("Kings");
        manager = root->AddComponent<StatueManager>();
        for (int k = 0; k < StatueManager::kKingBricks; ++k) {
            engine::SceneObject* holder =
                kings == Kings::FirstInStatue0 && !statues.empty() ? statues[0] : kingHolder;
            engine::SceneObject* king = make_.Object("King" + std::to_string(k), holder);
            if (kings == Kings::FirstInStatue0) king->SetSiblingIndex(k);
            if (k != missingKing) manager->kingTemp[k] = king;
        }
        root->SetActive(true);
        Frames(1);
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

    EventManager* hub = nullptr;
    StatueManager* manager = nullptr;
    std::vector<engine::SceneObject*> statues;
    engine::SceneObject* effect = nullptr;
    engine::SceneObject* kingHolder = nullptr;
};

}  // namespace statue_test

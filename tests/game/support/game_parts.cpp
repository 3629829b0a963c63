/*
 * Assembles the common parts of a game scene for tests. Each builder creates objects through the
 * Maker, adds their components, wires the fields a scene file would fill, and returns a struct of
 * plain pointers through which a test reaches the parts. GameSceneTest::Start runs the manager,
 * audio and HUD builders in one load, then the test's own additions, then one frame. The wiring
 * comes after AddComponent, so it relies on a scene still being built, where no creation moments
 * run before the load. Child order matters too, since parts are found by index.
 */
#include "tests/game/support/game_parts.hpp"

#include <string>

#include "engine/ui/canvas.hpp"
#include "game/run/touch_translate.hpp"
#include "game/statue/test_jump.hpp"

namespace game_test {

Managers BuildManagers(Maker& make, int bricks) {
    Managers m;
    engine::SceneObject* root = make.Object("Managers");
    m.events = make.With<EventManager>("Events", root);
    m.stage = make.With<StageManager>("Stage", root);
    engine::SceneObject* statues = make.Object("Statues", root);
    m.statue = statues->AddComponent<StatueManager>();
    for (int n = 0; n < 2; ++n) {
        engine::SceneObject* statue = make.Object("Statue" + std::to_string(n), statues);
        // Statue 0 takes the caller's count and statue 1 has five bricks. The bricks start hidden
        // because StatueManager treats an active brick as built and passes over it when handing
        // one out.
        for (int i = 0; i < (n == 0 ? bricks : 5); ++i) {
            make.Hidden("Brick" + std::to_string(i), statue);
        }
    }
    // The effect is added after both statues, which makes it the last child, behind the statues in
    // index order.
    make.Hidden("Complete", statues);
    engine::SceneObject* kings = make.Object("KingBricks", root);
    for (int i = 0; i < StatueManager::kKingBricks; ++i) {
        // The kings hang under their own holder, not under statue 0, so they do not count as its
        // bricks until the manager moves them there.
        m.statue->kingTemp[i] = make.Object("King" + std::to_string(i), kings);
    }
    m.fever = make.With<FeverManager>("Fever", root);
    return m;
}

// The pool must be 0 to 3 and the index below the pool size the rig was built with. The result is
// dereferenced without a check.
engine::AudioSource& AudioRig::Source(int pool, int index) const {
    return *parents[pool]->Child(index)->GetComponent<engine::AudioSource>();
}

int AudioRig::TotalPlays(int pool) const {
    // The sum runs over the children actually present, so it also works for a pool built with
    // fewer sources than usual.
    int total = 0;
    for (int i = 0; i < parents[pool]->ChildCount(); ++i) total += Plays(pool, i);
    return total;
}

AudioRig BuildAudio(Maker& make, int poolSize) {
    AudioRig rig;
    engine::SceneObject* root = make.Object("Audio");
    rig.manager = root->AddComponent<AudioManager>();
    // The order must match the Pool enum: the loop files each parent under its position here, and
    // the wiring below reads it back by enum value. Position 1, DeathAnt, has to be kDeathAnt.
    const char* names[] = {"GetItem", "DeathAnt", "GoldMove", "GoldDrop"};
    for (int p = 0; p < 4; ++p) {
        rig.parents[p] = make.Object(names[p], root);
        for (int i = 0; i < poolSize; ++i) {
            make.With<engine::AudioSource>(names[p] + std::to_string(i), rig.parents[p])->clip =
                names[p];
        }
    }
    rig.manager->getItem = rig.parents[kGetItem];
    rig.manager->deathAnt = rig.parents[kDeathAnt];
    rig.manager->goldMove = rig.parents[kGoldMove];
    rig.manager->goldDrop = rig.parents[kGoldDrop];
    // These sources sit directly under the root, outside the four pools, so TotalPlays does not
    // count them.
    auto single = [&](const char* name) {
        auto* source = make.With<engine::AudioSource>(name, root);
        source->clip = name;
        return source;
    };
    rig.manager->mergeBaby = single("Merge");
    rig.manager->clearCheer = single("Cheer");
    return rig;
}

HudRig BuildHud(Maker& make) {
    HudRig rig;
    engine::SceneObject* canvas = make.Object("Canvas");
    canvas->AddComponent<engine::Canvas>();
    // The references to pointers let the helper write straight into the rig's fields, so one call
    // fills a whole gauge group.
    auto gauge = [&](const char* name, engine::Image*& fill, engine::Text*& text,
                     engine::SceneObject*& icon) {
        engine::SceneObject* set = make.Object(name, canvas);
        fill = make.With<engine::Image>("Fill", set);
        text = make.With<engine::Text>("Text", set);
        icon = make.Object("Icon", set);
        return set;
    };
    rig.babySet = gauge("BabySet", rig.babyFill, rig.babyText, rig.babyIcon);
    rig.goldSet = gauge("GoldSet", rig.goldFill, rig.goldText, rig.goldIcon);
    rig.flashImage = make.With<engine::Image>("Flash", canvas);
    // The last component is the alpha. Both overlays start fully transparent, with their tint
    // already set.
    rig.flashImage->color = {1, 0.25f, 0.2f, 0};
    rig.failImage = make.With<engine::Image>("Fail", canvas);
    rig.failImage->color = {0, 0, 0, 0};
    rig.levelText = make.With<engine::Text>("Level", canvas);
    rig.nextBtn = make.Hidden("Next", canvas);
    rig.feverBtn = make.Object("FeverButton", canvas);
    engine::SceneObject* options = make.Child(canvas, "Options", {0, 500, 0});
    rig.optionSet = options->AddComponent<engine::RectTransform>();
    rig.optionSet->SetAnchoredPosition({0, 500});
    rig.hapticBtn = make.With<engine::Image>("Haptic", canvas);
    rig.soundBtn = make.With<engine::Image>("Sound", canvas);

    UIManager* hud = rig.hud = make.With<UIManager>("HUD");
    hud->babySet = rig.babySet;
    hud->goldSet = rig.goldSet;
    hud->failImage = rig.failImage;
    hud->flashImage = rig.flashImage;
    hud->babyFill = rig.babyFill;
    hud->goldFill = rig.goldFill;
    hud->babyText = rig.babyText;
    hud->goldText = rig.goldText;
    hud->levelText = rig.levelText;
    hud->nextBtn = rig.nextBtn;
    hud->feverBtn = rig.feverBtn;
    hud->optionSet = rig.optionSet;
    hud->hapticBtn = rig.hapticBtn;
    hud->soundBtn = rig.soundBtn;
    // The "on" picture is at index 0 and the "off" picture at index 1, for both toggles.
    hud->hapticSprite = {"haptic_on", "haptic_off"};
    hud->soundSprite = {"sound_on", "sound_off"};
    return rig;
}

// The base class has built the engine by now, so the doubles can be installed in the initialiser
// list, where the reference members must be bound. The engine owns the doubles.
GameSceneTest::GameSceneTest()
    : sdk_(Install<engine::AdMediation, engine::RecordingAdMediation>()),
      haptics_(Install<engine::Haptics, engine::RecordingHaptics>()) {}

void GameSceneTest::Start(const std::function<void(Maker&)>& more) {
    Load([this, more](Maker& make) {
        managers_ = BuildManagers(make);
        audio_ = BuildAudio(make);
        ui_ = BuildHud(make);
        // The extra step runs last, so it can use managers_, audio_ and ui_. An empty function is
        // skipped, because calling one throws.
        if (more) more(make);
    });
    Frames(1);
}

// The player's children are created in the order of their expected indices: pivot 0, fallen 1,
// brood 2, aura 3, gold set 4. Inserting a part between them would shift the later ones.
PlayerAnt BuildPlayer(Maker& make, const PlayerLayout& layout) {
    PlayerAnt ant;
    engine::SceneObject* player = ant.object = make.Object("Player");
    ant.pivot = make.Object("Pivot", player);
    ant.model = make.Object("Model", ant.pivot);
    ant.model->SetLocalEulerAngles({20, 0, 0});  // the rest pose a reset gives it
    ant.animator =
        AddAnimator(*ant.model, {{"IsRun", engine::AnimatorParameterKind::Bool, 0},
                                 {"IsDance", engine::AnimatorParameterKind::Trigger, 0}});
    ant.fallen = make.Hidden("Fallen", player);
    ant.brood = make.Object("Brood", player);
    for (int i = 0; i < layout.broodSize; ++i) {
        engine::SceneObject* baby = make.Hidden("Baby" + std::to_string(i), ant.brood);
        if (layout.slot) baby->SetLocalPosition(layout.slot(i));
        baby->SetLocalScale({0, 0, 0});
        engine::SceneObject* babyPivot = make.Object("Pivot", baby);
        ant.babyAnimators.push_back(AddAnimator(
            *make.Object("Model", babyPivot), {{"IsRun", engine::AnimatorParameterKind::Bool, 1}}));
        // A null entry keeps ants in step with babies: with babyWithoutAnt at 2, ants[2] is null
        // while babies[2] is valid. The default of -1 matches no follower.
        ant.ants.push_back(i == layout.babyWithoutAnt ? nullptr : baby->AddComponent<BabyAnt>());
        ant.babies.push_back(baby);
    }
    ant.reset = ant.brood->AddComponent<BabyReset>();
    ant.aura = make.Hidden("Aura", player);
    ant.goldSet = make.Object("GoldSet", player);
    for (int i = 0; i < layout.goldPieces; ++i) {
        engine::SceneObject* piece = make.Hidden("Gold" + std::to_string(i), ant.goldSet);
        // The pieces are stacked 0.05 apart from a height of 0.2, so piece 4 sits at 0.4. They
        // share the one landing effect.
        piece->SetLocalPosition({0, 0.2f + 0.05f * i, 0});
        piece->SetLocalScale({0, 0, 0});
        piece->AddComponent<TestJump>()->effect = layout.goldEffect;
    }

    AddKinematicBody(*player);
    player->AddComponent<engine::BoxCollider>();
    player->AddComponent<TouchTranslate>();
    ant.controller = player->AddComponent<PlayerController>();
    ant.controller->SetEnabled(false);
    ant.controller->antAni = ant.animator;
    ant.controller->goldSet = ant.goldSet;
    return ant;
}

}  // namespace game_test

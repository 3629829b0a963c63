/*
 * Checks a loaded game scene against the arrangement the game counts on: which components exist,
 * which children sit at which index, what starts shown or hidden, and which values and button
 * calls are set. Each call builds one Checker; its constructor gathers the declared material
 * names, and Run first looks up the single managers, then goes through the checks one after
 * another. They read the scene and write to Problems alone, so a fault in one does not stop the
 * next. A missing manager is reported during the lookup, and the check of its own settings is then
 * skipped.
 */
#include "tools/scenebuild/rules.hpp"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/camera/camera_brain.hpp"
#include "engine/camera/virtual_camera.hpp"
#include "engine/effects/effect.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/button.hpp"
#include "game/actors/crown_tween.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/killer_man.hpp"
#include "game/actors/obstacle_car.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "game/actors/other_tween.hpp"
#include "game/actors/stand_man.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/bg_manager.hpp"
#include "game/stage/bg_position_setter.hpp"
#include "game/stage/color_manager.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/level_one_end_line.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/stage/remote_setter.hpp"
#include "game/stage/reset_obj.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "game/statue/ant_worker.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/statue_set.hpp"
#include "game/statue/stone_size.hpp"
#include "game/statue/test_jump.hpp"
#include "game/statue/worker_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "tools/scenebuild/scene_facts.hpp"

namespace scenebuild {
namespace {

using engine::SceneObject;

// Holds references to the scene and the problem list, so it must not outlive either. The
// GameSource is read in the constructor and not kept.
class Checker {
  public:
    Checker(const LoadedScene& loaded, const GameSource& game, Problems& problems)
        : loaded_(loaded), problems_(problems), mainFile_(game.mainFile.filename().string()) {
        // The loader has accepted the list, so every entry is an object with a text name.
        for (const nlohmann::json& entry : game.materials) {
            declared_.insert(entry.at("name").get<std::string>());
        }
    }

    // Singletons must come first, as it fills the pointers the others test. Statues must come
    // before Background, which compares its buildings with the statue count stored there; in the
    // other order that count would still be 0 and the comparison would be skipped. No other check
    // leaves a result behind for a later one.
    void Run() {
        Singletons();
        Player();
        Templates();
        Containers();
        Cameras();
        Sound();
        Statues();
        Background();
        Colours();
        FeverAndHub();
        Title();
        Hud();
        RoadActors();
        EndLine();
        Materials();
    }

  private:
    // Adds the object's path in brackets at the end, because many objects can break the same rule
    // with the same text.
    void Report(const SceneObject& o, const std::string& what) {
        problems_.AddAt(loaded_.Origin(o), what + " [" + o.Path() + "]");
    }

    // The pointers belong to the scene, and the checks only read through them. None found gives an
    // empty list, so a loop over All simply does nothing; a rule that needs at least one must test
    // for that itself, as EndLine does.
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> out;
        loaded_.scene->FindComponents(out);
        return out;
    }

    // Finds by the type T; `name` is just the text for the message. None gives one problem and
    // null. Several give one problem listing all their paths, and the first found is still
    // returned, so the later checks go on with that one.
    template <class T>
    T* One(const char* name) {
        std::vector<T*> all = All<T>();
        if (all.empty()) {
            problems_.Add("the game scene", "",
                          std::string("there is no ") + name + "; the game needs exactly one");
            return nullptr;
        }
        if (all.size() > 1) {
            std::string where;
            for (T* t : all) where += (where.empty() ? "" : ", ") + t->Object().Path();
            // The problem points at the second find, since the first is the one returned.
            problems_.AddAt(loaded_.Origin(all[1]->Object()),
                            std::string(name) + " appears " + std::to_string(all.size()) +
                                " times (" + where + "); the game uses exactly one");
        }
        return all.front();
    }

    // A set reference, or a report that it is missing.
    template <class R>
    bool Need(const SceneObject& owner, const R& ref, const std::string& field) {
        // The result lets callers write Need(...) && ref->..., where the short circuit keeps an
        // unset reference from being followed.
        if (ref) return true;
        Report(owner, "the scene value `" + field + "` is not set");
        return false;
    }

    void Singletons() {
        player_ = One<PlayerController>("PlayerController");
        hub_ = One<EventManager>("EventManager");
        // The result is dropped: StageManager and, below, CameraBrain are counted, but no settings
        // of theirs are checked in this class.
        One<StageManager>("StageManager");
        level_ = One<LevelManager>("LevelManager");
        food_ = One<FoodManager>("FoodManager");
        obstacles_ = One<ObstacleManager>("ObstacleManager");
        fever_ = One<FeverManager>("FeverManager");
        cam_ = One<FollowCam>("FollowCam");
        tutorial_ = One<TutorialManager>("TutorialManager");
        spawner_ = One<DeathAntSpawner>("DeathAntSpawner");
        workers_ = One<WorkerManager>("WorkerManager");
        statues_ = One<StatueManager>("StatueManager");
        colours_ = One<ColorManager>("ColorManager");
        audio_ = One<AudioManager>("AudioManager");
        ui_ = One<UIManager>("UIManager");
        // The remote flag is read by the boot scene's RemoteSetter, before the background's
        // BGPositionSetter takes its copy at creation; one in this scene would come too late.
        for (RemoteSetter* late : All<RemoteSetter>()) {
            Report(late->Object(),
                   "RemoteSetter belongs in the boot scene, which reads the remote flag before "
                   "this scene's objects are created");
        }
        bgPosition_ = One<BGPositionSetter>("BGPositionSetter");
        One<engine::CameraBrain>("CameraBrain (on the real camera)");
    }

    void Player() {
        if (!player_) return;
        const SceneObject& p = player_->Object();
        if (p.Tag() != "Player") {
            Report(p,
                   "the player must carry the tag \"Player\" (the road actors react to it), "
                   "it has \"" +
                       p.Tag() + "\"");
        }
        if (player_->Enabled()) {
            Report(p,
                   "PlayerController must start switched off: the title screen switches it "
                   "on at the first touch");
        }
        const auto* body = p.GetComponent<engine::RigidBody>();
        if (!body) {
            Report(p, "the player needs a RigidBody");
        } else if (!body->isKinematic) {
            Report(p,
                   "the player's RigidBody must be kinematic: the run moves the transform "
                   "itself, and gravity would pull a dynamic body off the road");
        }
        // Looks in the scene's JSON, not at the component, since the rule is about the key being
        // written at all: a `limitPos` of 0.6 is reported as well. An object without an entry, or
        // an entry without "components", passes.
        if (const nlohmann::json* entry = loaded_.Entry(p)) {
            for (const nlohmann::json& c : entry->value("components", nlohmann::json::array())) {
                if (c.value("type", "") == "PlayerController" && c.contains("fields") &&
                    c["fields"].contains("limitPos")) {
                    Report(p,
                           "PlayerController must not set `limitPos`: the value of a reset "
                           "(0.6) is the one the road and the followers are made for");
                }
            }
        }
        if (!p.GetComponent<engine::BoxCollider>()) Report(p, "the player needs a BoxCollider");
        if (!p.GetComponent<TouchTranslate>()) Report(p, "the player needs a TouchTranslate");
        // Children 0 to 3 are taken by index below, so the method stops here when one is missing.
        // That also leaves out the checks further down that do not need them, from goldSet to
        // secondPlane; their problems show up once the children are in place.
        if (p.ChildCount() < 4) {
            Report(p,
                   "the player needs children 0 to 3 (model pivot, fallen model, brood "
                   "holder, fever aura), it has " +
                       std::to_string(p.ChildCount()));
            return;
        }
        const SceneObject& pivot = *p.Child(0);
        if (pivot.ChildCount() < 1) {
            Report(pivot, "the model pivot (child 0 of the player) needs the ant model as child 0");
        } else if (Need(p, player_->antAni, "antAni")) {
            // Compares addresses: it must be the very object at that position, not another with an
            // equal animator. Both parameters are asked of whatever animator is set, even when it
            // sits on the wrong object.
            if (&player_->antAni->Object() != pivot.Child(0)) {
                Report(p,
                       "`antAni` must be the animator of the ant model, child 0 of the model "
                       "pivot");
            }
            NeedParameter(*player_->antAni, "IsRun", engine::AnimatorParameterKind::Bool);
            NeedParameter(*player_->antAni, "IsDance", engine::AnimatorParameterKind::Trigger);
        }
        if (p.Child(1)->ActiveSelf()) Report(*p.Child(1), "the fallen model must start hidden");
        if (p.Child(3)->ActiveSelf()) Report(*p.Child(3), "the fever aura must start hidden");

        const SceneObject& brood = *p.Child(2);
        if (!brood.GetComponent<BabyReset>()) Report(brood, "the brood holder needs a BabyReset");
        // Exact, where the gold below has just an upper limit: 29 or 31 followers are reported, 19
        // gold pieces are not.
        if (brood.ChildCount() != PlayerController::kBroodSize) {
            Report(brood, "the brood holder must hold exactly 30 baby ants, it holds " +
                              std::to_string(brood.ChildCount()));
        }
        for (const SceneObject* baby : brood.Children()) {
            if (!baby->GetComponent<BabyAnt>()) Report(*baby, "a follower needs a BabyAnt");
            if (baby->ActiveSelf()) Report(*baby, "a follower must start hidden");
            if (!HasTrigger(*baby)) Report(*baby, "a follower needs a trigger collider");
            // The model sits two levels down: follower, child 0, its child 0. Each level is tested
            // before it is entered, so a missing one gives null and ends in the same report as a
            // model without an Animator.
            const SceneObject* model = baby->ChildCount() > 0 && baby->Child(0)->ChildCount() > 0
                                           ? baby->Child(0)->Child(0)
                                           : nullptr;
            const auto* anim = model ? model->GetComponent<engine::Animator>() : nullptr;
            if (!anim) {
                Report(*baby, "a follower needs its animator on child 0 of its child 0");
            } else if (!DeclaresTrue(*anim, "IsRun")) {
                Report(*model,
                       "a follower's animator must declare the bool \"IsRun\" with the "
                       "default true: nothing sets it when a follower is shown");
            }
        }

        if (Need(p, player_->goldSet, "goldSet")) {
            const SceneObject& gold = *player_->goldSet;
            if (gold.ChildCount() > PlayerController::kMaxGold) {
                Report(gold, "goldSet holds at most 20 gold pieces, it has " +
                                 std::to_string(gold.ChildCount()));
            }
            for (const SceneObject* piece : gold.Children()) {
                const auto* jump = piece->GetComponent<TestJump>();
                if (!jump) Report(*piece, "a gold piece needs a TestJump");
                if (piece->ActiveSelf()) Report(*piece, "a gold piece must start hidden");
            }
        }
        if (Need(p, player_->effectPos, "effectPos")) {
            // Deactivate and not Destroy, as the same object is shown again at the next growth.
            OneShot(*player_->effectPos, engine::EffectEndAction::Deactivate,
                    "the growth effect is shown at every growth and never hidden");
        }
        if (Need(p, player_->statue, "statue")) {
            const SceneObject& stand = *player_->statue;
            // Exactly three makes the last child and child 2 the same object. With four, the end
            // line would show child 3 while a reset hid child 2, and child 3 would stay visible.
            // The branch below may take Child(2) only because the count holds.
            if (stand.ChildCount() != 3) {
                Report(stand,
                       "the statue stand must have three children (the end line shows the "
                       "last, a reset hides child 2: the same one), it has " +
                           std::to_string(stand.ChildCount()));
            } else if (stand.Child(2)->ActiveSelf()) {
                Report(*stand.Child(2), "child 2 of the statue stand must start hidden");
            }
            // A first run and a run after a reset must begin alike, so the start values here and
            // in the road and side wall checks below have to change together with the values the
            // reset writes.
            if (!Near(stand.LocalPosition(), {0, -400, 0})) {
                Report(stand,
                       "the statue stand must start where a reset puts it, at local "
                       "(0, -400, 0)");
            }
        }
        if (Need(p, player_->clearEffect, "clearEffect") && player_->clearEffect->ActiveSelf()) {
            Report(*player_->clearEffect, "the clear effect must start hidden");
        }
        if (Need(p, player_->greenPlane, "greenPlane")) {
            if (!Near(player_->greenPlane->LocalScale(), {1.5f, 1, 3000})) {
                Report(*player_->greenPlane,
                       "the road must start as a reset leaves it, local scale (1.5, 1, 3000)");
            }
        }
        // An unset wall skips only its own position test. The walls mirror each other in x: index
        // 0 wants (-0.75, -0.3, 749), index 1 wants (0.75, -0.3, 749), and the message builds the
        // sign the same way.
        for (int i = 0; i < 2; ++i) {
            if (!Need(p, player_->sideWall[size_t(i)], "sideWall[" + std::to_string(i) + "]"))
                continue;
            const engine::Vec3 want{i == 0 ? -0.75f : 0.75f, -0.3f, 749};
            if (!Near(player_->sideWall[size_t(i)]->LocalPosition(), want)) {
                Report(*player_->sideWall[size_t(i)],
                       "the side wall must start where a reset puts it, local (" +
                           std::string(i == 0 ? "-" : "") + "0.75, -0.3, 749)");
            }
        }
        Need(p, player_->firstPlane, "firstPlane");
        Need(p, player_->secondPlane, "secondPlane");
    }

    // Name and kind must match on the same parameter. An "IsRun" declared as a trigger is passed
    // over and reported as a missing bool.
    void NeedParameter(const engine::Animator& anim, const std::string& name,
                       engine::AnimatorParameterKind kind) {
        for (const engine::AnimatorParameter& parameter : anim.parameters) {
            if (parameter.name == name && parameter.kind == kind) return;
        }
        Report(anim.Object(), "the animator must declare the " +
                                  std::string(engine::KindName(kind)) + " \"" + name + "\"");
    }

    // The first Bool of that name decides; defaults are stored as numbers, and anything but 0
    // counts as true. An undeclared parameter gives false as well, so the caller needs one message
    // for both cases.
    static bool DeclaresTrue(const engine::Animator& anim, const std::string& name) {
        for (const engine::AnimatorParameter& parameter : anim.parameters) {
            if (parameter.name == name && parameter.kind == engine::AnimatorParameterKind::Bool) {
                return parameter.defaultValue != 0;
            }
        }
        return false;
    }

    // The cast to the Collider base accepts any shape derived from it, and a solid collider does
    // not end the search, so an object with a solid and a trigger collider passes. Children are
    // not searched.
    static bool HasTrigger(const SceneObject& o) {
        for (const auto& c : o.Components()) {
            if (const auto* col = dynamic_cast<const engine::Collider*>(c.get())) {
                if (col->isTrigger) return true;
            }
        }
        return false;
    }

    // Effects that the game shows and never hides must hide (or remove) themselves.
    void OneShot(const SceneObject& o, engine::EffectEndAction action, const std::string& why) {
        // A missing Effect and one with another end action get the same report. The text knows two
        // actions and calls anything but Deactivate "destroy", so a caller with a third action
        // needs a branch of its own here.
        const auto* effect = o.GetComponent<engine::Effect>();
        const char* wanted =
            action == engine::EffectEndAction::Deactivate ? "1 (deactivate)" : "2 (destroy)";
        if (!effect || effect->endAction != action) {
            Report(o, why + ", so it must be a one-shot Effect with the end action " + wanted);
        }
    }

    // Tests two different flags: the object must not be active in the scene, while its own flag
    // must equal `selfActive`, since copies take that flag over. A landing effect passes with its
    // own flag on under an inactive holder; a pooled worker passes with its own flag off. The
    // tests are independent, so one template can get more than one report.
    void Template(const SceneObject& owner, const SceneObject* t, const std::string& field,
                  bool selfActive) {
        if (!t) {
            Report(owner, "the template `" + field + "` is not set");
            return;
        }
        if (ActiveInScene(*t)) {
            Report(*t, "the template `" + field +
                           "` must be inactive in the scene (keep it "
                           "under an inactive holder), or it runs as an object of its own");
        }
        if (!selfActive && t->ActiveSelf()) {
            Report(*t, "the template `" + field +
                           "` must itself be inactive: its copies take "
                           "its active flag and the pool must start hidden");
        }
        if (selfActive && !t->ActiveSelf()) {
            Report(*t, "the template `" + field +
                           "` must itself be active (under an inactive "
                           "holder): its copies take its active flag and must play");
        }
    }

    void Templates() {
        if (spawner_) Template(spawner_->Object(), spawner_->antBlood.Get(), "antBlood", false);
        if (workers_) {
            Template(workers_->Object(), workers_->worker.Get(), "worker", false);
            if (const SceneObject* w = workers_->worker.Get()) {
                const auto* ant = w->GetComponent<AntWorker>();
                if (!ant) {
                    Report(*w, "the worker template needs an AntWorker");
                } else if (!ant->myRock || ant->myRock->ChildCount() < 2) {
                    Report(*w, "the worker's `myRock` needs its two stones as children 0 and 1");
                }
            }
        }
        std::set<const SceneObject*> effects;
        for (TestJump* jump : All<TestJump>()) {
            const SceneObject* e = jump->effect.Get();
            if (!e) {
                Report(jump->Object(), "TestJump needs its landing effect template `effect`");
                continue;
            }
            // Several TestJumps may share one template. The insert tells whether it is new, so a
            // shared template is examined once and its faults are reported once, not for each gold
            // piece.
            if (!effects.insert(e).second) continue;
            Template(jump->Object(), e, "effect", true);
            OneShot(*e, engine::EffectEndAction::Destroy,
                    "a copy of the landing effect is made at every landing");
        }
    }

    void Containers() {
        if (level_) Need(level_->Object(), level_->road, "road");
        // Shared by the food and obstacle containers. Too few layouts are reported and extra ones
        // are accepted, but the extra ones must start inactive too.
        auto layouts = [&](const SceneObject& o, const char* what) {
            if (o.ChildCount() < FoodManager::kLayoutCount) {
                Report(o, std::string(what) + " needs 28 layouts, one per layout index, it has " +
                              std::to_string(o.ChildCount()));
            }
            for (const SceneObject* layout : o.Children()) {
                if (layout->ActiveSelf()) {
                    Report(*layout,
                           "a layout must start inactive: the manager shows the current "
                           "stage's one");
                }
            }
        };
        if (food_) {
            layouts(food_->Object(), "the food container");
            for (const SceneObject* layout : food_->Object().Children()) {
                // Child(g) is taken for g from 0 to 2 below, so another count skips this layout
                // and goes on with the next.
                if (layout->ChildCount() != FoodManager::kGroupCount) {
                    Report(*layout, "a food layout needs exactly three groups, it has " +
                                        std::to_string(layout->ChildCount()));
                    continue;
                }
                const bool want[3] = {true, false, true};
                const char* why[3] = {"group 0 is shown from the start of the stage",
                                      "group 1 is hidden until the first growth",
                                      "group 2 is shown from the start of the stage"};
                for (int g = 0; g < 3; ++g) {
                    // An inactive group 0 differs from want[0] = true and is reported; an inactive
                    // group 1 matches want[1] = false and passes.
                    if (layout->Child(g)->ActiveSelf() != want[g])
                        Report(*layout->Child(g), why[g]);
                }
            }
        }
        if (obstacles_) layouts(obstacles_->Object(), "the obstacle container");
    }

    void Cameras() {
        if (!cam_ || !Need(cam_->Object(), cam_->CamSet, "CamSet")) return;
        const SceneObject& set = *cam_->CamSet;
        if (set.ChildCount() < FollowCam::kCameraCount) {
            Report(set,
                   "CamSet needs six virtual cameras (0 fixed, 1 title, 2 to 4 the run "
                   "views, 5 the end view), it has " +
                       std::to_string(set.ChildCount()));
            return;
        }
        for (int i = 0; i < set.ChildCount(); ++i) {
            const SceneObject& c = *set.Child(i);
            if (!c.GetComponent<engine::VirtualCamera>())
                Report(c, "a child of CamSet needs a VirtualCamera");
            // Child 0 and any children past 5 may start in either state. From 1 to 5 the wanted
            // state is (i == 1): child 1 hidden or child 3 shown is reported, child 3 hidden is
            // not. The VirtualCamera rule above holds for all children, extra ones included.
            if (i >= 1 && i <= 5 && c.ActiveSelf() != (i == 1)) {
                Report(c, i == 1 ? "the title camera (child 1) must start shown"
                                 : "the run and end cameras (children 2 to 5) must start hidden");
            }
        }
    }

    void Sound() {
        if (!audio_) return;
        const SceneObject& a = audio_->Object();
        // A pool with too few sources is reported, yet the sources it has are still checked;
        // sources beyond the needed number are checked as well.
        auto pool = [&](const engine::Ref<SceneObject>& parent, const char* field) {
            if (!Need(a, parent, field)) return;
            if (parent->ChildCount() < AudioManager::kPoolSize) {
                Report(*parent, std::string("the sound pool `") + field +
                                    "` needs ten sources, it has " +
                                    std::to_string(parent->ChildCount()));
            }
            for (const SceneObject* child : parent->Children()) Source(*child);
        };
        pool(audio_->getItem, "getItem");
        pool(audio_->deathAnt, "deathAnt");
        pool(audio_->goldMove, "goldMove");
        pool(audio_->goldDrop, "goldDrop");
        // These two refer to a component, not to an object like the pools, hence the step to
        // Object().
        if (Need(a, audio_->mergeBaby, "mergeBaby")) Source(audio_->mergeBaby->Object());
        if (Need(a, audio_->clearCheer, "clearCheer")) Source(audio_->clearCheer->Object());
    }

    void Source(const SceneObject& o) {
        const auto* source = o.GetComponent<engine::AudioSource>();
        if (!source) {
            Report(o, "a sound object needs an AudioSource");
        } else if (source->clip.empty()) {
            // An empty clip name is the fault looked for; whether the clip can be found is not
            // tested here.
            Report(o, "the AudioSource has no clip");
        }
    }

    void Statues() {
        if (!statues_) return;
        const SceneObject& m = statues_->Object();
        // The last child is the completion effect, the ones before it are the statues. Six
        // children give five statues at 0 to 4 and the effect at 5. With no children the count is
        // -1: the loop below does not run, and the test of the last child is guarded by its own
        // count.
        const int statues = m.ChildCount() - 1;
        if (statues < 5) {
            Report(m,
                   "the statue manager needs at least 5 statues followed by the completion "
                   "effect, it has " +
                       std::to_string(m.ChildCount()) + " children");
        }
        // Bricks of the statues, gathered in the loop below so that the king bricks can be
        // compared with them by address afterwards.
        std::set<const SceneObject*> bricks;
        // Applied to the manager, the statues, their bricks, and the king bricks with their
        // parents, so that no level around the bricks is left out.
        auto noStatueSet = [&](const SceneObject& o) {
            if (o.GetComponent<StatueSet>()) {
                Report(o,
                       "no StatueSet on statues or their bricks: it shrinks the bricks to "
                       "zero, and they would be stacked at zero scale");
            }
        };
        noStatueSet(m);
        for (int i = 0; i < statues; ++i) {
            const SceneObject& s = *m.Child(i);
            noStatueSet(s);
            if (s.ActiveSelf())
                Report(s, "a statue must start hidden; the manager shows the current one");
            if (s.ChildCount() == 0) Report(s, "a statue needs at least one brick");
            for (const SceneObject* b : s.Children()) {
                bricks.insert(b);
                noStatueSet(*b);
                if (b->ActiveSelf()) Report(*b, "a statue brick must start free (inactive)");
            }
        }
        if (m.ChildCount() > 0 && m.Child(m.ChildCount() - 1)->ActiveSelf()) {
            Report(*m.Child(m.ChildCount() - 1),
                   "the completion effect (the manager's last child) must start hidden");
        }
        std::set<const SceneObject*> kings;
        for (size_t i = 0; i < statues_->kingTemp.size(); ++i) {
            // Taken before the test, but followed only after Need has passed. A slot that repeats
            // an earlier brick is reported on the brick, and the remaining tests still run for it.
            const SceneObject* k = statues_->kingTemp[i].Get();
            if (!Need(m, statues_->kingTemp[i], "kingTemp[" + std::to_string(i) + "]")) continue;
            if (!kings.insert(k).second) Report(*k, "a king brick is listed twice in `kingTemp`");
            if (bricks.contains(k))
                Report(*k, "a king brick must not already be a brick of a statue");
            if (k->ActiveSelf()) Report(*k, "a king brick must start free (inactive)");
            noStatueSet(*k);
            if (k->Parent()) noStatueSet(*k->Parent());
        }
        // Left for Background. It may be 0 or -1 when the manager has too few children, which
        // Background treats like a missing manager by testing for more than 0.
        statueCount_ = statues;
    }

    void Background() {
        int gold = 0;
        int back = 0;
        for (BGManager* bg : All<BGManager>()) {
            const SceneObject& o = bg->Object();
            const bool isGold = bg->myType == BGManager::Type::Gold;
            (isGold ? gold : back) += 1;
            // BGManager switches child i for finished statue i: a building more than the
            // statues is never switched, one fewer leaves a finished statue without one.
            if (statueCount_ > 0 && o.ChildCount() != statueCount_) {
                Report(o, std::string("a background container holds one building per statue, in "
                                      "statue order: ") +
                              std::to_string(statueCount_) + " statues, but it has " +
                              std::to_string(o.ChildCount()) + " buildings");
            }
            for (const SceneObject* b : o.Children()) {
                // Equal flags mean a fault for both kinds: a Gold building that is active (true ==
                // true) and a Back building that is inactive (false == false).
                if (b->ActiveSelf() == isGold) {
                    Report(
                        *b,
                        isGold
                            ? "a Gold building must start hidden (it shows a finished statue)"
                            : "a Back building must start shown (it hides for a finished statue)");
                }
            }
        }
        // Comes after the loop, as the counts cover the whole scene. Two Gold and no Back are
        // caught here, although two containers exist.
        if (gold != 1 || back != 1) {
            problems_.Add("the game scene", "",
                          "the background needs one BGManager of each kind (Gold and Back), it "
                          "has " +
                              std::to_string(gold) + " Gold and " + std::to_string(back) + " Back");
        }
        if (bgPosition_ && bgPosition_->posZ.size() != size_t(BGPositionSetter::kOffsetCount)) {
            Report(bgPosition_->Object(), "BGPositionSetter needs 40 depth offsets, it has " +
                                              std::to_string(bgPosition_->posZ.size()));
        }
    }

    void Colours() {
        if (!colours_) return;
        const SceneObject& o = colours_->Object();
        // These tables hold an entry per theme, so each must reach the theme count; longer ones
        // are accepted. `mats` is different: its three places stand for main, plane and side, so
        // its size must match exactly.
        auto table = [&](size_t n, const char* field) {
            if (n < size_t(ColorManager::kThemeCount)) {
                Report(o, std::string("the colour table `") + field +
                              "` needs an entry per theme (3), it has " + std::to_string(n));
            }
        };
        table(colours_->main.size(), "main");
        table(colours_->main_Emission.size(), "main_Emission");
        table(colours_->plane.size(), "plane");
        table(colours_->plane_Emission.size(), "plane_Emission");
        table(colours_->side.size(), "side");
        table(colours_->side_Emission.size(), "side_Emission");
        table(colours_->fogCol.size(), "fogCol");
        table(colours_->skyMats.size(), "skyMats");
        if (colours_->mats.size() != 3) {
            Report(o, "`mats` names the three re-coloured materials (main, plane, side), it has " +
                          std::to_string(colours_->mats.size()));
        }
        Need(o, colours_->mainCam, "mainCam");
    }

    // True when one listener matches in everything asked for. A null `target` or `arg` drops that
    // condition: if the hub is missing, a call named "NextStage" on any target counts, so the
    // missing hub does not by itself cause a second report at the button. Target and argument are
    // compared by address.
    bool Bound(const engine::Signal& signal, const char* operation, const engine::Component* target,
               const SceneObject* arg = nullptr) const {
        for (const engine::BoundCall& call : signal.BoundListeners()) {
            if (!call.operation || call.operation->name != operation) continue;
            if (target && call.target.Get() != target) continue;
            if (arg) {
                // get_if gives null when the argument is of another type, so such a call is passed
                // over, not mistaken for a match.
                const auto* object = std::get_if<engine::Ref<SceneObject>>(&call.arg);
                if (!object || object->Get() != arg) continue;
            }
            return true;
        }
        return false;
    }

    void FeverAndHub() {
        if (fever_) {
            // A material name is a plain string, not a reference, so Need cannot test it. Whether
            // the name is declared is left to Materials.
            if (fever_->antMat.empty())
                Report(fever_->Object(), "the scene value `antMat` is not set");
            if (Need(fever_->Object(), fever_->feverEffect, "feverEffect") &&
                fever_->feverEffect->ActiveSelf()) {
                Report(*fever_->feverEffect, "the fever effect must start hidden");
            }
        }
        // Both ends must exist: with a null fever_, Bound would accept any target.
        if (hub_ && fever_) {
            if (!Bound(hub_->resetStage, "OffFeverMode", fever_)) {
                Report(hub_->Object(),
                       "`resetStage` must be bound to FeverManager.OffFeverMode: "
                       "a retry starts without fever");
            }
            if (!Bound(hub_->nextStage, "OffFeverMode", fever_)) {
                Report(hub_->Object(),
                       "`nextStage` must be bound to FeverManager.OffFeverMode: "
                       "fever never runs past its stage");
            }
        }
    }

    void Title() {
        if (!tutorial_) return;
        const SceneObject& t = tutorial_->Object();
        Need(t, tutorial_->tutorialImgae, "tutorialImgae");
        // Compared with the controller Singletons returned, the first one when there are several.
        if (Need(t, tutorial_->plyaer, "plyaer") && tutorial_->plyaer.Get() != player_) {
            Report(t, "`plyaer` must be the player's PlayerController");
        }
        Need(t, tutorial_->titleUI[0], "titleUI[0]");
        Need(t, tutorial_->titleUI[1], "titleUI[1]");
        // The reverse of PlayerController, which must start off: the title waits for the touch and
        // then switches the player on.
        if (!tutorial_->Enabled())
            Report(t, "TutorialManager must start switched on: it waits for the first touch");
    }

    void Hud() {
        if (!ui_) return;
        const SceneObject& u = ui_->Object();
        if (Need(u, ui_->babySet, "babySet") && ui_->babySet->ChildCount() < 3) {
            Report(*ui_->babySet, "the follower gauge group needs its pulsing icon as child 2");
        }
        if (Need(u, ui_->goldSet, "goldSet") && ui_->goldSet->ChildCount() < 3) {
            Report(*ui_->goldSet, "the gold gauge group needs its pulsing icon as child 2");
        }
        Need(u, ui_->failImage, "failImage");
        Need(u, ui_->babyFill, "babyFill");
        Need(u, ui_->goldFill, "goldFill");
        Need(u, ui_->babyText, "babyText");
        Need(u, ui_->goldText, "goldText");
        Need(u, ui_->levelText, "levelText");
        Need(u, ui_->optionSet, "optionSet");
        Need(u, ui_->hapticBtn, "hapticBtn");
        Need(u, ui_->soundBtn, "soundBtn");
        for (const std::string& s : ui_->hapticSprite) {
            if (s.empty()) Report(u, "`hapticSprite` needs both pictures");
        }
        for (const std::string& s : ui_->soundSprite) {
            if (s.empty()) Report(u, "`soundSprite` needs both pictures");
        }
        if (Need(u, ui_->nextBtn, "nextBtn")) {
            const SceneObject& next = *ui_->nextBtn;
            const auto* button = next.GetComponent<engine::Button>();
            if (next.ActiveSelf()) Report(next, "the next button must start hidden");
            if (!button) {
                Report(next, "the next button needs a Button");
            } else {
                if (!Bound(button->onClick, "NextStage", hub_)) {
                    Report(next, "the next button must call EventManager.NextStage");
                }
                // The fourth argument asks for the button's own object as the call's argument; an
                // OffBtn bound with another object does not count.
                if (!Bound(button->onClick, "OffBtn", ui_, &next)) {
                    Report(next, "the next button must call UIManager.OffBtn with itself");
                }
            }
        }
        if (Need(u, ui_->feverBtn, "feverBtn")) {
            const SceneObject& fever = *ui_->feverBtn;
            const auto* button = fever.GetComponent<engine::Button>();
            if (fever.ActiveSelf()) Report(fever, "the fever button must start hidden");
            // No Button and a Button without the call share one message. The null test comes first
            // because the second half reads through `button`.
            if (!button || !Bound(button->onClick, "FeverBtn", fever_)) {
                Report(fever, "the fever button needs a Button that calls FeverManager.FeverBtn");
            }
        }
        // The scene's buttons are searched for each operation, so it does not matter which button
        // makes the call, and one button may even serve several.
        for (const char* op : {"OnOffOption", "OnOffHaptic", "OnOffSound"}) {
            bool found = false;
            for (engine::Button* b : All<engine::Button>())
                found = found || Bound(b->onClick, op, ui_);
            if (!found) Report(u, std::string("no button calls UIManager.") + op);
        }
    }

    // Checks each kind of road actor wherever it stands in the scene. An actor with too few
    // children is reported and the checks of those children are skipped, while the next actor is
    // still examined. Coverage, called near the end, asks the other question: whether each kind
    // occurs in the layouts at all.
    void RoadActors() {
        for (FoodMan* man : All<FoodMan>()) {
            const SceneObject& o = man->Object();
            if (o.Layer() != 9) {
                Report(o,
                       "a food man must be on physics layer 9, where the death zone looks for "
                       "food men, it is on layer " +
                           std::to_string(o.Layer()));
            }
            if (Need(o, man->gold, "gold")) {
                // With five pieces held, 1 to 5 pass and 0 or 6 are reported. With no pieces, no
                // number passes.
                if (man->goldCnt < 1 || man->goldCnt > man->gold->ChildCount()) {
                    Report(o,
                           "goldCnt " + std::to_string(man->goldCnt) + " must be from 1 to the " +
                               std::to_string(man->gold->ChildCount()) + " gold pieces it holds");
                }
            }
            Need(o, man->goldParent, "goldParent");
            const auto* body = o.GetComponent<engine::RigidBody>();
            if (!body || !body->isKinematic)
                Report(o, "a food man needs a kinematic RigidBody (it stands until knocked away)");
            if (!o.GetComponent<engine::CapsuleCollider>())
                Report(o, "a food man needs a CapsuleCollider");
            if (o.ChildCount() < 4) {
                Report(o,
                       "a food man needs child 0 (the gold at rest) and the knock-away effects "
                       "as children 2 and 3");
                continue;
            }
            // The end action is asked of child 2 alone; child 3 must just start hidden, as tested
            // below.
            OneShot(*o.Child(2), engine::EffectEndAction::Deactivate,
                    "child 2 of a food man is shown when it is knocked away and never hidden");
            for (int c : {2, 3}) {
                if (o.Child(c)->ActiveSelf())
                    Report(*o.Child(c), "the knock-away effects must start hidden");
            }
        }
        for (ObstacleMan* man : All<ObstacleMan>()) {
            const SceneObject& o = man->Object();
            const auto* anim = o.GetComponent<engine::Animator>();
            if (!anim) {
                Report(o, "an obstacle man needs an Animator");
            } else {
                NeedParameter(*anim, "IsMove", engine::AnimatorParameterKind::Bool);
            }
            // The golf chain goes from the object to child 2 (the ball) and its child 0 (the
            // effect); the tests are ordered so that Child(2) is taken only when three children
            // exist. Walk has no branch, as nothing beyond the animator is asked of it.
            if (man->myType == ObstacleMan::Type::Golf) {
                if (o.ChildCount() < 3 || o.Child(2)->ChildCount() < 1) {
                    Report(o,
                           "a golfer needs its ball as child 2, with the hit effect as the ball's "
                           "child 0");
                } else {
                    const SceneObject& effect = *o.Child(2)->Child(0);
                    OneShot(effect, engine::EffectEndAction::Deactivate,
                            "the golf ball's child 0 is shown when it is hit and never hidden");
                    if (effect.ActiveSelf())
                        Report(effect, "the golf ball's hit effect must start hidden");
                }
            } else if (man->myType == ObstacleMan::Type::Hammer) {
                Need(o, man->shoulders[0], "shoulders[0]");
                Need(o, man->shoulders[1], "shoulders[1]");
            }
        }
        for (KillerMan* k : All<KillerMan>()) {
            const SceneObject& o = k->Object();
            // Killer and check are tested from both sides. From the killer, a direct child of type
            // Check must exist; from the check, the direct parent must be of type Killer. Thus a
            // killer whose only check sits one level too deep gives two reports, one at each
            // object.
            if (k->myType == KillerMan::Type::Killer) {
                if (!Identity(o.Rotation())) {
                    Report(o,
                           "a killer must be aligned with the world axes (no rotation on it or "
                           "above it): it closes in along its own axes");
                }
                bool check = false;
                for (const SceneObject* child : o.Children()) {
                    const auto* c = child->GetComponent<KillerMan>();
                    check = check || (c && c->myType == KillerMan::Type::Check);
                }
                if (!check)
                    Report(
                        o,
                        "a killer needs its check (a KillerMan of type Check) as a direct child");
            } else {
                const SceneObject* parent = o.Parent();
                // A check at the scene root has no parent; it gives null here and the same report
                // as a wrong parent.
                const auto* killer = parent ? parent->GetComponent<KillerMan>() : nullptr;
                if (!killer || killer->myType != KillerMan::Type::Killer) {
                    Report(o, "a check must be a direct child of its killer");
                }
                if (!HasTrigger(o)) Report(o, "a check needs a trigger collider");
            }
        }
        for (ObstacleCar* car : All<ObstacleCar>()) {
            if (car->Object().ChildCount() < 1)
                Report(car->Object(), "a car zone needs the car as child 0");
            if (!HasTrigger(car->Object()))
                Report(car->Object(), "a car zone needs a trigger collider");
        }
        for (ObstacleRock* rock : All<ObstacleRock>()) {
            const SceneObject& o = rock->Object();
            if (!o.GetComponent<engine::BoxCollider>()) Report(o, "a rock needs a BoxCollider");
            if (o.Tag() != "Rock") Report(o, "a rock must carry the tag \"Rock\"");
            if (o.ChildCount() < 1) Report(o, "a rock needs its pieces as children");
            for (const SceneObject* piece : o.Children()) {
                const auto* size = piece->GetComponent<StoneSize>();
                // Pieces without a StoneSize pass. The range matches the two stones that Templates
                // asks of the worker's `myRock`.
                if (size && (size->myNum < 0 || size->myNum > 1)) {
                    Report(*piece, "StoneSize.myNum picks one of the worker's two stones: 0 or 1");
                }
            }
        }
        Coverage();
        for (StandMan* stand : All<StandMan>()) {
            if (!stand->Object().Parent())
                Report(stand->Object(), "a StandMan needs the bystander group as its parent");
        }
    }

    // The stages show every kind of road actor at least once.
    void Coverage() {
        // Without one of the containers, the kinds placed there would all be reported as missing
        // on top of the missing manager itself, so nothing is tested.
        if (!food_ || !obstacles_) return;
        // The texts put in here double as keys: each must be spelled exactly as in the list at the
        // end, or that kind would be reported even when it is there. A new kind needs both an
        // insert and a list entry.
        std::set<std::string> seen;
        for (const SceneObject* container : {&food_->Object(), &obstacles_->Object()}) {
            // An explicit stack visits the container and everything below it. The order does not
            // matter, since only a set is filled, and actors outside the two containers are not
            // counted.
            std::vector<const SceneObject*> stack{container};
            while (!stack.empty()) {
                const SceneObject* o = stack.back();
                stack.pop_back();
                if (const auto* man = o->GetComponent<ObstacleMan>()) {
                    seen.insert(man->myType == ObstacleMan::Type::Walk     ? "a walking ObstacleMan"
                                : man->myType == ObstacleMan::Type::Hammer ? "a hammer ObstacleMan"
                                                                           : "a golf ObstacleMan");
                }
                // Separate tests, not an else chain, because one object may count for several
                // kinds.
                if (o->GetComponent<FoodMan>()) seen.insert("a FoodMan");
                if (o->GetComponent<ObstacleCar>()) seen.insert("an ObstacleCar");
                if (o->GetComponent<ObstacleRock>()) seen.insert("an ObstacleRock");
                if (o->GetComponent<StoneSize>()) seen.insert("a rock piece with StoneSize");
                if (o->GetComponent<KillerMan>()) seen.insert("a KillerMan");
                if (o->GetComponent<StandMan>()) seen.insert("a StandMan");
                if (o->GetComponent<CrownTween>()) seen.insert("a CrownTween");
                if (o->GetComponent<OtherTween>()) seen.insert("an OtherTween");
                if (o->GetComponent<ResetObj>()) seen.insert("a ResetObj");
                if (o->Tag() == "FeverAnt") seen.insert("a fever ant");
                if (o->Tag() == "DeathZone") seen.insert("a death zone");
                for (const SceneObject* child : o->Children()) stack.push_back(child);
            }
        }
        for (const char* kind :
             {"a walking ObstacleMan", "a hammer ObstacleMan", "a golf ObstacleMan", "a FoodMan",
              "an ObstacleCar", "an ObstacleRock", "a rock piece with StoneSize", "a KillerMan",
              "a StandMan", "a CrownTween", "an OtherTween", "a ResetObj", "a fever ant",
              "a death zone"}) {
            if (!seen.contains(kind)) {
                problems_.Add("the game scene", "",
                              std::string("no layout holds ") + kind +
                                  "; the stages show every kind of road actor");
            }
        }
    }

    void EndLine() {
        std::vector<const SceneObject*> lines;
        // Searched by tag, for which All cannot be used, so the whole tree is walked. The count
        // must be one: none or two give the same message with its number.
        Walk([&](const SceneObject& o) {
            if (o.Tag() == "EndLine") lines.push_back(&o);
        });
        if (lines.size() != 1) {
            problems_.Add("the game scene", "",
                          "the road needs exactly one object tagged \"EndLine\", it has " +
                              std::to_string(lines.size()));
        }
        if (All<LevelOneEndLine>().empty()) {
            problems_.Add("the game scene", "",
                          "the end line needs its level-one markers (LevelOneEndLine)");
        }
        for (LevelOneEndLine* marker : All<LevelOneEndLine>()) {
            const SceneObject& o = marker->Object();
            // The trigger must be on the marker object itself; what is shown later is its child 0,
            // which therefore starts hidden.
            if (!HasTrigger(o)) Report(o, "a level-one marker needs a trigger collider");
            if (o.ChildCount() < 1) {
                Report(o, "a level-one marker needs the marker as child 0");
            } else if (o.Child(0)->ActiveSelf()) {
                Report(*o.Child(0), "the level-one marker must start hidden");
            }
        }
    }

    // Every material a renderer or behaviour names is one the scene declares; an undeclared
    // one would be drawn white with a warning at run time.
    void Materials() {
        // `use` says who names the material, as in "ColorManager `mats[1]`", so that several
        // reports on one object can be told apart. An empty name gets its own message instead of
        // being looked up.
        auto check = [&](const SceneObject& o, const std::string& name, const std::string& use) {
            if (name.empty()) {
                Report(o, use + " names no material");
            } else if (!declared_.contains(name)) {
                Report(o, use + " names material \"" + name + "\", which the \"materials\" of " +
                              mainFile_ + " do not declare");
            }
        };
        for (const engine::MeshRenderer* renderer : All<engine::MeshRenderer>()) {
            check(renderer->Object(), renderer->MaterialName(), "MeshRenderer");
        }
        if (fever_) check(fever_->Object(), fever_->antMat, "FeverManager `antMat`");
        if (colours_) {
            for (size_t i = 0; i < colours_->mats.size(); ++i) {
                check(colours_->Object(), colours_->mats[i],
                      "ColorManager `mats[" + std::to_string(i) + "]`");
            }
            for (size_t i = 0; i < colours_->skyMats.size(); ++i) {
                check(colours_->Object(), colours_->skyMats[i],
                      "ColorManager `skyMats[" + std::to_string(i) + "]`");
            }
        }
    }

    // Calls fn for each object from the roots down, parent before children and in scene order. The
    // stack gives back the last pushed first, so roots and children are pushed in reverse: roots A
    // (with children B and C) and D are visited as A, B, C, D.
    template <class F>
    void Walk(F&& fn) const {
        std::vector<const SceneObject*> stack(loaded_.scene->Roots().rbegin(),
                                              loaded_.scene->Roots().rend());
        while (!stack.empty()) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            fn(*o);
            for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
                stack.push_back(*it);
        }
    }

    const LoadedScene& loaded_;
    Problems& problems_;
    // These pointers are set by Singletons and owned by the scene; null means that none was found,
    // so a check must test its pointer before following it.
    PlayerController* player_ = nullptr;
    EventManager* hub_ = nullptr;
    LevelManager* level_ = nullptr;
    FoodManager* food_ = nullptr;
    ObstacleManager* obstacles_ = nullptr;
    FeverManager* fever_ = nullptr;
    FollowCam* cam_ = nullptr;
    TutorialManager* tutorial_ = nullptr;
    DeathAntSpawner* spawner_ = nullptr;
    WorkerManager* workers_ = nullptr;
    StatueManager* statues_ = nullptr;
    ColorManager* colours_ = nullptr;
    AudioManager* audio_ = nullptr;
    UIManager* ui_ = nullptr;
    BGPositionSetter* bgPosition_ = nullptr;
    // Number of statues found by Statues. It stays 0 when there is no StatueManager, and then
    // Background does not compare counts.
    int statueCount_ = 0;
    std::string mainFile_;                         // "game.json": where materials are declared
    std::set<std::string, std::less<>> declared_;  // the scene's materials
};

}  // namespace

// The Checker is a temporary that lives to the end of this statement, so nothing carries over
// between calls. A scene that keeps the rules leaves `problems` as it was.
void CheckSceneRules(const LoadedScene& loaded, const GameSource& game, Problems& problems) {
    Checker(loaded, game, problems).Run();
}

}  // namespace scenebuild

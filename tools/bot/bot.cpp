#include "tools/bot/bot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "game/ui/ui_manager.hpp"

namespace bot {
namespace {

// The ant reaches 30 followers and grows; food of its level counts for nothing meanwhile.
constexpr int kBrood = PlayerController::kBroodSize;
// Candidate lanes spread evenly over the road, besides the lanes of the food in view.
constexpr int kLanes = 17;
// The finger stays this far from the screen's side edges; nearer, it lifts and goes down
// again on the other side to carry on (a re-grip).
constexpr float kEdge = 40;

engine::Input& GetInput() {
    return engine::Engine::Current().GetService<engine::Input>();
}

// What a thing the ant reaches in `frames` frames is worth, as a share of one reached now: the
// near future counts most, so that the bot finishes the food in front of it before heading
// for more further on (it plans again a few frames later anyway).
float Soon(float frames) {
    return std::exp(-frames / 25.0f);
}

// An obstacle counts in full while it is too near to steer round, then less and less.
float Threat(float frames, float dodgeFrames) {
    return frames <= dodgeFrames ? 1.0f : std::exp(-(frames - dodgeFrames) / 10.0f);
}

}  // namespace

BotOptions OptionsFor(const PlayerProfile& profile, uint64_t seed) {
    BotOptions options;
    options.reactionFrames = profile.reactionFrames;
    options.steeringNoise = profile.steeringNoise;
    options.horizonFrames = profile.horizonFrames;
    options.noiseSeed = seed;
    return options;
}

Bot::Bot(engine::ScriptedPointer& pointer, BotOptions options)
    : pointer_(pointer), options_(options), noise_(options.noiseSeed) {
    view_.SetHorizonFrames(static_cast<float>(options_.horizonFrames));
}

engine::Vec2 Bot::StartPoint() const {
    const engine::Input& input = GetInput();
    return {input.ScreenWidth() * 0.5f, input.ScreenHeight() * options_.pressHeight};
}

void Bot::Queue(bool pressed, engine::Vec2 at) {
    down_ = pressed;
    at_ = at;
    pointer_.Queue({pressed, at});
}

void Bot::Lift() {
    Queue(false, at_);
}

void Bot::BeforeFrame() {
    // A player decides where to go a few times a second, not at every frame; in between the
    // finger keeps steering for the lane last chosen.
    planning_ = frames_++ % std::max(1, options_.planEvery) == 0;
    view_.Read(planning_);
    if (pointer_.Pending() > 0) return;  // someone else scripted these frames
    const PlayerState& p = view_.Player();
    PlayerController* player = p.controller;
    if (!player) {
        Lift();
        return;
    }

    if (p.running) {
        if (!down_) {
            // The ant runs (the title screen took the press, or the finger lifted to re-grip):
            // the finger goes down where the last re-grip wanted it.
            Queue(true, regrip_ ? at_ : StartPoint());
            regrip_ = false;
            return;
        }
        Steer();
        return;
    }

    if (p.ended && p.live) {
        PressNext();
        return;
    }

    // The title screen takes touches (its behaviour is enabled) and the ant waits.
    const TutorialManager* title = TutorialManager::instance.Get();
    if (title && title->IsActiveAndEnabled() && !player->Enabled()) {
        StartRun();
        return;
    }
    // Dead, fading, or waiting for the title screen to take touches again.
    Lift();
}

void Bot::StartRun() {
    if (down_) {
        Lift();  // the press must be a fresh one
        return;
    }
    ++runStarts_;
    decisions_.clear();  // what was chosen in the last run is no longer wanted
    Queue(true, StartPoint());
}

void Bot::PressNext() {
    if (down_) {
        Lift();
        return;
    }
    UIManager* ui = UIManager::instance.Get();
    engine::SceneObject* next = ui ? ui->nextBtn.Get() : nullptr;
    engine::Button* button = next ? next->GetComponent<engine::Button>() : nullptr;
    auto* events = engine::Engine::Current().FindService<engine::UiEvents>();
    if (!button || !button->IsClickable() || !events) {
        Lift();
        return;
    }
    // A finger on the button's centre, if nothing covers it there: down this frame, up the
    // next (the release on the same button is the click).
    const engine::Vec2 centre = events->ScreenCentre(*button);
    if (events->HitTest(centre).button != button) {
        Lift();
        return;
    }
    ++nextClicks_;
    pointer_.Queue({true, centre});
    pointer_.Queue({false, centre});
    at_ = centre;
    down_ = false;
}

void Bot::Steer() {
    const PlayerState& p = view_.Player();
    const engine::Input& input = GetInput();
    const float width = input.ScreenWidth();
    if (p.dragX <= 0 || width <= 0) {
        Queue(true, at_);  // the drag moves nothing now: hold still
        return;
    }
    if (planning_) Decide();
    const float predicted = p.position.x + p.pendingX;
    const float error = std::clamp(targetX_, -p.limit, p.limit) - predicted;
    float px = error / p.dragX * width;
    px = std::clamp(px, -options_.fingerSpeed, options_.fingerSpeed);
    if (std::fabs(px) < 0.5f) px = 0;
    const float x = at_.x + px;
    if (x < kEdge || x > width - kEdge) {
        // Out of screen to go on: lift, and come down at the far side in the next frame.
        ++regrips_;
        Queue(false, at_);
        regrip_ = true;
        at_ = {px > 0 ? kEdge : width - kEdge, StartPoint().y};
        return;
    }
    Queue(true, {x, at_.y});
}

void Bot::Decide() {
    lastTarget_ = Plan();
    float x = lastTarget_;
    if (options_.steeringNoise > 0) {
        std::uniform_real_distribution<float> off(-options_.steeringNoise, options_.steeringNoise);
        x += off(noise_) * view_.Player().limit;
    }
    decisions_.push_back({frames_ + options_.reactionFrames, x});
    while (!decisions_.empty() && decisions_.front().from <= frames_) {
        targetX_ = decisions_.front().x;
        decisions_.pop_front();
    }
}

float Bot::Plan() {
    const PlayerState& p = view_.Player();
    const float limit = p.limit;
    Prepare();
    candidates_.clear();
    for (int i = 0; i < kLanes; ++i) {
        candidates_.push_back(-limit + 2 * limit * static_cast<float>(i) / (kLanes - 1));
    }
    candidates_.push_back(p.position.x);
    candidates_.push_back(lastTarget_);
    for (const Stake& stake : stakes_) {
        candidates_.insert(candidates_.end(), stake.aims, stake.aims + stake.aimCount);
    }
    for (float& x : candidates_) x = std::clamp(x, -limit, limit);
    // Lanes closer than this to one another are one lane.
    const float same = limit * 0.01f;
    std::sort(candidates_.begin(), candidates_.end());
    candidates_.erase(std::unique(candidates_.begin(), candidates_.end(),
                                  [&](float a, float b) { return b - a <= same; }),
                      candidates_.end());

    float best = p.position.x;
    float bestScore = -1e30f;
    for (float x : candidates_) {
        Trajectory(x);
        float s = Score(x);
        if (std::fabs(x - p.position.x) <= same) s += 0.02f;  // staying put wins a tie
        // Sticking to the lane chosen last time keeps the finger from dithering.
        if (std::fabs(x - lastTarget_) <= limit * 0.05f) s += 0.01f;
        if (s > bestScore) {
            bestScore = s;
            best = x;
        }
    }
    return best;
}

void Bot::Prepare() {
    const PlayerState& p = view_.Player();
    const bool careless = options_.mode == Mode::Careless && p.level < 3;
    const float horizon = static_cast<float>(options_.horizonFrames);
    const bool small = p.level < 3 && !p.fever;
    // How far sideways the ant gets in a frame at the finger's full speed.
    const float lateral = options_.fingerSpeed / GetInput().ScreenWidth() * p.dragX;
    const float swarmWidth = p.swarmRight - p.swarmLeft;
    stakes_.clear();
    passes_.clear();
    pathFrames_ = 1;

    for (const Thing& t : view_.Things()) {
        Stake stake;
        // What the thing is to this ant now; things that do not matter are left out.
        switch (t.kind) {
            case ThingKind::Food:
                if (careless || t.foodLevel != p.level || p.followers >= kBrood) continue;
                stake.value = 1;
                break;
            case ThingKind::FeverAnt:
                // Fever makes obstacles harmless: worth having, unless the run is to fail.
                if (p.level >= 3) continue;
                stake.value = careless ? -2.0f : 1.5f;
                stake.bodyOnly = true;
                break;
            case ThingKind::FoodMan:
                stake.bodyOnly = true;
                if (p.level >= 3) {
                    stake.value = 4.0f * static_cast<float>(std::max(t.gold, 1));
                } else if (careless) {
                    stake.value = 5;
                } else {
                    stake.value = -1000;  // it fells an ant that is not giant
                    stake.isThreat = true;
                }
                break;
            case ThingKind::Obstacle:
                if (!small) continue;
                if (careless) {
                    stake.value = 5;
                    stake.bodyOnly = true;
                } else {
                    // The ant's own hit costs a follower, or the run when none is left; a
                    // follower's hit costs that follower, or the run when it is the last.
                    stake.isThreat = true;
                    stake.value = p.shownFollowers == 0 ? -1000.0f : -4.0f;
                    stake.rowValue = p.shownFollowers <= 1 ? -500.0f : -2.5f;
                }
                break;
            case ThingKind::Rock:
                // Each of its parts takes a follower away to carry it.
                if (p.level >= 3 || careless) continue;
                stake.isThreat = true;
                stake.bodyOnly = true;
                stake.value = -2.0f * static_cast<float>(std::min(p.followers, t.parts));
                if (stake.value == 0) continue;
                break;
        }

        const float closing = p.stepZ - t.step.z;
        if (closing <= 1e-5f) continue;  // it keeps its distance (or the ant stands)
        const float dz = t.centre.z - p.position.z;
        const bool swept = t.sweepMaxX - t.sweepMinX > 2 * t.half.x + 1e-4f;
        // Food and food men count only when the ant (or a row of followers) runs well into
        // them; obstacles count as soon as the ant comes near.
        const bool wanted = stake.value > 0;
        const float grow = wanted ? -0.5f * t.half.x : 0.1f * t.half.x + 0.25f * p.halfWidth;
        const float shrink = wanted ? 0.2f * p.halfWidth : 0.0f;
        // Frames a sideways move past the thing takes (with the helper's damping on top).
        const float dodge = 6.0f + (swarmWidth + 2 * t.half.x) / std::max(lateral, 1e-6f);

        // One pass for the ant's own body, then one per row of followers: the frames in
        // which the part and the thing overlap along the road, and the places of the ant
        // for which they overlap across it.
        stake.firstPass = passes_.size();
        auto addPass = [&](float back, float depth, float left, float right, bool isBody) {
            const float reach = t.half.z + depth;
            const float enter = (dz + back - reach) / closing;
            const float exit = (dz + back + reach) / closing;
            if (exit < 0 || enter > horizon) return;
            Pass pass;
            pass.body = isBody;
            pass.enter = std::max(enter, 0.0f);
            pass.exit = std::min(exit, horizon);
            pass.mid = (pass.enter + pass.exit) * 0.5f;
            const float drift = swept ? 0.0f : t.step.x * pass.mid;
            pass.xMin = t.sweepMinX + drift - grow - right + shrink;
            pass.xMax = t.sweepMaxX + drift + grow - left - shrink;
            pass.weight = stake.isThreat ? Threat(pass.enter, dodge) : Soon(pass.enter);
            pathFrames_ = std::max(pathFrames_, static_cast<int>(std::ceil(pass.exit)) + 1);
            passes_.push_back(pass);
        };
        addPass(0, p.halfDepth, -p.halfWidth, p.halfWidth, true);
        if (!stake.bodyOnly) {
            for (const FollowerRow& row : p.rows) {
                addPass(row.back, row.depth, row.left, row.right, false);
            }
        }
        stake.passCount = passes_.size() - stake.firstPass;
        if (stake.passCount == 0) continue;
        // Lanes worth trying for this thing: its own, or just beside it when it is a threat.
        if (stake.isThreat) {
            stake.aims[0] = t.sweepMinX - p.swarmRight - p.halfWidth * 0.5f;
            stake.aims[1] = t.sweepMaxX - p.swarmLeft + p.halfWidth * 0.5f;
            stake.aimCount = 2;
        } else {
            stake.aims[0] = t.centre.x + (swept ? 0.0f : t.step.x * passes_[stake.firstPass].mid);
            stake.aimCount = 1;
        }
        stakes_.push_back(stake);
    }
    pathFrames_ = std::min(pathFrames_, options_.horizonFrames + 1);
}

void Bot::Trajectory(float target) {
    const PlayerState& p = view_.Player();
    const float width = GetInput().ScreenWidth();
    const float toPixels = width / p.dragX;
    const float toWorld = p.dragX / width;
    path_.resize(static_cast<size_t>(pathFrames_) + 1);
    float x = p.position.x;
    float pending = p.pendingX;
    const float settled = p.limit * 2e-3f;
    path_[0] = x;
    for (int k = 1; k <= pathFrames_; ++k) {
        // The finger's move this frame, as the steering below makes it, then the helper's
        // damped share of what is pending, then the road's side limit.
        const float px = std::clamp((target - (x + pending)) * toPixels, -options_.fingerSpeed,
                                    options_.fingerSpeed);
        pending += px * toWorld;
        x += pending * p.steerShare;
        pending *= 1.0f - p.steerShare;
        x = std::clamp(x, -p.limit, p.limit);
        path_[static_cast<size_t>(k)] = x;
        // Arrived and settled: it stays there.
        if (std::fabs(pending) < settled && std::fabs(target - x) < settled) {
            std::fill(path_.begin() + k + 1, path_.end(), x);
            break;
        }
    }
}

float Bot::XAt(float frames) const {
    const float last = static_cast<float>(path_.size() - 1);
    const float f = std::clamp(frames, 0.0f, last);
    const size_t i = static_cast<size_t>(f);
    if (i + 1 >= path_.size()) return path_.back();
    const float a = f - static_cast<float>(i);
    return path_[i] * (1 - a) + path_[i + 1] * a;
}

float Bot::Score(float candidate) const {
    const PlayerState& p = view_.Player();
    float score = -0.02f * std::fabs(candidate - p.position.x) / std::max(p.limit, 1e-3f);
    for (const Stake& stake : stakes_) {
        bool body = false;
        int rows = 0;
        float weight = 0;
        for (size_t i = stake.firstPass; i < stake.firstPass + stake.passCount; ++i) {
            const Pass& pass = passes_[i];
            const float xa = XAt(pass.enter);
            const float xb = XAt(pass.mid);
            const float xc = XAt(pass.exit);
            const float lo = std::min(xa, std::min(xb, xc));
            const float hi = std::max(xa, std::max(xb, xc));
            if (hi < pass.xMin || lo > pass.xMax) continue;
            if (pass.body) {
                body = true;
            } else {
                ++rows;
            }
            weight = std::max(weight, pass.weight);
        }
        if (!body && rows == 0) continue;
        if (stake.rowValue != 0) {
            // A threat to the body and to each row of followers it meets.
            if (body) score += stake.value * weight;
            score += stake.rowValue * static_cast<float>(rows) * weight;
        } else {
            score += stake.value * weight;  // once, whichever part meets it
        }
    }
    return score;
}

}  // namespace bot

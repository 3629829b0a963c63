/*
 * Lets the bot play a booted headless run and prints what happens with its game time.
 * RunPlaySession steps frames until TitleWaits, then plays stage after stage until the count, the
 * time limit or the afterFrame callback ends it. The bot session fills a timeline, which
 * TimelinePrinter prints and empties after each frame of a stage, while AdPrinter writes to the
 * same stream from the ad service's events. A stop by time or callback counts as success, a
 * missing title screen or an uncleared stage as failure.
 */
#include "app/play_session.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/time.hpp"
#include "engine/sdk/ad_mediation.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "tools/bot/session.hpp"

namespace app {
namespace {

// A stage the bot has not cleared after this long is reported as not cleared.
constexpr double kStageSeconds = 600;
// The splash's hand-over to the game scene.
constexpr double kBootSeconds = 60;

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// Prints the interstitials the pacing shows, as they open and close, in the timeline. The
// subscriptions outlive the session, so they go quiet once the printer is gone.
class AdPrinter {
  public:
    // Each handler holds its own share of the state, so a late ad event still finds it after the
    // printer is destroyed. Without an ad service nothing is subscribed.
    explicit AdPrinter(std::ostream& out) : state_(std::make_shared<State>(State{&out, 0})) {
        auto* ads = engine::Engine::Current().FindService<engine::AdMediation>();
        if (!ads) return;
        ads->onInterstitialDisplayed.Add([state = state_](std::string, engine::AdInfo) {
            state->shownAt = engine::Time::RealNow();
            state->Print("interstitial ad shown (game time stands still while it is up)");
        });
        ads->onInterstitialHidden.Add([state = state_](std::string, engine::AdInfo) {
            state->Print("interstitial ad closed after " +
                         Seconds(engine::Time::RealNow() - state->shownAt) + " of real time");
        });
    }
    ~AdPrinter() { state_->out = nullptr; }
    AdPrinter(const AdPrinter&) = delete;
    AdPrinter& operator=(const AdPrinter&) = delete;

  private:
    struct State {
        std::ostream* out;
        double shownAt;
        void Print(const std::string& what) const {
            if (out) *out << Stamp(engine::Time::Now()) << what << "\n";
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace

bot::BotOptions BotOptionsFor(bool careless, const std::string& player, uint64_t noiseSeed) {
    bot::BotOptions options;
    // A name that matches no profile leaves the default options. Careless is applied afterwards,
    // because a matching profile replaces the whole struct, mode included.
    for (const bot::PlayerProfile& profile : bot::kPlayerProfiles)
        if (player == profile.name) options = bot::OptionsFor(profile, noiseSeed);
    if (careless) options.mode = bot::Mode::Careless;
    return options;
}

std::string Stamp(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%9.2f s  ", seconds);
    return text;
}

void TimelinePrinter::Flush() {
    for (const bot::Moment& m : timeline_.Moments()) {
        // Of 12 bricks, 1 and 12 are printed and 2 to 11 skipped.
        if (m.kind == bot::MomentKind::BrickStacked && m.value != 1 && m.value != m.total) {
            continue;
        }
        out_ << Stamp(m.time) << bot::Describe(m) << "\n";
    }
    timeline_.Clear();
    out_.flush();
}

bool TitleWaits() {
    const TutorialManager* title = TutorialManager::instance.Get();
    // RunPlaySession dereferences the stage manager on the strength of this check.
    return PlayerController::instance.Get() && StageManager::instance.Get() && title &&
           title->IsActiveAndEnabled();
}

bool RunPlaySession(engine::HeadlessRunner& runner, const PlaySessionOptions& options,
                    std::ostream& out) {
    bot::Session session(runner, options.bot);
    TimelinePrinter printer(session.GetTimeline(), out);
    const AdPrinter ads(out);
    const double frameTime = runner.FrameTime();
    auto ranFor = [&] { return static_cast<double>(runner.FramesRun()) * frameTime; };
    auto framesFor = [&](double seconds) {
        // Rounds up, so a part of a frame counts as a whole one: 0.5 s at 0.2 s a frame is 3
        // frames.
        return static_cast<int>(std::ceil(seconds / frameTime));
    };

    bool stopped = false;
    auto frame = [&] {
        session.Frame();
        // Without a callback this stays false. The loops test it before each further frame.
        stopped = options.afterFrame && !options.afterFrame();
    };

    // The splash hands over to the game scene, whose title screen then waits for a touch.
    for (int f = 0; f < framesFor(kBootSeconds) && !TitleWaits() && !stopped; ++f) frame();
    if (stopped) return true;
    if (!TitleWaits()) {
        printer.Flush();
        out << "play: the game scene's title screen did not come up\n";
        return false;
    }
    // --seconds counts the game scene's time, not the splash before it.
    const int64_t gameFrom = runner.FramesRun();
    auto timeUp = [&] {
        // The tolerance keeps rounding in the product from costing one frame more than the limit
        // asks for.
        return options.maxSeconds > 0 &&
               static_cast<double>(runner.FramesRun() - gameFrom) * frameTime >=
                   options.maxSeconds - engine::kTimeEpsilon;
    };
    printer.Flush();
    // The managers read the stored progress before their first frame.
    runner.RunFrames(1);
    // The frame above went through the runner and not through frame(), so the callback is called
    // here; a recorder behind it would otherwise miss that frame.
    stopped = options.afterFrame && !options.afterFrame();
    const StageManager& stages = *StageManager::instance.Get();
    out << Stamp(engine::Time::Now()) << "title screen: stage " << stages.GetFBStageLevel()
        << " (layout " << stages.GetStageLevel() << ")";
    if (const StatueManager* statues = StatueManager::instance.Get()) {
        out << ", statue " << statues->statueNum + 1 << " at " << statues->GetGoldFillValue()
            << "%";
    }
    out << "\n";

    int cleared = 0;
    for (int i = 0; i < options.stages && !timeUp() && !stopped; ++i) {
        bool next = false;
        const int limit = framesFor(kStageSeconds);
        for (int f = 0; f < limit && !next && !timeUp() && !stopped; ++f) {
            frame();
            // Look for the next stage before Flush, which clears the moments; the other way round
            // a cleared stage would go unnoticed.
            for (const bot::Moment& m : session.GetTimeline().Moments()) {
                next = next || m.kind == bot::MomentKind::NextStage;
            }
            printer.Flush();
        }
        if (!next) {
            // The session's time limit or the callback may have ended the loop, which is no
            // failure; running out of the stage's own limit is.
            if (timeUp() || stopped) break;
            out << "play: stage " << StageManager::instance->GetFBStageLevel()
                << " was not cleared within " << kStageSeconds << " s\n";
            return false;
        }
        ++cleared;
    }
    // These totals count from the runner's start, splash included, unlike timeUp.
    out << "play: " << cleared << (cleared == 1 ? " stage" : " stages") << " cleared in "
        << runner.FramesRun() << " frames (" << Seconds(ranFor()) << " at 60 frames a second)\n";
    if (timeUp() && cleared < options.stages) {
        out << "play: stopped after " << options.maxSeconds << " s of the game scene (--seconds)\n";
    }
    return true;
}

}  // namespace app

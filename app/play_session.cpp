#include "app/play_session.hpp"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "engine/core/time.hpp"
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

// A time stamp at the head of a line, right-aligned.
std::string Stamp(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%9.2f s  ", seconds);
    return text;
}

// Prints the moments recorded since the last flush and forgets them (a long session keeps
// no history); of a stage's bricks only the first and the last are printed.
class Printer {
  public:
    Printer(bot::Timeline& timeline, std::ostream& out) : timeline_(timeline), out_(out) {}

    void Flush() {
        for (const bot::Moment& m : timeline_.Moments()) {
            if (m.kind == bot::MomentKind::BrickStacked && m.value != 1 && m.value != m.total) {
                continue;
            }
            out_ << Stamp(m.time) << bot::Describe(m) << "\n";
        }
        timeline_.Clear();
        out_.flush();
    }

  private:
    bot::Timeline& timeline_;
    std::ostream& out_;
};

bool TitleWaits() {
    const TutorialManager* title = TutorialManager::instance.Get();
    return PlayerController::instance.Get() && StageManager::instance.Get() && title &&
           title->IsActiveAndEnabled();
}

}  // namespace

bool RunPlaySession(engine::HeadlessRunner& runner, const PlaySessionOptions& options,
                    std::ostream& out) {
    bot::Session session(runner);
    Printer printer(session.GetTimeline(), out);
    const double frameTime = runner.FrameTime();
    auto ranFor = [&] { return static_cast<double>(runner.FramesRun()) * frameTime; };
    auto timeUp = [&] { return options.maxSeconds > 0 && ranFor() >= options.maxSeconds; };
    auto framesFor = [&](double seconds) {
        return static_cast<int>(std::ceil(seconds / frameTime));
    };

    // The splash hands over to the game scene, whose title screen then waits for a touch.
    if (!session.RunUntil([&] { return TitleWaits() || timeUp(); }, framesFor(kBootSeconds)) ||
        !TitleWaits()) {
        printer.Flush();
        out << "play: the game scene's title screen did not come up\n";
        return false;
    }
    printer.Flush();
    // The managers read the stored progress before their first frame.
    runner.RunFrames(1);
    const StageManager& stages = *StageManager::instance.Get();
    out << Stamp(engine::Time::Now()) << "title screen: stage " << stages.GetFBStageLevel()
        << " (layout " << stages.GetStageLevel() << ")";
    if (const StatueManager* statues = StatueManager::instance.Get()) {
        out << ", statue " << statues->statueNum + 1 << " at " << statues->GetGoldFillValue()
            << "%";
    }
    out << "\n";

    int cleared = 0;
    for (int i = 0; i < options.stages && !timeUp(); ++i) {
        bool next = false;
        const int limit = framesFor(kStageSeconds);
        for (int f = 0; f < limit && !next && !timeUp(); ++f) {
            session.Frame();
            for (const bot::Moment& m : session.GetTimeline().Moments()) {
                next = next || m.kind == bot::MomentKind::NextStage;
            }
            printer.Flush();
        }
        if (!next) {
            if (timeUp()) break;
            out << "play: stage " << StageManager::instance->GetFBStageLevel()
                << " was not cleared within " << kStageSeconds << " s\n";
            return false;
        }
        ++cleared;
    }
    out << "play: " << cleared << (cleared == 1 ? " stage" : " stages") << " cleared in "
        << runner.FramesRun() << " frames (" << Seconds(ranFor()) << " at 60 frames a second)\n";
    if (timeUp() && cleared < options.stages) {
        out << "play: stopped after " << options.maxSeconds << " s (--seconds)\n";
    }
    return true;
}

}  // namespace app

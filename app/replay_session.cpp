/*
 * Describes a run well enough to repeat it, keeps it on disk and plays it back. ReplayHeader notes
 * the seed and the starting settings, and KeepReplay stores the finished recording. ReplayPlayback
 * hands each recorded frame's focus, screen, pointer and clock to the engine before that frame
 * runs, then compares GameDigest with the digest recorded for it, if there is one. The first
 * difference, a stopped frame or the end of the recording settles the verdict, which RunReplay
 * prints.
 */
#include "app/replay_session.hpp"

#include <cstdio>
#include <iterator>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/sdk/test_ad_overlay.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/settings.hpp"
#include "game/run/player_controller.hpp"
#include "publisher/access/identifier.hpp"
#include "tools/bot/scene_view.hpp"

namespace app {
namespace {

constexpr const char* kBuild = "brovik " BROVIK_VERSION;
constexpr const char* kStoredKeys[] = {"StageLevel", "FBStageLevel", "StatueNum", "BrickNum"};

// Floats as their exact bits would make a playback on another machine fail over nothing; the
// places are compared to a thousandth of a unit, far finer than anything the game tells apart.
std::string Place(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// Folds the places of the shown followers, in child order, into 64 bits, so they take one short
// digest field however many there are. Order counts, because each byte is xored in before a
// multiplication that wraps. With no follower shown the result is the starting value.
std::string FollowersHash(const PlayerController& player) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](const std::string& text) {
        for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    };
    if (const engine::SceneObject* brood = player.babySet.Get()) {
        for (const engine::SceneObject* follower : brood->Children()) {
            if (!follower->ActiveSelf()) continue;
            const engine::Vec3 at = follower->Position();
            mix(Place(at.x) + "," + Place(at.z) + ";");
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// A replay is made to be sent (with a bug report), so the settings it starts from go without
// the custom user id: the play never reads it, and a playback makes one of its own. Settings
// that cannot be parsed would have been set aside by the game, which then started empty.
std::string WithoutIdentifiers(const std::string& settings) {
    // The last argument turns exceptions off: broken text gives a discarded value, which is no
    // object and so ends as an empty string.
    nlohmann::json file = nlohmann::json::parse(settings, nullptr, false);
    if (!file.is_object() || !file.contains("values") || !file["values"].is_object()) return {};
    file["values"].erase(std::string(Kestavo::Identifier::Idcu));
    return file.dump(2);
}

}  // namespace

// GameDigest must give its values in this same order, because names and values are paired only by
// position. ReplayPlayback refuses a replay whose list differs from this one.
std::vector<std::string> GameDigestFields() {
    std::vector<std::string> fields = {"game time",       "player x",         "player z",
                                       "size level",      "food count",       "gold count",
                                       "followers shown", "followers' places"};
    for (const char* key : kStoredKeys) fields.push_back(std::string("stored ") + key);
    return fields;
}

std::vector<std::string> GameDigest() {
    std::vector<std::string> values = {Place(static_cast<float>(engine::Time::Now()))};
    if (const PlayerController* player = PlayerController::instance.Get()) {
        const engine::Vec3 at = player->Object().Position();
        values.insert(values.end(),
                      {Place(at.x), Place(at.z), std::to_string(player->antLevel),
                       std::to_string(player->foodCnt), std::to_string(player->goldCnt),
                       std::to_string(bot::ShownFollowers(*player)), FollowersHash(*player)});
    } else {
        // The splash: no player yet, so none of the player's fields.
        const size_t playerFields = GameDigestFields().size() - 1 - std::size(kStoredKeys);
        // 12 fields less the game time and the 4 stored keys leave 7 dashes, as many as the
        // player's values above, so the stored values keep their positions.
        values.insert(values.end(), playerFields, "-");
    }
    const engine::SettingsStore& store =
        engine::Engine::Current().GetService<engine::Settings>().store();
    for (const char* key : kStoredKeys) values.push_back(std::to_string(store.GetInt(key, -1)));
    return values;
}

engine::Replay ReplayHeader(uint64_t seed, const std::filesystem::path& settingsFile,
                            engine::Vec2 screen, bool testAdOverlay) {
    engine::Replay replay;
    replay.screen = screen;
    replay.testAdOverlay = testAdOverlay;
    replay.build = kBuild;
    replay.seed = seed;
    // To be read before the run saves anything, since a playback starts from these settings. A
    // failed read leaves them empty, and PrepareReplay then writes no settings file.
    if (engine::ReadWholeFile(settingsFile, 4u << 20, replay.settings)) replay.settings.clear();
    if (!replay.settings.empty()) replay.settings = WithoutIdentifiers(replay.settings);
    replay.digestFields = GameDigestFields();
    return replay;
}

void PrepareReplayRun(engine::Engine& e, const engine::Replay& replay) {
    if (replay.testAdOverlay) engine::InstallTestAdOverlay(e);
}

std::filesystem::path KeptReplayFile(const std::filesystem::path& dataDir, int n) {
    return dataDir / "replays" / ("replay-" + std::to_string(n) + ".brvr");
}

bool KeepInReplayRing(const engine::Replay& replay, const std::filesystem::path& dataDir,
                      bool newRun, std::string& error) {
    // The data folder's own files are the player's alone, as every per-device file is.
    std::error_code ec = engine::CreatePrivateDirectories(KeptReplayFile(dataDir, 1).parent_path());
    // Goes from the oldest slot down, so no replay is overwritten before it has moved. With
    // kKeptReplays at 3, 2 becomes 3, replacing the old one, then 1 becomes 2. Without newRun
    // nothing moves and replay 1 is written over.
    for (int n = kKeptReplays - 1; newRun && n >= 1; --n) {
        if (std::filesystem::exists(KeptReplayFile(dataDir, n), ec))
            std::filesystem::rename(KeptReplayFile(dataDir, n), KeptReplayFile(dataDir, n + 1), ec);
    }
    std::string step;
    if (engine::WriteFileAtomically(KeptReplayFile(dataDir, 1), engine::EncodeReplay(replay),
                                    step)) {
        error = "the replay could not be kept: " + step;
        return false;
    }
    return true;
}

bool KeepReplay(const engine::Replay& replay, const std::filesystem::path& file,
                const std::filesystem::path& dataDir, std::ostream& out) {
    std::string error;
    // An empty path means no file was asked for. When saving to a chosen file fails, the ring
    // stays as it was.
    if (!file.empty() && !engine::SaveReplay(file, replay, error)) {
        out << "brovik: " << error << "\n";
        return false;
    }
    if (!KeepInReplayRing(replay, dataDir, true, error)) {
        out << "brovik: " << error << "\n";
        return false;
    }
    if (!file.empty()) out << "brovik: the replay is in " << file.string() << "\n";
    return true;
}

bool HeadlessReplayFrames::RunFrame(float frameTime, const std::function<void()>& setUp) {
    // The recorded input must be in place before the runner steps the frame that takes it.
    setUp();
    runner_.RunFrameOf(frameTime);
    return true;
}

ReplayPlayback::ReplayPlayback(ReplayFrames& frames, const engine::Replay& replay)
    : frames_(frames), replay_(replay) {
    // Another build only earns a note, while other digest fields end the playback here, before its
    // first frame.
    if (replay.build != kBuild) {
        notes_ = "the replay was recorded by " + replay.build + ", this is " + kBuild +
                 ": it is played back all the same\n";
    }
    if (replay.digestFields != GameDigestFields()) {
        End(false, "the replay's digest has other fields than this build's");
        return;
    }
    engine::Engine& e = frames.GetEngine();
    // The lambda holds this object's address, so the playback must not move while the clock is
    // set, and the destructor takes the clock away.
    e.SetRealClock([this] { return realTime_; });
    e.GetService<engine::Input>().SetScreenSize(replay.screen.x, replay.screen.y);
}

ReplayPlayback::~ReplayPlayback() {
    frames_.GetEngine().SetRealClock(nullptr);
}

void ReplayPlayback::SetUpFrame(const engine::ReplayFrame& frame) {
    engine::Input& input = frames_.GetEngine().GetService<engine::Input>();
    // Two flips per trip leave the focus as it was but let the engine see both changes. Focused,
    // with one trip and a frame recorded unfocused: lost, regained, then lost again after the
    // loop.
    for (int trip = 0; trip < frame.focusRoundTrips; ++trip) {
        input.SetFocus(!input.HasFocus());
        input.SetFocus(!input.HasFocus());
    }
    if (input.HasFocus() != frame.focused) input.SetFocus(frame.focused);
    if (input.ScreenSize() != frame.screen) input.SetScreenSize(frame.screen.x, frame.screen.y);
    frames_.Pointer().Queue(frame.pointer);
    realTime_ = frame.realTime;
}

void ReplayPlayback::CheckDigest() {
    // The index moves on only after a match, so the digests must be in rising frame order.
    if (nextDigest_ == replay_.digests.size() ||
        replay_.digests[nextDigest_].frame != frames_.FramesRun()) {
        return;
    }
    const engine::ReplayDigest now{frames_.FramesRun(), GameDigest()};
    if (const std::string difference =
            engine::FirstDifference(replay_, replay_.digests[nextDigest_], now);
        !difference.empty()) {
        End(false, "the playback differs from the replay at " + difference);
    }
    ++nextDigest_;
}

bool ReplayPlayback::Step(int frames) {
    for (int i = 0; i < frames && !ended_; ++i) {
        // Tested before the next frame is taken, so a mismatch on the last frame has already ended
        // the playback and keeps its verdict.
        if (next_ == replay_.frames.size()) {
            End(true, "the replay played back exactly: " + std::to_string(replay_.frames.size()) +
                          " frames, " + std::to_string(replay_.digests.size()) + " digests equal");
            break;
        }
        const engine::ReplayFrame& frame = replay_.frames[next_++];
        if (!frames_.RunFrame(frame.frameTime, [&] { SetUpFrame(frame); })) {
            End(false, "the playback was stopped after " + std::to_string(next_ - 1) + " of " +
                           std::to_string(replay_.frames.size()) + " frames");
            break;
        }
        CheckDigest();
    }
    return !ended_;
}

void ReplayPlayback::End(bool exact, const std::string& why) {
    ended_ = true;
    exact_ = exact;
    verdict_ = notes_ + why;
}

bool RunReplay(ReplayFrames& frames, const engine::Replay& replay, std::ostream& out) {
    ReplayPlayback playback(frames, replay);
    // The work is in the condition: 1300 matching frames take three calls, of 600, 600 and 100
    // frames, and the third returns false.
    while (playback.Step(600)) {
    }
    // Every line its own "brovik: ".
    std::string text = playback.Verdict();
    for (size_t at = 0; at != std::string::npos;) {
        // A build note and the reason make two lines. For the last one end is npos, and substr
        // cuts the overlong length at the text's end.
        const size_t end = text.find('\n', at);
        out << "brovik: " << text.substr(at, end - at) << "\n";
        at = end == std::string::npos ? end : end + 1;
    }
    return playback.Exact();
}

}  // namespace app

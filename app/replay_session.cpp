#include "app/replay_session.hpp"

#include <cstdio>
#include <iterator>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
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
    nlohmann::json file = nlohmann::json::parse(settings, nullptr, false);
    if (!file.is_object() || !file.contains("values") || !file["values"].is_object()) return {};
    file["values"].erase(std::string(Kestavo::Identifier::Idcu));
    return file.dump(2);
}

}  // namespace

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
        values.insert(values.end(), playerFields, "-");
    }
    const engine::SettingsStore& store =
        engine::Engine::Current().GetService<engine::Settings>().store();
    for (const char* key : kStoredKeys) values.push_back(std::to_string(store.GetInt(key, -1)));
    return values;
}

engine::Replay ReplayHeader(uint64_t seed, const std::filesystem::path& settingsFile,
                            engine::Vec2 screen) {
    engine::Replay replay;
    replay.screen = screen;
    replay.build = kBuild;
    replay.seed = seed;
    if (engine::ReadWholeFile(settingsFile, 4u << 20, replay.settings)) replay.settings.clear();
    if (!replay.settings.empty()) replay.settings = WithoutIdentifiers(replay.settings);
    replay.digestFields = GameDigestFields();
    return replay;
}

bool KeepReplay(const engine::Replay& replay, const std::filesystem::path& file,
                const std::filesystem::path& dataDir, std::ostream& out) {
    std::string error;
    if (!file.empty() && !engine::SaveReplay(file, replay, error)) {
        out << "brovik: " << error << "\n";
        return false;
    }
    // The data folder's own files are the player's alone, as every per-device file is.
    const std::filesystem::path ring = dataDir / "replays";
    std::error_code ec = engine::CreatePrivateDirectories(ring);
    const auto slot = [&](int n) { return ring / ("replay-" + std::to_string(n) + ".brvr"); };
    for (int n = kKeptReplays - 1; n >= 1; --n) {
        if (std::filesystem::exists(slot(n), ec)) std::filesystem::rename(slot(n), slot(n + 1), ec);
    }
    std::string step;
    if (engine::WriteFileAtomically(slot(1), engine::EncodeReplay(replay), step)) {
        out << "brovik: the replay could not be kept: " << step << "\n";
        return false;
    }
    if (!file.empty()) out << "brovik: the replay is in " << file.string() << "\n";
    return true;
}

bool RunReplay(engine::HeadlessRunner& runner, const engine::Replay& replay, std::ostream& out) {
    if (replay.build != kBuild) {
        out << "brovik: the replay was recorded by " << replay.build << ", this is " << kBuild
            << ": it is played back all the same\n";
    }
    if (replay.digestFields != GameDigestFields()) {
        out << "brovik: the replay's digest has other fields than this build's\n";
        return false;
    }
    engine::Input& input = runner.GetInput();
    engine::Engine& e = runner.GetEngine();
    // The game's real-time clock runs as it ran in the recording (a window's display clock).
    double realTime = 0;
    e.SetRealClock([&realTime] { return realTime; });
    struct ClockBack {
        engine::Engine& e;
        ~ClockBack() { e.SetRealClock(nullptr); }
    } clockBack{e};
    input.SetScreenSize(replay.screen.x, replay.screen.y);
    size_t nextDigest = 0;
    for (const engine::ReplayFrame& frame : replay.frames) {
        if (input.HasFocus() != frame.focused) input.SetFocus(frame.focused);
        runner.Pointer().Queue(frame.pointer);
        realTime = frame.realTime;
        runner.RunFrameOf(frame.frameTime);
        if (nextDigest < replay.digests.size() &&
            replay.digests[nextDigest].frame == runner.FramesRun()) {
            const engine::ReplayDigest now{runner.FramesRun(), GameDigest()};
            if (const std::string difference =
                    engine::FirstDifference(replay, replay.digests[nextDigest], now);
                !difference.empty()) {
                out << "brovik: the playback differs from the replay at " << difference << "\n";
                return false;
            }
            ++nextDigest;
        }
    }
    out << "brovik: the replay played back exactly: " << replay.frames.size() << " frames, "
        << replay.digests.size() << " digests equal\n";
    return true;
}

}  // namespace app

// The game's built sounds (build/<preset>/content/sounds): every clip the game scene plays is
// there, and each is pleasant to hear - below full scale, free of clicks at its ends, and of a
// length that suits what it marks.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/clip_lengths.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path ContentDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return dir ? dir : "";
}

// Every clip an AudioSource of the scene file names, templates included.
void CollectClips(const json& node, std::set<std::string>& clips) {
    if (node.is_object()) {
        // Each key is tested before it is read, because operator[] on a const json object requires
        // the key to exist.
        if (node.contains("type") && node["type"] == "AudioSource" && node.contains("fields") &&
            node["fields"].contains("clip") && node["fields"]["clip"].is_string()) {
            clips.insert(node["fields"]["clip"].get<std::string>());
        }
        // The walk goes on below an AudioSource as well, so sources nested at any depth are found;
        // the set merges clips named more than once.
        for (const auto& [key, value] : node.items()) CollectClips(value, clips);
    } else if (node.is_array()) {
        for (const json& value : node) CollectClips(value, clips);
    }
}

// Joins byte pairs, low byte first, into signed 16-bit samples: FF FF becomes -1 and 00 80 becomes
// -32768. Writing the bound as i + 1 < size drops an odd last byte and handles an empty sound
// without wrapping below zero.
std::vector<int> Samples(const engine::PcmSound& sound) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < sound.bytes.size(); i += 2) {
        out.push_back(static_cast<std::int16_t>(sound.bytes[i] | sound.bytes[i + 1] << 8));
    }
    return out;
}

// Loads the built manifest before each test and keeps the returned count. The log capture exists
// before SetUp runs, so it also sees what loading reports.
class BuiltSounds : public testing::Test {
  protected:
    void SetUp() override {
        loaded = bank.LoadManifest(engine::SoundBank::ManifestIn(ContentDir()));
    }

    engine::Engine e;
    engine::LogCapture log;
    // Refers to a service of `e`, so `e` has to be declared, and thus constructed, first.
    engine::SoundBank& bank = e.GetService<engine::SoundBank>();
    int loaded = 0;
};

TEST_F(BuiltSounds, EveryClipTheGameScenePlaysIsBuiltAndLoadsCleanly) {
    std::ifstream in(ContentDir() / "scenes" / "game.json");
    // Stops here when the file is missing, since json::parse throws on empty input.
    ASSERT_TRUE(in) << "no built game scene in " << ContentDir();
    std::set<std::string> clips;
    CollectClips(json::parse(in), clips);
    // The set must match exactly: a clip added to or dropped from the scene needs this list
    // changed too.
    EXPECT_EQ(clips, (std::set<std::string>{"Sfx/ClearCheer", "Sfx/DeathAnt", "Sfx/GetItem",
                                            "Sfx/GoldDrop", "Sfx/GoldMove", "Sfx/MergeBaby"}));
    for (const std::string& clip : clips) {
        EXPECT_NE(bank.Find(clip), nullptr) << clip;
        EXPECT_TRUE(e.GetService<engine::AudioClips>().Length(clip)) << clip;
    }
    // Each clip was looked up above, so an equal count means the manifest brings no extra ones.
    EXPECT_EQ(loaded, static_cast<int>(clips.size())) << "no sound the scene does not play";
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BuiltSounds, EachSoundIsBelowFullScaleWithoutClicksAndOfASuitableLength) {
    struct Case {
        const char* clip;
        double minSeconds;
        double maxSeconds;
    };
    const Case cases[] = {
        {"Sfx/GetItem", 0.05, 0.4},  {"Sfx/DeathAnt", 0.05, 0.4}, {"Sfx/GoldMove", 0.05, 0.4},
        {"Sfx/GoldDrop", 0.05, 0.4}, {"Sfx/MergeBaby", 0.2, 0.8}, {"Sfx/ClearCheer", 1.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const engine::PcmSound* sound = bank.Find(c.clip);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->channels, 1);
        EXPECT_EQ(sound->bitsPerSample, 16);
        EXPECT_TRUE(sound->sampleRate == 22050 || sound->sampleRate == 44100);
        EXPECT_GE(sound->Seconds(), c.minSeconds);
        EXPECT_LE(sound->Seconds(), c.maxSeconds);
        const std::vector<int> samples = Samples(*sound);
        int peak = 0;
        for (int s : samples) peak = std::max(peak, std::abs(s));
        // In whole samples the peak must lie between 9,831 (0.3 * 32767 = 9830.1) and 31,128 (0.95
        // * 32767 = 31128.65).
        EXPECT_LE(peak, 0.95 * 32767) << "headroom below full scale";
        EXPECT_GE(peak, 0.3 * 32767) << "loud enough to be heard";
        // Both ends start and stop at silence: no step from or to zero.
        EXPECT_EQ(samples.front(), 0);
        EXPECT_EQ(samples.back(), 0);
        // Eight samples are about 0.36 ms at 22,050 Hz. Each may reach 327 at most, so the sound
        // has to fade in and out instead of jumping. The shortest length allowed, 0.05 s, is about
        // 1,102 samples at that rate, well over the eight read from each end.
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_LE(std::abs(samples[i]), 0.01 * 32767) << "sample " << i;
            EXPECT_LE(std::abs(samples[samples.size() - 1 - i]), 0.01 * 32767)
                << "from the end " << i;
        }
    }
}

}  // namespace

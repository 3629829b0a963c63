// The sound tool: sources become WAV files and a manifest that the engine reads back, the
// same bytes every time; a faulty source stops the build with a message naming the file, the
// field and the value.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/wav_file.hpp"
#include "engine/core/engine.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/sfxbuild/build.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A valid source that the tests change one thing at a time. Its numbers leave little room: the
// second note starts at 0.04 s and lasts 0.05 s, ending at 0.09 of the 0.1 s. Later expectations
// are worked out from these values, so changing one here changes them too.
json Blip() {
    return json::parse(R"({
      "clip": "Sfx/Blip", "sampleRate": 22050, "seconds": 0.1, "peak": 0.5,
      "voices": [{"wave": "square", "notes": [880, 1320], "step": 0.04, "length": 0.05,
                  "envelope": {"attack": 0.002, "release": 0.02},
                  "filter": {"type": "lowpass", "cutoff": 4000}},
                 {"wave": "noise", "start": [0, 0.05], "length": 0.02, "gain": 0.3,
                  "envelope": {"attack": 0.001, "release": 0.01}}]})");
}

class SfxBuildTest : public testing::Test {
  protected:
    // Returns the full path, which the problem messages begin with. Writing the same name again
    // replaces the source.
    fs::path Write(const std::string& name, const json& source) {
        return temp.Write("sources/" + name, source.dump(2));
    }
    // Reads and writes the same two folders on each call, so a second build in one test meets the
    // output of the first.
    sfxbuild::BuildResult Build() {
        return sfxbuild::BuildSounds({temp.Path() / "sources", temp.Path() / "out"});
    }

    engine::testing::TempDir temp;
};

TEST_F(SfxBuildTest, ASourceBecomesAWavFileListedInTheManifestThatTheEngineLoads) {
    Write("blip.json", Blip());
    const sfxbuild::BuildResult result = Build();
    // Stops here on failure, since the next lines read the first sound.
    ASSERT_TRUE(result.ok) << testing::PrintToString(result.problems);
    ASSERT_EQ(result.sounds.size(), 1u);
    // The slash in the clip's name becomes a folder under the output.
    EXPECT_EQ(result.sounds[0].file, "Sfx/Blip.wav");
    EXPECT_NEAR(result.sounds[0].peak, 0.5, 1e-4) << "scaled to the source's peak";

    engine::Engine e;
    engine::SoundBank& bank = e.GetService<engine::SoundBank>();
    // Returns the number of sounds loaded. Going through the engine's own loader checks that
    // manifest and WAV file fit what the game reads.
    ASSERT_EQ(bank.LoadManifest(temp.Path() / "out" / "sounds.json"), 1);
    const engine::PcmSound* sound = bank.Find("Sfx/Blip");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->sampleRate, 22050);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->bitsPerSample, 16);
    // 22050 samples a second for 0.1 s make 2205 frames.
    EXPECT_EQ(sound->FrameCount(), 2205u);
}

TEST_F(SfxBuildTest, TheSameSourcesGiveTheSameBytes) {
    Write("blip.json", Blip());
    ASSERT_TRUE(Build().ok);
    // Read into memory before the second build writes to the same path. Blip has a noise voice, so
    // the noise must come out alike each time too.
    const std::string first = engine::testing::ReadBytes(temp.Path() / "out" / "Sfx" / "Blip.wav");
    ASSERT_TRUE(Build().ok);
    EXPECT_EQ(engine::testing::ReadBytes(temp.Path() / "out" / "Sfx" / "Blip.wav"), first);
}

TEST_F(SfxBuildTest, AnOldBuildsFilesGoWhenTheirSourceGoes) {
    Write("blip.json", Blip());
    ASSERT_TRUE(Build().ok);
    json renamed = Blip();
    // The source file keeps its name and just its clip changes, so the old WAV has to be
    // recognised as left over from the earlier manifest of clips, not from a deleted source.
    renamed["clip"] = "Sfx/Beep";
    Write("blip.json", renamed);
    ASSERT_TRUE(Build().ok);
    EXPECT_FALSE(fs::exists(temp.Path() / "out" / "Sfx" / "Blip.wav"));
    EXPECT_TRUE(fs::exists(temp.Path() / "out" / "Sfx" / "Beep.wav"));
}

TEST_F(SfxBuildTest, AFaultySourceIsRefusedNamingFileFieldAndValue) {
    struct Case {
        std::function<void(json&)> edit;
        std::string problem;  // after "<file>: "
    };
    // The messages are compared whole, so the numbers must match to the digit. A sweep of 48
    // semitones is four octaves: 880 x 16 = 14080 Hz, over the 11025 that is half the sample rate.
    // A step of 0.07 plus the note's 0.05 prints as 0.12000000000000001, the plain floating-point
    // sum. An attack of 0.04 plus the release of 0.02 makes 0.06, longer than the note. The
    // cutoff's limit of 9922.5 is 0.45 of the sample rate.
    const std::vector<Case> cases = {
        {[](json& s) { s.erase("clip"); }, "clip: is missing (the name sources play the sound by)"},
        {[](json& s) { s["clip"] = "Sfx//Blip"; },
         "clip: \"Sfx//Blip\" is not a clip name (parts of letters, digits, _ and - joined by /)"},
        {[](json& s) { s["clip"] = "../Blip"; },
         "clip: \"../Blip\" is not a clip name (parts of letters, digits, _ and - joined by /)"},
        {[](json& s) { s["sampleRate"] = 48000; }, "sampleRate: 48000 is not 22050 or 44100"},
        {[](json& s) { s["seconds"] = "long"; }, "seconds: \"long\" is not a number"},
        {[](json& s) { s["seconds"] = 20; }, "seconds: 20 is outside 0.01 to 10"},
        {[](json& s) { s["peak"] = 1.0; }, "peak: 1.0 is outside 0.1 to 0.95"},
        {[](json& s) { s["fade"] = 0.06; }, "fade: 0.06 is outside 0 to 0.05"},
        {[](json& s) { s["volume"] = 1; },
         "volume: unknown key \"volume\" (a sound source takes clip, sampleRate, seconds, peak, "
         "fade, voices, comment)"},
        {[](json& s) { s["voices"] = json::array(); },
         "voices: is empty: a sound needs at least one voice"},
        {[](json& s) { s["voices"][0]["wave"] = "sqare"; },
         "voices[0].wave: \"sqare\" is not one of sine, square, triangle, saw, noise"},
        {[](json& s) {
             // The first note stays valid, so the message has to point at index 1.
             s["voices"][0]["notes"] = {880, 20000};
         },
         "voices[0].notes[1]: 20000 is outside 20 to 11025"},
        {[](json& s) { s["voices"][0]["notes"] = json::array(); },
         "voices[0].notes: is an empty list"},
        {[](json& s) { s["voices"][0]["frequency"] = 440; },
         "voices[0]: has both \"frequency\" and \"notes\"; give one"},
        {[](json& s) { s["voices"][0]["sweep"] = 48; },
         "voices[0].sweep: 48 semitones takes 880 Hz to 14080 Hz, outside 20 to 11025"},
        {[](json& s) { s["voices"][0]["step"] = 0.07; },
         "voices[0]: a note starting at 0.07 s ends at 0.12000000000000001 s, after the sound's "
         "0.1 s"},
        {[](json& s) { s["voices"][0]["envelope"]["attack"] = 0.04; },
         "voices[0].envelope: attack + decay + release is 0.06 s, longer than the note's 0.05 s"},
        {[](json& s) { s["voices"][0]["envelope"]["sustain"] = 2; },
         "voices[0].envelope.sustain: 2 is outside 0 to 1"},
        {[](json& s) { s["voices"][0]["filter"]["type"] = "notch"; },
         "voices[0].filter.type: \"notch\" is not one of lowpass, highpass, bandpass"},
        {[](json& s) { s["voices"][0]["filter"]["cutoff"] = 11000; },
         "voices[0].filter.cutoff: 11000 is outside 20 to 9922.5"},
        {[](json& s) { s["voices"][1]["frequency"] = 440; },
         "voices[1]: is noise, which has no \"frequency\" or \"notes\""},
        {[](json& s) {
             s["voices"][1]["start"] = {0, 0.2};
         },
         "voices[1].start[1]: 0.2 is outside 0 to 0.1"},
        {[](json& s) {
             // Both voices must be muted, as one alone would still be heard. A silent mix has no
             // peak to scale up to the one asked for.
             s["voices"][0]["gain"] = 0;
             s["voices"][1]["gain"] = 0;
         },
         "voices: the mix is silent (every gain 0?)"},
    };
    for (const Case& c : cases) {
        // Starts from a fresh Blip, so the edits do not pile up from case to case.
        json source = Blip();
        c.edit(source);
        SCOPED_TRACE(source.dump());
        const fs::path file = Write("blip.json", source);
        const sfxbuild::BuildResult result = Build();
        EXPECT_FALSE(result.ok);
        // Compares the entire list: one fault must give exactly one problem, with no follow-up
        // complaints.
        EXPECT_EQ(result.problems, std::vector<std::string>{file.string() + ": " + c.problem});
        // Holds through the whole loop because the folder is new for this test and no case may
        // succeed.
        EXPECT_FALSE(fs::exists(temp.Path() / "out")) << "nothing is written";
    }
}

TEST_F(SfxBuildTest, BrokenJsonAndTwoSourcesOfOneClipAreRefused) {
    // Written as raw text, since Write takes a parsed document and could not produce this one.
    const fs::path bad = temp.Write("sources/bad.json", R"({"clip": "Sfx/Blip", )");
    Write("a.json", Blip());
    const fs::path twin = Write("b.json", Blip());
    const sfxbuild::BuildResult result = Build();
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.problems.size(), 2u) << testing::PrintToString(result.problems);
    // The problems come in order of file name: a.json, b.json, then bad.json, as "." sorts before
    // "a". So the second user of the clip is blamed, and the broken file does not keep the others
    // from being checked.
    EXPECT_EQ(result.problems[0],
              twin.string() + ": clip: \"Sfx/Blip\" is also the clip of a.json");
    // Finding the prefix at position 0 means the message starts with the file's path.
    EXPECT_EQ(result.problems[1].rfind(bad.string() + ": ", 0), 0u) << result.problems[1];
    EXPECT_NE(result.problems[1].find("truncated JSON"), std::string::npos) << result.problems[1];
}

}  // namespace

// The sound bank: loading a manifest of sounds, with lengths from the files going to
// AudioClips, and a bad manifest or sound file logged with its name and left out.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/clip_lengths.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/audio/wav_file.hpp"
#include "engine/log/log.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

// Writes small WAV files and a manifest into a temporary directory, loads them into an engine's
// SoundBank and checks what comes out: the number of sounds loaded, what Find returns, the lengths
// handed to AudioClips and the log. Tone makes the sound files, and its arguments fix their
// length: 2205 frames at 22050 Hz last 0.1 s. Files have to be written before LoadManifest runs,
// because it reads them during the call.
std::string Tone(std::size_t frames, int rate) {
    return EncodeWav(MonoPcm16(std::vector<std::int16_t>(frames, 1000), rate));
}

class SoundBankTest : public ::testing::Test {
  protected:
    std::filesystem::path Manifest(const std::string& text) {
        // Each call writes to the same path, so a test can load one manifest text after another.
        return dir.Write("sounds/sounds.json", text);
    }

    testing::TempDir dir;
    Engine e;
    SoundBank& bank = e.GetService<SoundBank>();
    LogCapture log;
};

TEST_F(SoundBankTest, LoadsEveryListedSoundAndTheirLengthsFromTheFiles) {
    dir.Write("sounds/Sfx/A.wav", Tone(2205, 22050));
    dir.Write("sounds/Sfx/B.wav", Tone(441, 44100));
    const auto manifest = Manifest(R"({"sounds": [
        {"clip": "Sfx/A", "file": "Sfx/A.wav", "seconds": 0.1},
        {"clip": "Sfx/B", "file": "Sfx/B.wav"}]})");
    EXPECT_EQ(bank.LoadManifest(manifest), 2);
    ASSERT_NE(bank.Find("Sfx/A"), nullptr);
    EXPECT_EQ(bank.Find("Sfx/A")->FrameCount(), 2205u);
    EXPECT_EQ(e.GetService<AudioClips>().Length("Sfx/A"), 0.1);
    // B gives no "seconds" in the manifest, so its length can only come from the file: 441 / 44100
    // = 0.01.
    EXPECT_EQ(e.GetService<AudioClips>().Length("Sfx/B"), 0.01);
    EXPECT_EQ(bank.Find("Sfx/C"), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(SoundBank::ManifestIn(dir.Path()), manifest);
}

TEST_F(SoundBankTest, ABrokenSoundIsLeftOutNamingItsFileAndTheOthersLoad) {
    dir.Write("sounds/good.wav", Tone(100, 22050));
    // Twelve bytes with the right magic words but dots where the size belongs. Four dots are
    // 0x2e2e2e2e, the 774778414 in the message, and only the 4 bytes of "WAVE" follow the size
    // field.
    dir.Write("sounds/bad.wav", "RIFF....WAVE");
    const auto manifest = Manifest(R"({"sounds": [
        {"clip": "Bad", "file": "bad.wav"}, {"clip": "Good", "file": "good.wav"}]})");
    EXPECT_EQ(bank.LoadManifest(manifest), 1);
    EXPECT_EQ(bank.Find("Bad"), nullptr);
    EXPECT_NE(bank.Find("Good"), nullptr);
    EXPECT_FALSE(e.GetService<AudioClips>().Length("Bad"));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"sounds: clip \"Bad\" is left out: " +
                                       (dir.Path() / "sounds" / "bad.wav").string() +
                                       ": RIFF size field says 774778414 bytes but the file has "
                                       "4 after it (truncated file?)"});
}

TEST_F(SoundBankTest, AManifestLengthThatDisagreesWithTheFileIsAWarning) {
    dir.Write("sounds/a.wav", Tone(2205, 22050));
    const auto manifest =
        Manifest(R"({"sounds": [{"clip": "A", "file": "a.wav", "seconds": 0.5}]})");
    EXPECT_EQ(bank.LoadManifest(manifest), 1);
    // The file wins: 0.1 s is stored, not the 0.5 of the manifest, and the sound still loads.
    EXPECT_EQ(e.GetService<AudioClips>().Length("A"), 0.1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(SoundBankTest, ABadManifestIsAnErrorNamingTheFileAndTheField) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The case with the key "sound" also lacks "sounds", yet exactly one error is expected, so the
    // unknown key has to be reported in place of the missing list.
    const std::vector<Case> cases = {
        {"[1, 2]", "expected the sound manifest (a JSON object)"},
        {"{}", "sounds: is missing (the list of sounds)"},
        {R"({"sound": []})", "sound: unknown key \"sound\""},
        {R"({"sounds": [{"clip": "A"}]})",
         "sounds[0]: has no \"file\" (the sound file, next to the manifest)"},
        {R"({"sounds": [{"clip": 3, "file": "a.wav"}]})",
         "sounds[0].clip: expected a clip name (a text)"},
        {R"({"sounds": [)", "truncated JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log is shared by all cases; without clearing it, the count of one error would fail
        // from the second case on.
        log.Clear();
        EXPECT_EQ(bank.LoadManifest(Manifest(c.text)), 0);
        const std::vector<std::string> errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find((dir.Path() / "sounds" / "sounds.json").string()),
                  std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    log.Clear();
    // A manifest that does not exist is handled like a broken one: nothing loaded and one error.
    EXPECT_EQ(bank.LoadManifest(dir.Path() / "none.json"), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace engine

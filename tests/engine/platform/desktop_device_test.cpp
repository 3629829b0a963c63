/*
 * Checks what the desktop reports about itself and how it hands URLs to the system. The device id
 * tests work through one file: each places some bytes and a mode there, builds a device on that
 * directory, then compares the id returned with what the file holds afterwards. Region and package
 * name are changed under a living device, through environment variables and the config, to show
 * that they are looked up per call. The URL tests put their own `xdg-open` first on PATH before
 * anything is opened; it runs as a separate process, so they poll for the files it leaves or for a
 * log line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/desktop_device.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/utf8.hpp"
#include "tests/engine/platform/platform_test_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// Warnings are matched by a piece of their text, so a test does not depend on the full wording. An
// empty list gives false.
bool AnyContains(const std::vector<std::string>& texts, std::string_view piece) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(piece) != std::string::npos; });
}

// ---- device id ------------------------------------------------------------------------------

class DeviceIdTest : public ::testing::Test {
  protected:
    Engine engine_;
    TempDir dir_;
    fs::path File() const { return dir_.Path() / "device-id"; }
};

TEST_F(DeviceIdTest, IsMadeOnceAndKeptInAPrivateFile) {
    // The device is a temporary that is gone after this line, so the equal id further down can
    // only have come from the file, not from memory.
    const std::string id = DesktopDevice(engine_, dir_.Path()).UniqueDeviceId();
    EXPECT_TRUE(IsDeviceId(id)) << id;
    EXPECT_EQ(testing::ReadBytes(File()), id + "\n");
    EXPECT_EQ(testing::ModeOf(File()), 0600u);

    EXPECT_EQ(DesktopDevice(engine_, dir_.Path()).UniqueDeviceId(), id);
    // Another directory must give another id, which rules out one that is fixed or derived from
    // the machine alone.
    TempDir other;
    EXPECT_NE(DesktopDevice(engine_, other.Path()).UniqueDeviceId(), id);
}

// The id is the device's to the publisher: however the file came to be open to others (an
// older build, a copy, a leftover temporary file of a crash), it ends readable by its owner
// alone.
TEST_F(DeviceIdTest, TheFileEndsPrivateWhateverModeItHadBefore) {
    const std::string kept = "0123456789abcdef0123456789abcdef\n";
    struct Case {
        std::string what;
        std::string bytes;
        fs::perms mode;
        // When set, the bytes and the mode go to `device-id.tmp` and `device-id` itself is
        // missing.
        bool leftoverTemporary;
    };
    const Case cases[] = {
        {"an id open to everyone", kept, fs::perms::all, false},
        {"an id readable by the group", kept, fs::perms(0640), false},
        {"a corrupt file open to everyone", "corrupt", fs::perms::all, false},
        {"no file, a leftover temporary open to everyone", "", fs::perms::all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left. Removing a file that does not exist is no error, so
        // the first pass works too.
        fs::remove(File());
        const fs::path written = c.leftoverTemporary ? fs::path(File().string() + ".tmp") : File();
        testing::WriteBytes(written, c.bytes);
        // The mode is set after writing because the process's umask may take bits away when a file
        // is created. The ASSERT below confirms that the case really starts from the mode it
        // names.
        fs::permissions(written, c.mode);
        ASSERT_EQ(testing::ModeOf(written), unsigned(c.mode));

        const std::string id = DesktopDevice(engine_, dir_.Path()).UniqueDeviceId();
        EXPECT_EQ(testing::ReadBytes(File()), id + "\n");
        EXPECT_EQ(testing::ModeOf(File()), 0600u);
        // Tightening the mode must not cost the device its id: an intact one is kept. In the other
        // cases any new id will do, as long as the file holds the same one.
        if (c.bytes == kept) {
            EXPECT_EQ(id + "\n", kept);
        }
        EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
    }
}

TEST_F(DeviceIdTest, AnIdWrittenWithoutANewlineIsKept) {
    testing::WriteBytes(File(), "0123456789abcdef0123456789abcdef");
    LogCapture log;
    EXPECT_EQ(DesktopDevice(engine_, dir_.Path()).UniqueDeviceId(),
              "0123456789abcdef0123456789abcdef");
    // A missing final newline is accepted without any log line, whereas the other deviations in
    // the next test count as corrupt.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DeviceIdTest, ACorruptFileIsReplacedWithAWarningNamingIt) {
    // Near misses of the accepted form, 32 lower-case hex digits with at most one newline. The
    // entry with a NUL is given its length of 32 explicitly, since a string built from the bare
    // literal would end at the NUL and merely test a short id.
    const std::string corrupt[] = {
        "",
        "not an id",
        "0123456789abcdef0123456789abcde",    // 31 digits
        "0123456789abcdef0123456789abcdef0",  // 33 digits
        "0123456789ABCDEF0123456789ABCDEF",   // upper case
        "0123456789abcdef0123456789abcdef\n\n",
        "0123456789abcdef0123456789abcdef\r\n",
        " 0123456789abcdef0123456789abcdef",
        std::string("0123456789abcdef\0"
                    "123456789abcdef",
                    32),
        "\xff\xfe\xfd",
        std::string(4096, 'a'),
    };
    for (const std::string& bytes : corrupt) {
        SCOPED_TRACE(EscapeForLog(bytes, 40));
        testing::WriteBytes(File(), bytes);
        LogCapture log;
        const std::string id = DesktopDevice(engine_, dir_.Path()).UniqueDeviceId();
        EXPECT_TRUE(IsDeviceId(id));
        EXPECT_EQ(testing::ReadBytes(File()), id + "\n");
        // Exactly one warning for each file, so the replacement is neither silent nor reported
        // twice.
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(AnyContains(log.Texts(LogLevel::Warning), File().string()));
    }
}

TEST_F(DeviceIdTest, LastsForTheRunWhenTheFileCannotBeWritten) {
    // A plain file stands where a directory would be needed, so "plain-file/sub" cannot be created
    // whatever rights the test runs with; a read-only directory would not stop root.
    testing::WriteBytes(dir_.Path() / "plain-file", "x");
    DesktopDevice device(engine_, dir_.Path() / "plain-file" / "sub");
    LogCapture log;
    const std::string id = device.UniqueDeviceId();
    EXPECT_TRUE(IsDeviceId(id));
    // Without a file, the same object has to remember its id. Asking twice also shows that the
    // warning checked below is not repeated per call.
    EXPECT_EQ(device.UniqueDeviceId(), id);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(AnyContains(log.Texts(LogLevel::Warning), "this run only"));
}

TEST_F(DeviceIdTest, LivesInTheDataDirectoryByDefault) {
    // This is state of the whole process, so it is set back to {} before the checks and later
    // tests do not write into this temporary directory.
    SetDataDirectory(dir_.Path() / "data");
    const std::string id = DesktopDevice(engine_).UniqueDeviceId();
    SetDataDirectory({});
    EXPECT_EQ(testing::ReadBytes(dir_.Path() / "data" / "device-id"), id + "\n");
}

// ---- what the desktop tells ---------------------------------------------------------------

TEST(DesktopDevice, HasNoAdvertisingIdAndSaysSoAtOnce) {
    Engine engine;
    DesktopDevice device(engine);
    int calls = 0;
    device.QueryAdvertisingId([&](std::string id, bool tracking, std::string error) {
        ++calls;
        EXPECT_EQ(id, "");
        EXPECT_FALSE(tracking);
        EXPECT_EQ(error, "unsupported");
    });
    // No frame has been stepped, so the callback ran inside the call. It could therefore capture
    // locals by reference.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(device.PlatformName(), "unknown");
}

TEST(DesktopDevice, ThePackageIdentifierIsASetting) {
    Engine engine;
    DesktopDevice device(engine);
    EXPECT_EQ(device.PackageIdentifier(), "com.kestavo.brovik");
    TempDir dir;
    testing::WriteBytes(dir.Path() / "app.json",
                        R"({"app": {"packageIdentifier": "org.example.run"}})");
    ASSERT_TRUE(engine.GetService<Config>().Load(dir.Path() / "app.json"));
    // The same device object gives the new name after the load, so the setting is read on each
    // call and not stored at construction.
    EXPECT_EQ(device.PackageIdentifier(), "org.example.run");
    EXPECT_EQ(Device::Get(engine).PackageIdentifier(), "org.example.run");
}

TEST(RegionFromLocale, ReadsTheRegionOfLanguageRegionNames) {
    // The pattern behind the cases: a language of two or three letters, '_' or '-', then two
    // letters or three digits, ended by '.', '@' or the end of the name. Letters come back in
    // upper case, so "pt_br@latin" gives "BR". "en_GBR" has three letters and "en_G1" mixes both
    // kinds, so each gives an empty region.
    const std::pair<std::string, std::string> cases[] = {
        {"en_GB.UTF-8", "GB"},
        {"de_DE", "DE"},
        {"pt_br@latin", "BR"},
        {"sr_RS@latin", "RS"},
        {"fil_PH.UTF-8", "PH"},
        {"es_419.UTF-8", "419"},
        {"en-US", "US"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"en", ""},
        {"en_", ""},
        {"_GB", ""},
        {"en_GBR", ""},
        {"en_G1", ""},
        {"e_GB", ""},
        {"", ""},
        {"english_GB", ""},
    };
    for (const auto& [locale, region] : cases) {
        EXPECT_EQ(RegionFromLocale(locale), region) << locale;
    }
}

TEST(DesktopDevice, TakesTheRegionFromTheFirstSetLocaleVariable) {
    struct Case {
        // `nullopt` leaves the variable unset and "" sets it to nothing. The cases expect the same
        // of both: the next variable is asked.
        std::optional<std::string> all, messages, lang;
        std::string region;
    };
    const Case cases[] = {
        {"en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "GB"},
        {std::nullopt, "de_DE.UTF-8", "fr_FR.UTF-8", "DE"},
        {"", "", "fr_FR.UTF-8", "FR"},
        {"C", "de_DE.UTF-8", "fr_FR.UTF-8", ""},  // a set LC_ALL rules even without a region
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    Engine engine;
    DesktopDevice device(engine);
    for (const Case& c : cases) {
        // The variables hold for one pass of the loop while the device was made before it, so the
        // region must be read from the environment at each call.
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(device.LocaleRegion(), c.region);
    }
}

// ---- opening URLs ---------------------------------------------------------------------------

// Thread-safe: xdg-open's exit is watched on another thread, which may log.
class SharedLog {
  public:
    // The sink is a plain function with a context pointer, hence the static Record that gets
    // `this` back as `self`.
    SharedLog() : id_(Log::AddSink(&SharedLog::Record, this)) {}
    ~SharedLog() { Log::RemoveSink(id_); }
    // A copy under the lock, because the watching thread may append while the caller searches the
    // list.
    std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

  private:
    static void Record(void* self, LogLevel, std::string_view text) {
        auto* log = static_cast<SharedLog*>(self);
        std::lock_guard lock(log->mutex_);
        log->texts_.emplace_back(text);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    // Declared last, so the mutex and the list exist before the sink is added and a line logged
    // right then has somewhere to go.
    LogSinkId id_;
};

// A stand-in xdg-open, first on PATH, that writes the arguments it got, NUL-separated, to a
// file of its own per run.
class OpenUrlTest : public ::testing::Test {
  protected:
    OpenUrlTest()
        : path_("PATH",
                (dir_.Path() / "bin").string() + ":" + (getenv("PATH") ? getenv("PATH") : "")) {
        fs::create_directories(dir_.Path() / "bin");
        fs::create_directories(Runs());
        // `$$` is the shell's process id, which gives each run its own name. The arguments go to a
        // ".tmp" file first, and the rename within one directory then makes the finished file
        // appear in one step, so a polling test does not read half a list.
        InstallOpener("for arg in \"$@\"; do printf '%s\\0' \"$arg\"; done > \"" + Runs().string() +
                      "/$$.tmp\"\n/bin/mv \"" + Runs().string() + "/$$.tmp\" \"" + Runs().string() +
                      "/$$\"\n");
    }

    // Replaces the script under the same name, so a test can change how the opener behaves. The
    // mode is needed for the file to be run as a program.
    void InstallOpener(const std::string& body) {
        const fs::path script = dir_.Path() / "bin" / "xdg-open";
        testing::WriteBytes(script, "#!/bin/sh\n" + body);
        fs::permissions(script, fs::perms::owner_all);
    }

    fs::path Runs() const { return dir_.Path() / "runs"; }

    std::vector<std::vector<std::string>> FinishedRuns() const {
        std::vector<std::vector<std::string>> runs;
        for (const auto& entry : fs::directory_iterator(Runs())) {
            // A ".tmp" file belongs to a run that is still writing. The order of a directory
            // listing is unspecified, so with several runs their order here would mean nothing.
            if (entry.path().extension() == ".tmp") continue;
            const std::string bytes = testing::ReadBytes(entry.path());
            std::vector<std::string> args;
            size_t start = 0;
            // Each argument ends with a NUL, a byte no argument can contain, so the split is
            // unambiguous: "a", NUL, "b", NUL gives two entries, and an empty argument is kept as
            // an empty string.
            for (size_t end; (end = bytes.find('\0', start)) != std::string::npos;
                 start = end + 1) {
                args.push_back(bytes.substr(start, end - start));
            }
            runs.push_back(std::move(args));
        }
        return runs;
    }

    // The order of these members counts: `path_` is initialised from `dir_`, and its PATH must be
    // in place before `device_` starts a program.
    TempDir dir_;
    ScopedEnv path_;
    Engine engine_;
    DesktopDevice device_{engine_};
};

TEST_F(OpenUrlTest, HandsTheUrlToXdgOpenAsOneLiteralArgument) {
    // The URL carries quotes, blanks, a pipe and three ways to run `touch`. If a shell interpreted
    // any of them, this file would appear or the URL would arrive split or altered.
    const std::string marker = (dir_.Path() / "pwned").string();
    const std::string url = "https://example.com/a b?x=$(touch " + marker + ")&y=`touch " + marker +
                            "`;touch " + marker + "|cat 'q' \"r\" * > " + marker + " \\ ~ #";
    ASSERT_TRUE(device_.OpenUrl(url));
    // The opener is a process of its own and may finish after OpenUrl has returned.
    ASSERT_TRUE(testing::WaitUntil([&] { return FinishedRuns().size() == 1; }));
    EXPECT_EQ(FinishedRuns()[0], std::vector<std::string>{url});
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(OpenUrlTest, RefusedUrlsNeverReachXdgOpen) {
    LogCapture log;
    // A desktop is neither phone: their store schemes are refused too, saying whose they are.
    for (const std::string url :
         {"", "-x https://a", "javascript:alert(1)", "file:///etc/passwd", "https://a/\nb",
          "https://a/\x1b[2J", "market://details?id=com.kestavo.brovik",
          "itms-apps://apps.apple.com/app/id1"}) {
        EXPECT_FALSE(device_.OpenUrl(url)) << url;
    }
    // One warning for each of the eight URLs above, the empty one included.
    EXPECT_EQ(log.Count(LogLevel::Warning), 8);
    EXPECT_TRUE(AnyContains(log.Texts(LogLevel::Warning), "store scheme of android"));
    EXPECT_TRUE(AnyContains(log.Texts(LogLevel::Warning), "store scheme of ios"));
    ASSERT_TRUE(
        device_.OpenUrl("https://play.google.com/store/apps/details?id=com.kestavo.brovik"));
    // An accepted URL gives the test something to wait for. Looking for the absence of runs right
    // away could pass before a wrongly started opener had written its file; now the list must hold
    // this one run and nothing else.
    ASSERT_TRUE(testing::WaitUntil([&] { return !FinishedRuns().empty(); }));
    EXPECT_EQ(FinishedRuns(),
              (std::vector<std::vector<std::string>>{
                  {"https://play.google.com/store/apps/details?id=com.kestavo.brovik"}}));
}

TEST_F(OpenUrlTest, FailsWithAWarningWhenXdgOpenIsMissing) {
    ScopedEnv onlyEmpty("PATH", (dir_.Path() / "runs").string());
    LogCapture log;
    // A program that cannot be started is known at the call, so it returns false, unlike the
    // failure in the next test.
    EXPECT_FALSE(device_.OpenUrl("https://example.com"));
    EXPECT_TRUE(AnyContains(log.Texts(LogLevel::Warning), "xdg-open"));
}

TEST_F(OpenUrlTest, AFailureXdgOpenReportsLaterIsLogged) {
    InstallOpener("exit 3\n");
    // Set up before the opener starts, so its exit cannot be logged before anyone listens.
    SharedLog log;
    // True means that the program was started, not that it succeeded; the exit status 3 arrives
    // later and shows up in the log alone.
    ASSERT_TRUE(device_.OpenUrl("https://example.com/x"));
    EXPECT_TRUE(testing::WaitUntil([&] { return AnyContains(log.Texts(), "exit status 3"); }));
}

}  // namespace
}  // namespace engine

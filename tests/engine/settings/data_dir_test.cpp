/*
 * Checks how the data directory is chosen from an explicit override, XDG_DATA_HOME and HOME, and
 * how it is created on disk. The override and the environment belong to the whole process, so the
 * fixture clears the one around each test and restores the other afterwards. Creation is tested in
 * temporary directories, and the case that depends on file permissions runs in a forked child that
 * is not root.
 */
#include "engine/settings/data_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tests/engine/settings/child_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using engine::testing::ModeOf;
using engine::testing::ResultInChild;
using engine::testing::TempDir;
using engine::testing::WriteBytes;

// Saves an environment variable and puts it back, set or unset, when the test ends.
class ScopedEnv {
  public:
    explicit ScopedEnv(const char* name) : name_(name) {
        // The text is copied because a later setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~ScopedEnv() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // nullopt removes the variable, while an empty string leaves it set but empty; the two are
    // separate cases in the tests below.
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the fixture passes string
    // literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// The variables are saved when the fixture is constructed and restored when it is destroyed, after
// TearDown, so a test may change them freely even if it fails halfway.
class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override { SetDataDirectory({}); }
    void TearDown() override { SetDataDirectory({}); }

    ScopedEnv xdg_{"XDG_DATA_HOME"};
    ScopedEnv home_{"HOME"};
};

struct EnvCase {
    const char* name;
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const EnvCase& c, std::ostream* out) {
    *out << c.name;
}

class DataDirFromEnvTest : public DataDirTest, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(DataDirFromEnvTest, FollowsXdgRules) {
    xdg_.Set(GetParam().xdg_data_home);
    home_.Set(GetParam().home);

    EXPECT_EQ(DataDirectory(), fs::path(GetParam().expected));
}

// An absolute XDG_DATA_HOME gets "brovik" appended, so "/xdg" gives "/xdg/brovik" even without
// HOME. A relative, empty or unset one falls back to HOME, so "/home/ann" gives
// "/home/ann/.local/share/brovik".
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirFromEnvTest,
    ::testing::Values(
        EnvCase{"XdgAbsolute", "/xdg/data", "/home/ann", "/xdg/data/brovik"},
        EnvCase{"XdgRelativeIgnored", "rel/data", "/home/ann", "/home/ann/.local/share/brovik"},
        EnvCase{"XdgEmptyIgnored", "", "/home/ann", "/home/ann/.local/share/brovik"},
        EnvCase{"XdgUnset", std::nullopt, "/home/ann", "/home/ann/.local/share/brovik"},
        EnvCase{"XdgWithoutHome", "/xdg", std::nullopt, "/xdg/brovik"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataDirTest, OverrideWinsOverEnvironment) {
    xdg_.Set("/xdg/data");
    home_.Set("/home/ann");
    SetDataDirectory("/srv/brovik-data");

    EXPECT_EQ(DataDirectory(), fs::path("/srv/brovik-data"));
}

TEST_F(DataDirTest, RelativeOverrideIsPinnedToTheCurrentDirectory) {
    SetDataDirectory("saves/./slot");
    // Paths compare element by element, so a "." left in the result would make it differ from this
    // one.
    const fs::path expected = fs::current_path() / "saves" / "slot";

    EXPECT_EQ(DataDirectory(), expected);
}

TEST_F(DataDirTest, EmptyOverrideFallsBackToEnvironment) {
    xdg_.Set("/xdg/data");
    SetDataDirectory("/srv/brovik-data");
    SetDataDirectory({});

    EXPECT_EQ(DataDirectory(), fs::path("/xdg/data/brovik"));
}

TEST_F(DataDirTest, EnsureCreatesMissingDirectoriesPrivateToTheUser) {
    TempDir temp;
    xdg_.Set((temp.Path() / "deep" / "share").string());
    const fs::path expected = temp.Path() / "deep" / "share" / "brovik";

    EXPECT_EQ(EnsureDataDirectory(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // The mask keeps the group and other bits: 0700 leaves 0, while 0755 would leave 055 and fail.
    EXPECT_EQ(ModeOf(expected) & 077, 0u) << std::oct << ModeOf(expected);
    EXPECT_EQ(EnsureDataDirectory(), expected) << "an existing directory is fine";
}

// The mode is set with chmod because the umask would alter what create_directory gives. 0750
// differs from a private 0700, so tightening an existing directory would show.
TEST_F(DataDirTest, EnsureLeavesExistingDirectoryModeAlone) {
    TempDir temp;
    const fs::path directory = temp.Path() / "shared";
    fs::create_directory(directory);
    ::chmod(directory.c_str(), 0750);
    SetDataDirectory(directory);

    EnsureDataDirectory();
    EXPECT_EQ(ModeOf(directory), 0750u);
}

TEST_F(DataDirTest, EnsureThrowsNamingThePathWhenAFileIsInTheWay) {
    TempDir temp;
    WriteBytes(temp.Path() / "blocker", "not a directory");
    const fs::path wanted = temp.Path() / "blocker" / "brovik";
    SetDataDirectory(wanted);

    try {
        EnsureDataDirectory();
        // FAIL returns from the test without throwing, so the handler below sees only what the
        // call threw.
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(wanted.string()));
    }
}

TEST_F(DataDirTest, EnsureThrowsWhenTheParentIsReadOnly) {
    TempDir temp;
    const fs::path locked = temp.Path() / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    // The override is set before the fork, so the child inherits it. Mode 0500 lets its user enter
    // the directory but not add a name to it.
    SetDataDirectory(locked / "brovik");

    // Root writes into read-only directories, so the call runs as an ordinary user.
    nlohmann::json child = ResultInChild(temp.Path(), [] {
        try {
            EnsureDataDirectory();
            // An empty message stands for no exception and fails both substring checks in the
            // parent.
            return nlohmann::json{{"error", ""}};
        } catch (const std::runtime_error& error) {
            return nlohmann::json{{"error", error.what()}};
        }
    });
    EXPECT_THAT(child["error"].get<std::string>(),
                ::testing::AllOf(::testing::HasSubstr((locked / "brovik").string()),
                                 ::testing::HasSubstr("Permission denied")));
    EXPECT_FALSE(fs::exists(locked / "brovik"));
}

}  // namespace
}  // namespace engine

/*
 * Checks asset lookup and loading by running the engine's Resources service against a real folder
 * tree in a temporary directory. The fixture creates one root folder and registers it; the tests
 * then write files and symbolic links, ask for assets by name or by type, and compare both the
 * returned objects and the captured log lines. A table of broken asset files feeds one
 * parameterised test, which expects a null result and a single error per row. The log matters as
 * much as the result, because several different failures return the same null pointer and differ
 * only in the level and wording of their message.
 */
#include "engine/scene/resources.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/json_document.hpp"
#include "tests/engine/scene/test_types.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using scene_test::AdUnitId;
using scene_test::StageTable;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Joins raw string pieces around the two values that vary. The android text is pasted in
// unescaped, so it must hold no quote or backslash. The load test below relies on the fixed ios,
// placements and accent values.
std::string AdUnit(const std::string& android, int refreshSeconds = 30) {
    return R"({"type": "AdUnitID", "fields": {"android": ")" + android +
           R"(", "ios": "ca-app-pub-3/4", "refreshSeconds": )" + std::to_string(refreshSeconds) +
           R"(, "placements": ["menu", "revive"], "accent": "#102030"}})";
}

class ResourcesTest : public ::testing::Test {
  protected:
    ResourcesTest() {
        scene_test::RegisterTestTypes();
        // Many tests provoke errors on purpose, so stderr is muted while LogCapture still records
        // the lines. The switch is static and outlives the fixture, which is why the destructor
        // turns it back on.
        Log::SetStderrEnabled(false);
        // The folder must exist before AddRoot, which drops a root that is not a directory and
        // logs a warning.
        fs::create_directories(root_);
        resources_.AddRoot(root_);
    }
    ~ResourcesTest() override { Log::SetStderrEnabled(true); }

    Engine engine_;
    LogCapture log_;
    engine::testing::TempDir temp_;
    // Declaration order matters here: root_ is computed from temp_ and resources_ is fetched from
    // engine_, so both must come after the members they use.
    fs::path root_ = temp_.Path() / "res";
    Resources& resources_ = engine_.GetService<Resources>();
};

TEST_F(ResourcesTest, LocateFindsOnlyRegularFilesWhoseRealPathIsStrictlyInsideTheRoot) {
    temp_.Write("res/ads/unit.json", "{}");
    temp_.Write("outside/secret.json", "{}");
    // A sibling whose name starts with the root's: a plain text-prefix check would let it in.
    temp_.Write("res2/trap.json", "{}");
    // The links come in pairs, to a file and to a folder, leading out of the root and back into
    // it. Only where a link ends may decide the outcome, not the fact that it is a link.
    fs::create_symlink(temp_.Path() / "outside/secret.json", root_ / "link-out.json");
    fs::create_directory_symlink(temp_.Path() / "outside", root_ / "dir-out");
    fs::create_symlink(temp_.Path() / "res2/trap.json", root_ / "link-sibling.json");
    // A relative link target is resolved from the folder holding the link, so this one leads to
    // res/ads/unit.json.
    fs::create_symlink("ads/unit.json", root_ / "link-in.json");
    fs::create_directory_symlink(root_ / "ads", root_ / "dir-in");
    // Locate returns the resolved path, so the expected value is made canonical too. Otherwise a
    // temporary directory that itself lies behind a link would break the comparison.
    const fs::path unit = fs::canonical(root_ / "ads/unit.json");

    struct Case {
        std::string name;
        std::optional<fs::path> expected;
    };
    // Any ".." is refused, even in "ads/../ads/unit.json", which would end inside the root. The
    // link-sibling.json row resolves to a path under res2, whose text begins with that of res, so
    // the check has to compare whole path components.
    const std::vector<Case> cases = {
        {"ads/unit.json", unit},
        {"./ads/unit.json", unit},
        {"link-in.json", unit},
        {"dir-in/unit.json", unit},
        {"ads", std::nullopt},  // a directory
        {"missing.json", std::nullopt},
        {"", std::nullopt},
        {(root_ / "ads/unit.json").string(), std::nullopt},  // absolute, even though inside
        {"../outside/secret.json", std::nullopt},
        {"ads/../../outside/secret.json", std::nullopt},
        {"ads/../ads/unit.json", std::nullopt},
        {"link-out.json", std::nullopt},
        {"dir-out/secret.json", std::nullopt},
        {"link-sibling.json", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resources_.Locate(c.name), c.expected) << "name: " << c.name;
}

TEST_F(ResourcesTest, AssetsOutsideTheRootsCannotBeLoadedByName) {
    temp_.Write("outside/ad.json", AdUnit("outside"));
    fs::create_symlink(temp_.Path() / "outside/ad.json", root_ / "linked.json");

    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("../outside/ad"), nullptr);
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("../outside/ad.json"), nullptr);
    // This name has no ".." in it; only resolving the link shows that the file lies outside the
    // root.
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("linked"), nullptr);
    EXPECT_THAT(resources_.LoadAllAssets<AdUnitId>(), IsEmpty());
    // Three named loads give three errors. The sweep by type also meets linked.json but must not
    // add a fourth.
    EXPECT_EQ(log_.Count(LogLevel::Error), 3);
}

TEST_F(ResourcesTest, RootsAreSearchedInOrderAndMayBeReachedThroughALink) {
    temp_.Write("res/shared.json", "{}");
    temp_.Write("real/shared.json", "{}");
    temp_.Write("real/only-here.json", "{}");
    fs::create_directory_symlink(temp_.Path() / "real", temp_.Path() / "alias");
    // The root is given as a link to real, so a file found through it resolves to a path under
    // real, not under alias. That must still count as inside the root.
    resources_.AddRoot(temp_.Path() / "alias");
    resources_.AddRoot(temp_.Path() / "no-such-dir");

    // Both roots hold shared.json, and the one added first wins.
    EXPECT_EQ(resources_.Locate("shared.json"), fs::canonical(root_ / "shared.json"));
    EXPECT_EQ(resources_.Locate("only-here.json"),
              fs::canonical(temp_.Path() / "real/only-here.json"));
    // Roots are kept as they were given, not in resolved form, and the missing folder is not kept
    // at all.
    EXPECT_THAT(resources_.Roots(), ElementsAre(root_, temp_.Path() / "alias"));
    EXPECT_THAT(
        log_.Texts(LogLevel::Warning),
        ElementsAre(HasSubstr((temp_.Path() / "no-such-dir").string() + " is not a directory")));
}

TEST_F(ResourcesTest, AssetIsReadOnceAndTheSameInstanceReturnedUnderEitherName) {
    const fs::path file = temp_.Write("res/ads/AdUnit.json", AdUnit("ca-app-pub-1/2"));

    std::shared_ptr<AdUnitId> ad = resources_.LoadAsset<AdUnitId>("ads/AdUnit");

    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->android, "ca-app-pub-1/2");
    EXPECT_EQ(ad->ios, "ca-app-pub-3/4");
    EXPECT_EQ(ad->refreshSeconds, 30);
    EXPECT_THAT(ad->placements, ElementsAre("menu", "revive"));
    // The file's "#102030" gives no alpha, which then defaults to fully opaque, 0xff.
    EXPECT_EQ(ad->accent, (Rgba8{0x10, 0x20, 0x30, 0xff}));
    // Comparing raw pointers proves that the instance is shared, where comparing values would also
    // accept a second copy. The name with ".json" must lead to the same cache entry.
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("ads/AdUnit").get(), ad.get());
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("ads/AdUnit.json").get(), ad.get());

    // The file now says 60, yet the next load still gives 30 because it is answered from the
    // cache. Only after ClearCache is the file read again.
    temp_.Write("res/ads/AdUnit.json", AdUnit("ca-app-pub-1/2", 60));
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("ads/AdUnit")->refreshSeconds, 30);
    resources_.ClearCache();
    std::shared_ptr<AdUnitId> reread = resources_.LoadAsset<AdUnitId>("ads/AdUnit");
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->refreshSeconds, 60);
    EXPECT_THAT(log_.Lines(), IsEmpty());
}

TEST_F(ResourcesTest, AssetOfAnotherTypeGivesNothingWithAWarningWhetherOrNotItIsCached) {
    const fs::path file = temp_.Write("res/ads/AdUnit.json", AdUnit("x"));
    const std::string warning = fs::canonical(file).string() +
                                ": type: asset \"ads/AdUnit\" is of type AdUnitID, not StageTable";

    // Nothing is cached at this point, so the mismatch is found from the file. The second
    // StageTable request comes after a successful load, and both must log the same text.
    EXPECT_EQ(resources_.LoadAsset<StageTable>("ads/AdUnit"), nullptr);
    ASSERT_NE(resources_.LoadAsset<AdUnitId>("ads/AdUnit"), nullptr);
    EXPECT_EQ(resources_.LoadAsset<StageTable>("ads/AdUnit"), nullptr);

    EXPECT_THAT(log_.Texts(LogLevel::Warning), ElementsAre(warning, warning));
    // A type mismatch is a warning, not an error, unlike a missing or broken asset.
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_F(ResourcesTest, UnknownNamesAndUnregisteredTypesGiveNothingWithAnError) {
    // A local type that nothing registers, so the failure must come from the type itself and not
    // from the missing file. Probe is registered, but as a component, and gets a message of its
    // own.
    struct Unregistered {};
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("nothing"), nullptr);
    EXPECT_EQ(resources_.LoadAsset<Unregistered>("nothing"), nullptr);
    EXPECT_EQ(resources_.LoadAsset<scene_test::Probe>("nothing"), nullptr);
    EXPECT_THAT(log_.Texts(LogLevel::Error),
                ElementsAre("asset \"nothing\" (AdUnitID) not found under the resource roots (" +
                                root_.string() + ")",
                            HasSubstr("is not registered with RegisterAsset"),
                            "\"Probe\" is a component type, not a data asset type"));
}

// One broken asset file with the error it must cause. The name also becomes the test's name, so it
// must be unique and use only letters, digits and underscores.
struct BadAsset {
    std::string name;
    std::string text;
    // JSON path expected straight after the file name in the message. When it is empty, only the
    // file name and the colon are checked at that spot.
    std::string where;
    std::string problem;
    // Chooses the type to ask for. The object reference row needs StageTable, since asking for
    // another type would end in the mismatch warning instead.
    bool asStageTable = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of its raw bytes.
void PrintTo(const BadAsset& bad, std::ostream* out) {
    *out << bad.name;
}

const std::vector<BadAsset> kBadAssets = {
    {"NotAnObject", "[1]", "", "expected a data asset"},
    {"NoType", R"({"fields": {}})", "", "the asset file has no \"type\""},
    {"TypeNotText", R"({"type": 3})", "type", "expected an asset type name (a text), got number 3"},
    {"UnknownType", R"({"type": "Nope"})", "type", "unknown asset type \"Nope\""},
    {"ComponentType", R"({"type": "Probe"})", "type",
     "\"Probe\" is a component type, not a data asset type"},
    {"UnknownKey", R"({"type": "AdUnitID", "field": {}})", "field", "unknown key \"field\""},
    {"FieldsNotAnObject", R"({"type": "AdUnitID", "fields": []})", "fields",
     "expected field values"},
    {"UnknownField", R"({"type": "AdUnitID", "fields": {"andriod": "x"}})", "fields.andriod",
     "AdUnitID has no field \"andriod\""},
    {"WrongValue", R"({"type": "AdUnitID", "fields": {"refreshSeconds": "soon"}})",
     "fields.refreshSeconds", "expected a whole number, got string \"soon\""},
    {"BadListElement", R"({"type": "AdUnitID", "fields": {"placements": ["menu", 3]}})",
     "fields.placements[1]", "expected a text, got number 3"},
    {"IntegerOutOfRange", R"({"type": "AdUnitID", "fields": {"refreshSeconds": -3000000000}})",
     "fields.refreshSeconds", "number -3000000000 is out of the range of a whole number"},
    {"NumberTooLargeForJson", R"({"type": "AdUnitID", "fields": {"refreshSeconds": 1e999}})",
     "fields.refreshSeconds (line 1, column", "number too large: 1e999"},
    {"Truncated", R"({"type": "AdUnitID", "fields": {"android": "x")", "fields (line 1, column",
     "truncated JSON"},
    {"InvalidUtf8", "{\"type\": \"AdUnitID\", \"fields\": {\"ios\": \"\xc3(\"}}",
     "fields.ios (line 1, column", "text is not valid UTF-8"},
    {"ObjectReference", R"({"type": "StageTable", "fields": {"anchor": "/Player"}})",
     "fields.anchor", "a data asset cannot refer to scene objects, got string \"/Player\"", true},
};

// Joins the parameter interface to the existing fixture, so the rows run with the same root folder
// and log capture as the other tests.
class BadAssetTest : public ResourcesTest, public ::testing::WithParamInterface<BadAsset> {};

TEST_P(BadAssetTest, GivesNothingAndOneErrorNamingFilePathAndProblem) {
    const BadAsset& bad = GetParam();
    const fs::path file = temp_.Write("res/bad.json", bad.text);

    // The type is a template argument and must be fixed at compile time, so each branch makes its
    // own call and reduces the result to a bool.
    const bool loaded = bad.asStageTable ? resources_.LoadAsset<StageTable>("bad") != nullptr
                                         : resources_.LoadAsset<AdUnitId>("bad") != nullptr;

    EXPECT_FALSE(loaded);
    // Has to be fatal, because the first log line is indexed right after it.
    ASSERT_EQ(log_.Count(LogLevel::Error), 1)
        << ::testing::PrintToString(log_.Texts(LogLevel::Error));
    const std::string line = log_.Texts(LogLevel::Error)[0];
    EXPECT_THAT(line, HasSubstr(fs::canonical(file).string() + ": " + bad.where));
    EXPECT_THAT(line, HasSubstr(bad.problem));
}

INSTANTIATE_TEST_SUITE_P(Table, BadAssetTest, ::testing::ValuesIn(kBadAssets),
                         [](const ::testing::TestParamInfo<BadAsset>& info) {
                             return info.param.name;
                         });

// Messages reach terminals and log files: a control character or a byte that is not UTF-8,
// in a name or a broken file, is shown escaped and never written as it is.
TEST_F(ResourcesTest, BadBytesInNamesAndFilesAreEscapedInMessages) {
    EXPECT_FALSE(resources_.LoadAsset<AdUnitId>("ads/\x01unit\xff"));
    // The raw bytes follow directly after the oversized number, so a message quoting too much of
    // the file would carry them along.
    temp_.Write("res/broken.json",
                "{\"type\": \"AdUnitID\", \"fields\": {\"android\": 1e999\x01\xff}}");
    temp_.Write("res/raw.json", "{\"type\": \"AdUnitID\x01\"}");
    EXPECT_FALSE(resources_.LoadAsset<AdUnitId>("broken"));
    EXPECT_FALSE(resources_.LoadAsset<AdUnitId>("raw"));
    temp_.Write("res/named\x01\xff.json", "{");
    EXPECT_FALSE(resources_.LoadAsset<AdUnitId>("named\x01\xff"));
    const std::vector<std::string> errors = log_.Texts(LogLevel::Error);
    // Each of the four loads must log exactly one error, since the checks below match errors to
    // loads by position.
    ASSERT_EQ(errors.size(), 4u);
    for (const std::string& error : errors) {
        SCOPED_TRACE(error);
        EXPECT_EQ(error.find('\x01'), std::string::npos);
        EXPECT_EQ(error.find('\xff'), std::string::npos);
    }
    EXPECT_THAT(errors[0], HasSubstr(R"("ads/\u0001unit\xff")"));
    EXPECT_THAT(errors[1], HasSubstr("fields.android"));
    EXPECT_THAT(errors[1], HasSubstr("number too large: 1e999"));
    EXPECT_THAT(errors[2], HasSubstr("type (line 1, column"));
    EXPECT_THAT(errors[3],
                HasSubstr(R"(/res/named\x01\xff.json: line 1, column 1: the file ends)"));
}

// An asset is read only up to its cap, and one over it is refused by name and cap.
TEST_F(ResourcesTest, AnAssetOverItsCapIsRefusedNamingTheFileAndTheCap) {
    std::string unit = AdUnit("ca-app-pub-1/2");
    const size_t cap = json_document::kDataAssetFileCap.bytes;
    EXPECT_EQ(cap, 1u << 20);
    // Trailing spaces are legal JSON whitespace, so the document stays valid and only its size,
    // 1048577 bytes, can get it refused.
    unit.resize(cap + 1, ' ');
    const fs::path file = temp_.Write("res/big.json", unit);
    EXPECT_FALSE(resources_.LoadAsset<AdUnitId>("big"));
    EXPECT_THAT(log_.Texts(LogLevel::Error),
                ElementsAre(fs::canonical(file).string() +
                            ": the file is larger than 1 MiB, the cap for a data asset; it is not "
                            "read"));
    unit.resize(cap);
    testing::WriteBytes(file, unit);
    // The same name loads once the file fits, so the earlier refusal must not have been
    // remembered.
    ASSERT_TRUE(resources_.LoadAsset<AdUnitId>("big"));
    EXPECT_EQ(resources_.LoadAsset<AdUnitId>("big")->android, "ca-app-pub-1/2");
}

TEST_F(ResourcesTest, AssetWithoutObjectReferencesMayStillHoldANullOne) {
    // The table of bad assets shows that a path in anchor is refused; null refers to no object and
    // is accepted.
    temp_.Write("res/table.json",
                R"({"type": "StageTable", "fields": {"goals": [3, 5], "anchor": null}})");
    std::shared_ptr<StageTable> table = resources_.LoadAsset<StageTable>("table");
    ASSERT_NE(table, nullptr);
    EXPECT_THAT(table->goals, ElementsAre(3, 5));
    EXPECT_EQ(table->anchor.Get(), nullptr);
}

// Reduces loaded assets to their android texts in the same order, so both selection and sorting
// can be checked in one comparison.
std::vector<std::string> Androids(const std::vector<std::shared_ptr<AdUnitId>>& ads) {
    std::vector<std::string> names;
    for (const auto& ad : ads) names.push_back(ad->android);
    return names;
}

TEST_F(ResourcesTest, LoadAllAssetsListsEveryAssetOfTheTypeSortedByName) {
    temp_.Write("res/d.json", AdUnit("d"));
    // The name a exists in both roots, and the sweep must list only the first root's file, as a
    // load by name would.
    temp_.Write("res/a.json", AdUnit("a from the first root"));
    temp_.Write("res/b/c.json", AdUnit("b/c"));
    temp_.Write("res/z.json", R"({"type": "StageTable", "fields": {"goals": [1]}})");
    temp_.Write("res/level.json", R"({"objects": []})");
    // Cut off in the middle of the object. A sweep logs a warning for such a file and carries on,
    // where loading it by name gives an error.
    const fs::path broken = temp_.Write("res/broken.json", R"({"type": "AdUnitID", )");
    temp_.Write("res/notes.txt", AdUnit("not an asset file name"));
    temp_.Write("res2/a.json", AdUnit("a from the second root"));
    temp_.Write("res2/b.json", AdUnit("b"));
    temp_.Write("outside/e.json", AdUnit("e"));
    fs::create_symlink(temp_.Path() / "outside/e.json", root_ / "e.json");
    fs::create_symlink(root_ / "d.json", root_ / "d-again.json");  // the same file twice
    resources_.AddRoot(temp_.Path() / "res2");

    const std::vector<std::shared_ptr<AdUnitId>> ads = resources_.LoadAllAssets<AdUnitId>();

    // The order is by asset name across both roots, so b from res2 falls between a and b/c from
    // res. The linked second name for d adds no second entry.
    EXPECT_THAT(Androids(ads), ElementsAre("a from the first root", "b", "b/c", "d"));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    EXPECT_THAT(log_.Texts(LogLevel::Warning),
                Contains(HasSubstr(fs::canonical(broken).string() + ": ")));
    EXPECT_THAT(log_.Texts(LogLevel::Warning), Contains(HasSubstr("outside that root")));
    ASSERT_EQ(ads.size(), 4u);
    // Equal shared pointers mean the same instance, so the sweep and the loads by name share one
    // cache.
    EXPECT_EQ(ads[0], resources_.LoadAsset<AdUnitId>("a"));
    EXPECT_EQ(ads[2], resources_.LoadAsset<AdUnitId>("b/c"));
    EXPECT_EQ(resources_.LoadAllAssets<AdUnitId>(), ads);

    const std::vector<std::shared_ptr<StageTable>> tables = resources_.LoadAllAssets<StageTable>();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_THAT(tables[0]->goals, ElementsAre(1));
}

}  // namespace
}  // namespace engine

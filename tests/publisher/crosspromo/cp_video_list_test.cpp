/*
 * Writes hand-made JSON to VideoList.json in the fixture's temp folder, loads it through the
 * resource service as a CPVideoList, and checks both the entries that come back and the text that
 * is logged. Damage inside one entry costs that entry and a warning, while a wrong shape for the
 * list or a number that cannot be read costs the whole asset and an error. The log capture and the
 * resource cache belong to the fixture and outlive a single load, so a test that loads repeatedly
 * has to clear both in between.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/publisher/crosspromo/crosspromo_fixture.hpp"

namespace Kestavo::testing {
namespace {

using engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The text is pasted in unquoted and unchecked, so a caller may pass something other than a list:
// ListFile("[]") gives {"type": "CPVideoList", "fields": {"list": []}}.
std::string ListFile(const std::string& list) {
    return R"({"type": "CPVideoList", "fields": {"list": )" + list + "}}";
}

TEST_F(CrossPromoTest, EntriesReadEveryFieldAndTheOptionalOnesDefault) {
    temp.Write("VideoList.json", ListFile(R"([
        {"name": "Full", "videoClip": "clip/f", "weight": 2.5,
         "iosUrl": "https://store.example.com/ios/f", "androidUrl": "market://details?id=f"},
        {"name": "Bare"},
        {"name": "Nulls", "videoClip": null, "iosUrl": null, "androidUrl": null}])"));
    auto list = resources().LoadAsset<CPVideoList>("VideoList");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    const VideoAndUrl& full = (*list)[0];
    EXPECT_EQ(full.name, "Full");
    EXPECT_EQ(full.videoClip, "clip/f");
    EXPECT_EQ(full.weight, 2.5f);
    // The fixture's device starts with the platform name "unknown", and there the Android link is
    // the one given.
    EXPECT_EQ(full.url(), "market://details?id=f");
    // The link is chosen when url() is called, not at load: the same entry answers differently
    // once the device's platform changes.
    device->platformName = "ios";
    EXPECT_EQ(full.url(), "https://store.example.com/ios/f");
    // Entry 1 leaves the optional texts out and entry 2 sets them to null; both must read as
    // empty. Neither has a weight, so 1 is the default for an absent one. The platform is still
    // "ios" here.
    for (int i : {1, 2}) {
        EXPECT_EQ((*list)[i].weight, 1);
        EXPECT_EQ((*list)[i].videoClip, "");
        EXPECT_EQ((*list)[i].url(), "");
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// One bad entry costs that entry alone: it is dropped with a warning that names the file, the
// entry's index and the field, and the good entries around it are kept in order.
TEST_F(CrossPromoTest, ABadEntryIsDroppedWithAWarningNamingItsIndexAndField) {
    struct Case {
        std::string entry;
        std::string where;  // the warning's text after "<file>: "
    };
    // The weights probe separate limits: 2000000 fits a float but is over the range, while 1e39
    // fits a double but not a float (about 3.4e38) and gets its own message. The javascript case
    // needs the x delimiter because its text contains )" which would end a plain raw string.
    const std::vector<Case> cases = {
        {R"({"name": "B", "weight": "heavy"})",
         R"(fields.list[1].weight: entry "B": expected a number, got string "heavy")"},
        {R"({"name": "B", "weight": -1})",
         R"(fields.list[1].weight: entry "B": must be from 0 to 1000000, got number -1)"},
        {R"({"name": "B", "weight": 2000000})",
         R"(fields.list[1].weight: entry "B": must be from 0 to 1000000, got number 2000000)"},
        {R"({"name": "B", "weight": 1e39})",
         R"(fields.list[1].weight: entry "B": number 1e+39 is too large for a float)"},
        {R"({"name": "B", "androidUrl": 5})",
         R"(fields.list[1].androidUrl: entry "B": must be a text or null, got number 5)"},
        {R"({"name": "B", "videoClip": ["a.mp4"]})",
         R"(fields.list[1].videoClip: entry "B": must be a text or null, got array ["a.mp4"])"},
        {R"x({"name": "B", "iosUrl": "javascript:alert(1)"})x",
         R"x(fields.list[1].iosUrl: entry "B": "javascript:alert(1)" is not a store link the )x"
         R"(URL opener takes: the scheme 'javascript' is not http, https, market or itms-apps)"},
        {R"({"name": "B", "androidUrl": "http://store.example.com/b"})",
         R"(fields.list[1].androidUrl: entry "B": "http://store.example.com/b" is not a store )"
         R"(link the URL opener takes: a store link is https, market or itms-apps, not http)"},
        {R"({"name": "B", "androidURL": "https://store.example.com/android/a"})",
         R"(fields.list[1].androidURL: entry "B": unknown key )"
         R"((name, videoClip, weight, iosUrl, androidUrl))"},
        {R"({"videoClip": "clip/b"})",
         R"(fields.list[1].name: an entry needs a non-empty "name" text, got object )"
         R"({"videoClip":"clip/b"})"},
        {R"({"name": 7})",
         R"(fields.list[1].name: an entry needs a non-empty "name" text, got object {"name":7})"},
        {R"("B")", R"(fields.list[1]: expected an entry {"name", "videoClip", "weight", )"
                   R"("iosUrl", "androidUrl"}, got string "B")"},
    };
    // The bad entry always sits between these two, hence index 1 in each expected text; after the
    // drop, C moves from index 2 to 1.
    const std::string good = R"({"name": "A", "videoClip": "clip/a"})";
    const std::string alsoGood = R"({"name": "C", "androidUrl": "market://details?id=c"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto file = temp.Write("VideoList.json",
                                     ListFile("[" + good + ", " + c.entry + ", " + alsoGood + "]"));
        // Each round reuses the same asset name, so a cached list from the previous case must not
        // answer this load.
        resources().ClearCache();
        log.Clear();
        auto list = resources().LoadAsset<CPVideoList>("VideoList");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ((*list)[0].name, "A");
        EXPECT_EQ((*list)[1].name, "C");
        // One matcher means exactly one warning, compared whole.
        EXPECT_THAT(log.Texts(LogLevel::Warning),
                    ElementsAre(std::filesystem::canonical(file).string() + ": " + c.where +
                                "; the entry is dropped"));
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
}

// The phones' own store schemes are good links wherever the list is read; which one a tap opens
// is the platform's business (see the button tests).
TEST_F(CrossPromoTest, StoreLinksOfEitherPhonesSchemeAreKept) {
    temp.Write("VideoList.json", ListFile(R"([
        {"name": "Native", "iosUrl": "itms-apps://store.example.com/app/id1",
         "androidUrl": "market://details?id=a"},
        {"name": "Crossed", "iosUrl": "market://details?id=a",
         "androidUrl": "itms-apps://store.example.com/app/id1"}])"));
    auto list = resources().LoadAsset<CPVideoList>("VideoList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 2);
    // Stricter than counting errors: a line of any level fails this.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CrossPromoTest, AListThatIsNotAListIsRefusedWithAnError) {
    const auto file = temp.Write("VideoList.json", ListFile(R"({"name": "A"})"));
    EXPECT_FALSE(resources().LoadAsset<CPVideoList>("VideoList"));
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre(std::filesystem::canonical(file).string() +
                            R"(: fields.list: expected a list, got object {"name":"A"})"));
}

// 1e999 exceeds even a double (about 1.8e308), so unlike 1e39 it costs the whole file, not one
// entry.
TEST_F(CrossPromoTest, AWeightBeyondAnyNumberIsRefusedAsTheFileIsRead) {
    const auto file = temp.Write("VideoList.json", ListFile(R"([{"name": "A", "weight": 1e999}])"));
    EXPECT_FALSE(resources().LoadAsset<CPVideoList>("VideoList"));
    // Stops the test before the [0] below could index an empty list.
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_THAT(log.Texts(LogLevel::Error)[0],
                HasSubstr(std::filesystem::canonical(file).string() + ": fields.list[0].weight"));
}

}  // namespace
}  // namespace Kestavo::testing

/*
 * Checks how a CPVideoList asset is read from JSON: which values fill an entry, which defaults
 * stand in, and how a bad file is reported. Each test writes VideoList.json to the temp root and
 * loads it by name through the resource service, without making a button. A failed load returns
 * null, and the reason is found only in the captured log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/publisher/crosspromo/crosspromo_fixture.hpp"

namespace Kestavo::testing {
namespace {

using engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The text goes in as raw JSON, not quoted or checked, so a test can pass something other than an
// array.
std::string ListFile(const std::string& list) {
    return R"({"type": "CPVideoList", "fields": {"list": )" + list + "}}";
}

TEST_F(CrossPromoTest, EntriesReadEveryFieldAndTheOptionalOnesDefault) {
    temp.Write("VideoList.json", ListFile(R"([
        {"name": "Full", "videoClip": "clip/f", "weight": 2.5,
         "iosUrl": "https://apps.apple.com/app/f", "androidUrl": "market://details?id=f"},
        {"name": "Bare"},
        {"name": "Nulls", "videoClip": null, "iosUrl": null, "androidUrl": null}])"));
    auto list = resources().LoadAsset<CPVideoList>("VideoList");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    const VideoAndUrl& full = (*list)[0];
    EXPECT_EQ(full.name, "Full");
    EXPECT_EQ(full.videoClip, "clip/f");
    EXPECT_EQ(full.weight, 2.5f);
    EXPECT_EQ(full.url(), "market://details?id=f");
    // The link is chosen at each call to url(), so the entry already loaded gives its other link
    // once the platform changes.
    device->platformName = "ios";
    EXPECT_EQ(full.url(), "https://apps.apple.com/app/f");
    // Entry 1 leaves the fields out and entry 2 sets its texts to null; both must read the same.
    for (int i : {1, 2}) {
        EXPECT_EQ((*list)[i].weight, 1);
        EXPECT_EQ((*list)[i].videoClip, "");
        EXPECT_EQ((*list)[i].url(), "");
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// A file with any problem loads nothing, with one error that names the file, the entry and
// the field; the button then removes itself (see the button tests).
TEST_F(CrossPromoTest, ABadVideoListIsRefusedWithAnErrorNamingTheFileEntryAndField) {
    struct Case {
        std::string list;
        std::string where;  // the error's text after "<file>: "
    };
    // Each row holds one mistake, since the load must log exactly one error. 1e39 fits a double
    // but not a float, whose largest value is about 3.4e38, so it gets its own message instead of
    // the range one. The rows with alert(1) use the raw string delimiter x, because their text
    // contains the )" that would end a plain raw string.
    const std::vector<Case> cases = {
        {R"([{"name": "A", "weight": "heavy"}])",
         R"(fields.list[0]: entry "A": "weight": expected a number, got string "heavy")"},
        {R"([{"name": "A"}, {"name": "B", "weight": -1}])",
         R"(fields.list[1]: entry "B": "weight" must be from 0 to 1000000, got number -1)"},
        {R"([{"name": "A", "weight": 2000000}])",
         R"(fields.list[0]: entry "A": "weight" must be from 0 to 1000000, got number 2000000)"},
        {R"([{"name": "A", "weight": 1e39}])",
         R"(fields.list[0]: entry "A": "weight": number 1e+39 is too large for a float)"},
        {R"([{"name": "A", "androidUrl": 5}])",
         R"(fields.list[0]: entry "A": "androidUrl" must be a text or null, got number 5)"},
        {R"([{"name": "A", "videoClip": ["a.mp4"]}])",
         R"(fields.list[0]: entry "A": "videoClip" must be a text or null, got array ["a.mp4"])"},
        {R"x([{"name": "A", "iosUrl": "javascript:alert(1)"}])x",
         R"x(fields.list[0]: entry "A": "iosUrl" "javascript:alert(1)" would be refused by the )x"
         R"(URL opener: the scheme 'javascript' is not http, https or market)"},
        {R"([{"name": "A", "androidURL": "https://play.google.com/a"}])",
         R"(fields.list[0]: entry "A": unknown key "androidURL" )"
         R"((name, videoClip, weight, iosUrl, androidUrl))"},
        {R"([{"videoClip": "clip/a"}])",
         R"(fields.list[0]: an entry needs a non-empty "name" text, got object {"videoClip":"clip/a"})"},
        {R"([{"name": 7}])",
         R"(fields.list[0]: an entry needs a non-empty "name" text, got object {"name":7})"},
        {R"(["A"])",
         R"(fields.list[0]: expected an entry {"name", "videoClip", "weight", "iosUrl", )"
         R"("androidUrl"}, got string "A")"},
        {R"({"name": "A"})", R"(fields.list: expected a list, got object {"name":"A"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const auto file = temp.Write("VideoList.json", ListFile(c.list));
        // Every row reuses the same asset name, so the cache is emptied to make the load read the
        // new file.
        resources().ClearCache();
        log.Clear();
        EXPECT_FALSE(resources().LoadAsset<CPVideoList>("VideoList"));
        // The message carries the resolved path, so the expected one goes through canonical as
        // well; otherwise a temp directory reached by a symbolic link would not match.
        EXPECT_THAT(log.Texts(LogLevel::Error),
                    ElementsAre(std::filesystem::canonical(file).string() + ": " + c.where));
    }
}

// 1e999 is beyond even a double, whose limit is about 1.8e308, so the number fails while the JSON
// is parsed, before the entry's own checks. The error therefore gives the path
// fields.list[0].weight and not the entry's name, unlike 1e39 above.
TEST_F(CrossPromoTest, AWeightBeyondAnyNumberIsRefusedAsTheFileIsRead) {
    const auto file = temp.Write("VideoList.json", ListFile(R"([{"name": "A", "weight": 1e999}])"));
    EXPECT_FALSE(resources().LoadAsset<CPVideoList>("VideoList"));
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_THAT(log.Texts(LogLevel::Error)[0],
                HasSubstr(std::filesystem::canonical(file).string() + ": fields.list[0].weight"));
}

}  // namespace
}  // namespace Kestavo::testing

// The content build's validation: small faults in a copy of the game scene's sources, each
// rejected with a message naming the source file, the item and the problem.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.hpp"
#include "tools/scenebuild/build.hpp"
#include "tools/scenebuild/expand.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of content/source in a temp folder, with helpers to break it.
class Sources {
  public:
    // The copy lands in content/source under a fresh temp folder, so a test can damage it and
    // leave the real sources alone. With BROVIK_SOURCE_DIR unset the path falls back to
    // content/source under the working directory. The copy throws when its source folder isn't
    // there, which ends the test before it can build anything.
    Sources() {
        const char* source = std::getenv("BROVIK_SOURCE_DIR");
        // The recursive copy makes the last folder of its target but not that folder's parents, so
        // content has to exist first.
        fs::create_directories(Content());
        fs::copy(fs::path(source ? source : "") / "content" / "source", Game().parent_path(),
                 fs::copy_options::recursive);
    }

    fs::path Content() const { return temp_.Path() / "content"; }
    fs::path Game() const { return Content() / "source" / "game"; }
    // Hands out the folder above content, where a test can put files that the content folder must
    // not reach, such as outside.json.
    const engine::testing::TempDir& Temp() const { return temp_; }

    // Reads a source file of the game scene, lets `edit` change it and writes it back.
    void Edit(const std::string& file, const std::function<void(json&)>& edit) const {
        // A file that is absent or already broken makes the parse throw, so a fault that needs
        // invalid JSON goes through Write instead. Edits add up: a second Edit of the same file
        // reads what the first one wrote, which lets several faults share player.json or ui.json.
        std::ifstream in(Game() / file);
        json doc = json::parse(in);
        edit(doc);
        Write(file, doc.dump(2));
    }
    // Replaces the whole text without checking it, so it can also leave broken JSON behind. The
    // stream is a temporary and closes at the end of the statement, so a build started next reads
    // the full text. It makes no folders, and a failed open would go unnoticed.
    void Write(const std::string& file, const std::string& text) const {
        std::ofstream(Game() / file, std::ios::trunc) << text;
    }

    // Builds from the copy. The two model paths stay empty except in the mesh test, which passes
    // both.
    scenebuild::BuildResult Build(const fs::path& modelIndex = {},
                                  const fs::path& pendingModels = {}) const {
        scenebuild::BuildOptions options;
        options.contentDir = Content();
        // The output lies beside content, in the same temp folder. The tests look for this path to
        // tell whether a build wrote a scene.
        options.outFile = temp_.Path() / "built" / "game.json";
        options.modelIndex = modelIndex;
        options.pendingModels = pendingModels;
        return scenebuild::BuildGameScene(options);
    }

  private:
    engine::testing::TempDir temp_;
};

// One indented line per problem, for failure messages. Streamed after an assertion, it runs just
// when that assertion fails.
std::string Listed(const scenebuild::BuildResult& result) {
    std::string all;
    for (const std::string& p : result.problems) all += "  " + p + "\n";
    return all;
}

// True when one problem mentions every one of `parts`.
bool Reported(const scenebuild::BuildResult& result, const std::vector<std::string>& parts) {
    // The parts have to meet in a single problem: a file named in one message and its fault in
    // another do not count. They are plain substrings, found in any order, so a test can leave out
    // what varies, such as a row's index ("level1[").
    for (const std::string& problem : result.problems) {
        bool all = true;
        for (const std::string& part : parts) all = all && problem.find(part) != std::string::npos;
        if (all) return true;
    }
    return false;
}

// at() throws on an unknown key, where operator[] would quietly add it and a misspelt section name
// would pass as a new, empty one.
json& Section(json& layout, const char* key) {
    return layout.at(key);
}

// Removes the rows of `section` whose first value is `kind`.
void DropRows(json& layout, const char* section, const std::string& kind) {
    // The rows to keep go into a new array that replaces the section after the loop, since erasing
    // from the array being walked would upset the iteration.
    json kept = json::array();
    for (const json& row : layout.at(section)) {
        // A kind stands first in its own row but second in a "line" row. For "walker" this drops
        // both ["walker",16,200] and a row that begins ["line","walker"], and keeps a line of
        // food1.
        if (row[0] != kind && !(row[0] == "line" && row[1] == kind)) kept.push_back(row);
    }
    layout[section] = kept;
}

// One way to break the sources, and the message it must draw. The parameterized tests and the
// single rule build share this type.
struct Fault {
    // Becomes part of a test's name in kSourceFaults, so it has to be unique there and made of
    // letters, digits and underscores.
    std::string name;
    std::function<void(const Sources&)> apply;
    std::vector<std::string> expected;  // all in one problem
};

// GoogleTest finds this through the namespace of Fault and prints the name; otherwise it would
// dump the object's raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// ---- faults in the sources themselves: each stops the build on its own -------------------

class SourceFaultTest : public ::testing::TestWithParam<Fault> {};

// Each parameter gets its own copy of the sources, so the fault under test is the one thing
// changed and cannot be hidden by another.
TEST_P(SourceFaultTest, IsRejectedNamingTheFileAndTheProblem) {
    Sources sources;
    GetParam().apply(sources);
    const scenebuild::BuildResult result = sources.Build();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(Reported(result, GetParam().expected)) << "problems:\n" << Listed(result);
    // The temp folder is new, so a scene file here could come from this build alone: a refused
    // build must write none.
    EXPECT_FALSE(fs::exists(sources.Temp().Path() / "built" / "game.json"));
}

// Expected parts stop short of anything that shifts with the content, such as a row's index or a
// column. This table must stand above the instantiation below, which copies its entries while the
// program starts.
const Fault kSourceFaults[] = {
    {"IncludeLeavingTheContentFolder",
     [](const Sources& s) {
         // The file really exists, so the refusal has to come from where it lies. From
         // content/source/game, three steps up pass source and content and end in the temp folder.
         s.Temp().Write("outside.json", R"({"object": {"name": "Outside"}})");
         s.Edit("game.json", [](json& d) {
             d["objects"][0] = {{"include", "../../../outside.json"}};
         });
     },
     {"content/source/game/game.json", "objects[0]", "leaves the content folder"}},
    {"AbsoluteTemplatePath",
     [](const Sources& s) {
         s.Edit("kinds.json", [](json& d) { d["kinds"]["walker"]["template"] = "/etc/hostname"; });
     },
     {"kinds.json", "kinds.walker", "absolute path"}},
    {"SymbolicLinkOutOfTheContentFolder",
     [](const Sources& s) {
         // The template's path reads as if it stayed inside templates; just following the link
         // shows that it ends outside content.
         const fs::path outside = s.Temp().Write("elsewhere/walker.json", "{}");
         fs::create_symlink(outside, s.Game() / "templates" / "linked_walker.json");
         s.Edit("kinds.json",
                [](json& d) { d["kinds"]["walker"]["template"] = "templates/linked_walker.json"; });
     },
     {"kinds.json", "kinds.walker", "through a symbolic link"}},
    {"MissingTemplate",
     [](const Sources& s) {
         // The template is written relative to kinds.json, while the message gives the path from
         // the content folder down.
         s.Edit("kinds.json",
                [](json& d) { d["kinds"]["rock"]["template"] = "templates/boulder.json"; });
     },
     {"kinds.json", "kinds.rock", "there is no file content/source/game/templates/boulder.json"}},
    {"UnknownKindInALayout",
     [](const Sources& s) {
         s.Edit("layouts/layout_02.json", [](json& d) {
             // Three values in braces make a JSON array, so this is an ordinary layout row. The
             // message quotes it in compact form, without spaces.
             d["level1"].push_back({"elephant", 0, 3});
         });
     },
     {"layouts/layout_02.json", "level1[", "[\"elephant\",0,3]", "there is no kind \"elephant\""}},
    {"TruncatedLayout",
     [](const Sources& s) { s.Write("layouts/layout_03.json", R"({"level1": [["food1", 0, 1],)"); },
     {"layouts/layout_03.json", "truncated JSON"}},
    {"MisspeltTemplateParameter",
     [](const Sources& s) {
         s.Edit("audio.json", [](json& d) {
             // Replaces all the parameters of the fifth child with one the template does not
             // declare. The position matters: on a shorter list, the index would fill the gap with
             // nulls instead of failing.
             d["object"]["children"][4]["with"] = {{"clips", "Sfx/MergeBaby"}};
         });
     },
     {"audio.json", "object.children[4]", "has no parameter \"clips\""}},
    {"MisspeltField",
     [](const Sources& s) {
         s.Edit("player.json", [](json& d) {
             json& fields = d["object"]["components"][0]["fields"];
             // The value moves to the misspelt name unchanged, so the name is the sole fault.
             fields["effectPoz"] = fields["effectPos"];
             fields.erase("effectPos");
         });
     },
     {"content/source/game/player.json", "\"Player\"",
      "PlayerController has no field \"effectPoz\""}},
    {"TwentyNinthLayout",
     [](const Sources& s) {
         // Names the last of layouts 00 to 27 a second time. That file exists and is sound, so the
         // count, 28 + 1 = 29, is what has to be refused.
         s.Edit("game.json",
                [](json& d) { d["layouts"]["files"].push_back("layouts/layout_27.json"); });
     },
     {"game.json", "layouts", "must list 28 layouts", "it lists 29"}},
    {"TemplateThatContainsItself",
     [](const Sources& s) {
         // The inner path has no "templates/" because it is taken from the folder of the template
         // that holds it, and so leads back to this same file. The depth limit ends the recursion.
         s.Write("templates/crate.json",
                 R"({"object": {"name": "Crate", "children": [{"template": "crate.json"}]}})");
     },
     {"crate.json", "nest more than 32 deep"}},
    {"MaterialColourOfFloats",
     [](const Sources& s) {
         s.Edit("game.json", [](json& d) {
             // The first channel, 0.5, is not a whole number, so the message speaks of channel 0.
             d["materials"].push_back({{"name", "Glass"}, {"color", {0.5, 0.5, 1, 1}}});
         });
     },
     {"content/source/game/game.json", "materials[", "].color",
      "colour channel 0 must be a whole number 0 to 255"}},
    {"MaterialDeclaredTwice",
     [](const Sources& s) {
         // Relies on game.json declaring "Road" already; the later entry is the one blamed.
         s.Edit("game.json", [](json& d) { d["materials"].push_back({{"name", "Road"}}); });
     },
     {"content/source/game/game.json", "materials[", "].name",
      "material \"Road\" is already declared"}},
    {"FoodJustBeforeTheEndLine",
     [](const Sources& s) {
         s.Edit("end.json", [](json& d) {
             // Pulls the end line back instead of touching a layout. The edit is in end.json, yet
             // the problem belongs to the Food2 row that now lies too close.
             d["objects"][0]["transform"]["position"] = {0, 0, 540};
         });
     },
     {"layouts/layout_", "level2[", "\"Food2\" lies within one second of running"}},
    {"SyntaxErrorInAnIncludedFile",
     [](const Sources& s) {
         s.Write("ui.json",
                 "{\"object\": {\n  \"name\": \"Canvas\",\n  \"children\": [\n"
                 "    {\"name\": \"Panel\"},\n");
     },
     {"content/source/game/ui.json: object.children[1] (line 5, column ", "truncated JSON",
      "(named at content/source/game/game.json: objects["}},
    {"RepeatsThatNeverEnd",
     [](const Sources& s) {
         s.Edit("road.json", [](json& d) {
             // Three nested repeats ask for 1000 x 1000 x 1000, a billion boxes. The limit has to
             // act while the objects are being expanded; a count taken afterwards would come after
             // memory had run out.
             d["objects"].push_back(
                 {{"repeat", 1000},
                  {"object",
                   {{"repeat", 1000},
                    {"object", {{"repeat", 1000}, {"object", {{"name", "Box {i}"}}}}}}}});
         });
     },
     {"content/source/game/road.json: objects[",
      "would make more than " + std::to_string(scenebuild::Expander::kMaxObjects) +
          " objects here, the most a scene may have (inside repeats of 1000 x 1000 x 1000)"}},
    {"LayoutsGeneratedOverAndOver",
     [](const Sources& s) {
         s.Edit("game.json", [](json& d) {
             // The layouts are legal on their own; making the whole set ten times over is what
             // passes the limit. So the problem is placed in a layout file, with the repeat named
             // beside it.
             d["objects"].push_back(
                 {{"repeat", 10}, {"object", {{"generate", "obstacle-layouts"}}}});
         });
     },
     {"content/source/game/layouts/layout_",
      "would make more than " + std::to_string(scenebuild::Expander::kMaxObjects) + " objects here",
      "(inside repeats of 10)"}},
};

// The name generator makes tests such as
// ContentBuild/SourceFaultTest.IsRejectedNamingTheFileAndTheProblem/MissingTemplate, which can be
// picked out with a filter.
INSTANTIATE_TEST_SUITE_P(ContentBuild, SourceFaultTest, ::testing::ValuesIn(kSourceFaults),
                         [](const auto& info) { return info.param.name; });

// A template with a syntax error is named by every row of its kind: the fault is its own,
// said once with its line and column.
TEST(ContentBuild, ABrokenTemplateIsReportedOnceInItsOwnFile) {
    Sources sources;
    sources.Write("templates/crate.json",
                  "{\"params\": {},\n  \"object\": {\"name\": \"Crate\" \"layer\": 0}}\n");
    const scenebuild::BuildResult result = sources.Build();
    EXPECT_FALSE(result.ok);
    // Counts the problems that mention the file at all, so a repeat for another crate row would
    // show up here too.
    const auto aboutCrate = std::count_if(
        result.problems.begin(), result.problems.end(),
        [](const std::string& p) { return p.find("crate.json") != std::string::npos; });
    EXPECT_EQ(aboutCrate, 1) << Listed(result);
    EXPECT_TRUE(
        Reported(result, {"content/source/game/templates/crate.json: object (line 2, column",
                          "invalid JSON", "(named at content/source/game/layouts/layout_"}))
        << Listed(result);
}

// A build that cannot even start (no folder for its scratch file) says so with the scene's
// source rather than ending in an exception.
TEST(ContentBuild, AFailureOutsideTheSourcesIsAProblemNamingTheScene) {
    Sources sources;
    const fs::path notAFolder = sources.Temp().Write("not-a-folder", "");
    const char* before = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv gave. Afterwards
    // `before` serves just to tell whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    scenebuild::BuildOptions options;  // check only: the scratch file goes to the temp folder
    options.contentDir = sources.Content();
    scenebuild::BuildResult result;
    // The EXPECT form catches an exception and goes on, so TMPDIR is put back on the next line
    // either way. An ASSERT would return here and leave the broken folder to later tests.
    EXPECT_NO_THROW(result = scenebuild::BuildGameScene(options));
    // A variable that was unset is removed again rather than set to an empty string.
    before ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(Reported(
        result, {"content/source/game/game.json", "the build stopped", "temp_directory_path"}))
        << Listed(result);
}

// ---- faults against the content rules: independent faults in separate layouts and files,
// built once ---------------------------------------------------------------------------------

const Fault kRuleFaults[] = {
    {"MoreGoldThanTheAntCarries",
     [](const Sources& s) {
         s.Edit("layouts/layout_00.json", [](json& d) {
             // Three men with 5 gold each add 15 to the 6 the layout already carries, which makes
             // 21. Each man stays at the allowed 5, so the total alone is at fault. A change to
             // the layout's own gold changes the expected number.
             for (int z : {300, 500, 700}) Section(d, "level3").push_back({"foodman", 0, z, 5});
         });
     },
     {"layouts/layout_00.json", "carry 21 gold, more than the 20 gold pieces"}},
    {"FoodManWithMoreGoldThanPieces",
     [](const Sources& s) {
         s.Edit("layouts/layout_01.json", [](json& d) {
             // The last value of a foodman row is his gold: 6 is one over the pieces he has.
             Section(d, "level3").push_back({"foodman", 0, 400, 6});
         });
     },
     {"layouts/layout_01.json", "[\"foodman\",0,400,6]", "goldCnt 6 must be from 1 to the 5"}},
    {"FeverAntInALevelTwoSection",
     [](const Sources& s) {
         s.Edit("layouts/layout_02.json", [](json& d) {
             Section(d, "level2").push_back({"fever", 0, 100});
         });
     },
     {"layouts/layout_02.json", "[\"fever\",0,100]", "a fever ant", "belongs in group 0"}},
    {"WallAcrossTheLevelOneRoad",
     [](const Sources& s) {
         s.Edit("layouts/layout_03.json", [](json& d) {
             Section(d, "level1").push_back({"barrier", 0, 6, 1.2});
         });
     },
     {"layouts/layout_03.json", "no lane for a level-1 ant", "Barrier"}},
    {"TooLittleFoodToMerge",
     [](const Sources& s) {
         s.Edit("layouts/layout_04.json", [](json& d) {
             json kept = json::array();
             for (const json& row : d["level1"]) {
                 // Drops the "line" rows whose third value is 18, whatever their kind. The test on
                 // row[0] comes first so that the other rows are not read that far. Should the
                 // layout lose its line at 18, nothing would be removed and this fault would go
                 // unreported.
                 if (!(row[0] == "line" && row[2] == 18)) kept.push_back(row);
             }
             d["level1"] = kept;
         });
     },
     {"layouts/layout_04.json", "can eat at most", "\"Food1\" in the level-1 section"}},
    {"ObstacleWhereTheAntMayMerge",
     [](const Sources& s) {
         s.Edit("layouts/layout_05.json", [](json& d) {
             Section(d, "level1").push_back({"walker", 0.45, 17});
         });
     },
     {"layouts/layout_05.json", "[\"walker\",0.45,17]", "must end before the ant can merge"}},
    {"FeverAntAfterTheThirtiethFood",
     [](const Sources& s) {
         s.Edit("layouts/layout_06.json", [](json& d) {
             // This fever ant stands in level1, unlike the one put into layout_02's level2, so its
             // place along the road is what gets refused.
             Section(d, "level1").push_back({"fever", 0.3, 20});
         });
     },
     {"layouts/layout_06.json", "[\"fever\",0.3,20]", "must come before the 30th \"Food1\""}},
    {"NoDeathZone",
     [](const Sources& s) {
         s.Edit("layouts/layout_07.json", [](json& d) { DropRows(d, "level3", "deathzone"); });
     },
     {"layouts/layout_07.json", "has no death zone"}},
    {"FoodManTooCloseToTheEndLine",
     [](const Sources& s) {
         s.Edit("layouts/layout_08.json", [](json& d) {
             Section(d, "level3").push_back({"foodman", 0, 1500, 1});
         });
     },
     {"layouts/layout_08.json", "[\"foodman\",0,1500,1]", "too close to the end line"}},
    {"FoodManOffTheGiantsRoad",
     [](const Sources& s) {
         s.Edit("layouts/layout_09.json", [](json& d) {
             // Only x breaks a rule here: 100 lies beyond the limit of 70.
             Section(d, "level3").push_back({"foodman", 100, 500, 1});
         });
     },
     {"layouts/layout_09.json", "[\"foodman\",100,500,1]", "within x -70 to 70"}},
    {"ResetObjStartingInsideAnObstacle",
     [](const Sources& s) {
         s.Edit("layouts/layout_10.json", [](json& d) {
             // The walker and the crate share one spot, so the crate starts inside the walker. The
             // crate's row is the one reported.
             Section(d, "level2").push_back({"walker", 16, 200});
             Section(d, "level2").push_back({"crate", 16, 200});
         });
     },
     {"layouts/layout_10.json", "[\"crate\",16,200]", "starts inside an obstacle"}},
    {"GolfBallFlyingDownTheLevelOneRoad",
     [](const Sources& s) {
         s.Edit("layouts/layout_13.json", [](json& d) {
             // The golfer's row is in level2, yet it draws the same message as the walker in
             // layout_05's level1, because the flight of the ball is judged too.
             Section(d, "level2").push_back({"golfer", -0.2, 300});
         });
     },
     {"layouts/layout_13.json", "[\"golfer\",-0.2,300]", "must end before the ant can merge"}},
    {"LevelTwoObstacleDuringTheGrowth",
     [](const Sources& s) {
         s.Edit("layouts/layout_12.json", [](json& d) {
             // The two rows work as a pair: the walker at the start of level2 is measured against
             // the last Food1, and the added food1 lies late in level1.
             Section(d, "level1").push_back({"food1", 0, 23.9});
             Section(d, "level2").push_back({"walker", 16, 0});
         });
     },
     {"layouts/layout_12.json", "[\"walker\",16,0]", "after the last \"Food1\""}},
    {"DifficultyFalling",
     [](const Sources& s) {
         s.Edit("layouts/layout_27.json", [](json& d) {
             // Strips the obstacles from the last layout's level2, including those placed by
             // "line" rows, so that it falls below layout 26.
             for (const char* kind :
                  {"walker", "barrier", "rock", "hammer", "car", "swinger", "killer"}) {
                 DropRows(d, "level2", kind);
             }
         });
     },
     {"layouts/layout_27.json", "layout 27 is easier than the layout before it"}},
    {"PlayerLimitSetInTheScene",
     [](const Sources& s) {
         // Several faults edit player.json. They touch different fields, so they can be applied in
         // any order without undoing one another.
         s.Edit("player.json",
                [](json& d) { d["object"]["components"][0]["fields"]["limitPos"] = 1; });
     },
     {"player.json", "must not set `limitPos`"}},
    {"PlayerBodyNotKinematic",
     [](const Sources& s) {
         s.Edit("player.json",
                [](json& d) { d["object"]["components"][1]["fields"]["isKinematic"] = false; });
     },
     {"player.json", "RigidBody must be kinematic"}},
    {"RotatedKiller",
     [](const Sources& s) {
         s.Edit("templates/killer.json", [](json& d) {
             // The template itself is turned, so the fault shows in the layout rows that place a
             // killer, not in killer.json.
             d["object"]["transform"] = {{"rotation", {0, 30, 0}}};
         });
     },
     {"layouts/layout_", "[\"killer\",", "aligned with the world axes"}},
    {"DeadAntTemplateActive",
     [](const Sources& s) {
         s.Edit("runtime_templates.json",
                [](json& d) { d["object"]["children"][0]["active"] = true; });
     },
     {"runtime_templates.json", "`antBlood` must itself be inactive"}},
    {"LandingEffectThatStays",
     [](const Sources& s) {
         s.Edit("runtime_templates.json", [](json& d) {
             // End action 0 in place of the 2 that destroys the effect. The golf ball's spark
             // below needs 1 instead, which merely deactivates it.
             d["object"]["children"][2]["components"][0]["fields"]["endAction"] = 0;
         });
     },
     {"runtime_templates.json", "\"Landing Effect\"", "end action 2 (destroy)"}},
    {"StatueSetOnTheBricks",
     [](const Sources& s) {
         s.Edit("templates/statue_brick.json", [](json& d) {
             d["object"]["components"].push_back({{"type", "StatueSet"}});
         });
     },
     {"statues/statue_", "no StatueSet on statues or their bricks"}},
    {"FoodManOffLayerNine",
     [](const Sources& s) {
         s.Edit("templates/food_man.json", [](json& d) { d["object"]["layer"] = 8; });
     },
     {"layouts/layout_", "[\"foodman\",", "physics layer 9"}},
    {"GolfBallEffectThatNeverHides",
     [](const Sources& s) {
         s.Edit("templates/golfer.json", [](json& d) {
             d["object"]["children"][2]["children"][0]["components"][0]["fields"]["endAction"] = 0;
         });
     },
     {"templates/golfer.json", "\"Hit Spark\"", "golf ball's child 0",
      "end action 1 (deactivate)"}},
    {"ThinEndLine",
     [](const Sources& s) {
         s.Edit("end.json", [](json& d) {
             json& fields = d["objects"][0]["components"][0]["fields"];
             // Depth 10 with its centre at 5 runs from 0 to 10, so the box gets thinner while its
             // near face stays at 0.
             fields["size"][2] = 10;
             fields["center"][2] = 5;
         });
     },
     {"end.json", "\"End Line\"", "is 10 deep"}},
    {"StatueStandWithFourChildren",
     [](const Sources& s) {
         s.Edit("end.json", [](json& d) {
             // The stand has its three children already, so one more makes four.
             d["objects"][1]["children"][0]["children"].push_back({{"name", "Extra"}});
         });
     },
     {"end.json", "\"Statue Stand\"", "must have three children"}},
    {"FeverKeptAtTheNextStage",
     [](const Sources& s) {
         // Bindings are removed by position: index 1 has to be the one on `nextStage`, so
         // reordering them in managers.json would break something else.
         s.Edit("managers.json",
                [](json& d) { d["object"]["children"][1]["components"][0]["bindings"].erase(1); });
     },
     {"managers.json", "`nextStage` must be bound to FeverManager.OffFeverMode"}},
    {"UndeclaredRendererMaterial",
     [](const Sources& s) {
         s.Edit("player.json", [](json& d) {
             d["object"]["children"][1]["components"][0]["fields"]["material"] = "AntMatt";
         });
     },
     {"content/source/game/player.json", "MeshRenderer names material \"AntMatt\"",
      "which the \"materials\" of game.json do not declare", "[/Player/Fallen Ant]"}},
    {"UndeclaredThemeMaterial",
     [](const Sources& s) {
         s.Edit("game.json", [](json& d) {
             // Takes away a declaration and leaves its user as it was. The message therefore names
             // colors.json, which still asks for the material, not game.json.
             json kept = json::array();
             for (const json& m : d["materials"]) {
                 if (m["name"] != "Sky/Sunset") kept.push_back(m);
             }
             d["materials"] = kept;
         });
     },
     {"colors.json", "\"Colors\"", "ColorManager `skyMats[1]` names material \"Sky/Sunset\"",
      "which the \"materials\" of game.json do not declare"}},
    {"SixGoldBuildingsForFiveStatues",
     [](const Sources& s) {
         s.Edit("background.json", [](json& d) {
             // Five buildings plus this one make six for five statues. The next fault erases a row
             // from the other list of the same file, so both reports can appear together.
             d["object"]["children"][0]["children"][0]["rows"].push_back(
                 {"building", 540, 2950, "Building/GoldStatue5", "Gold", false});
         });
     },
     {"background.json", "\"Gold Buildings\"",
      "holds one building per statue, in statue order: 5 statues, but it has 6 buildings"}},
    {"FourBackBuildingsForFiveStatues",
     [](const Sources& s) {
         s.Edit("background.json",
                [](json& d) { d["object"]["children"][1]["children"][0]["rows"].erase(4); });
     },
     {"background.json", "\"Back Buildings\"",
      "holds one building per statue, in statue order: 5 statues, but it has 4 buildings"}},
    {"NextButtonThatStaysShown",
     [](const Sources& s) {
         s.Edit("ui.json", [](json& d) {
             for (json& child : d["object"]["children"]) {
                 // The button is looked up by name, so its place among the canvas's children is
                 // free to change, but its third component and second binding are not.
                 if (child["name"] == "Next Button") child["components"][2]["bindings"].erase(1);
             }
         });
     },
     {"ui.json", "\"Next Button\"", "UIManager.OffBtn with itself"}},
};

// Shares one build among the rule faults instead of running one for each. That works because these
// faults leave the JSON readable and the build goes on to collect them all; a fault that stops the
// build on its own belongs in kSourceFaults.
class RuleFaultTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sources_ = new Sources();
        // All the faults go into the same copy before the single build. A new one must not hide
        // another, which is why most have a layout to themselves.
        for (const Fault& fault : kRuleFaults) fault.apply(*sources_);
        result_ = new scenebuild::BuildResult(sources_->Build());
    }
    static void TearDownTestSuite() {
        delete result_;
        delete sources_;
    }

    // Static because GoogleTest makes a new fixture object for each test, while the sources and
    // the result must last for the suite.
    static Sources* sources_;
    static scenebuild::BuildResult* result_;
};

Sources* RuleFaultTest::sources_ = nullptr;
scenebuild::BuildResult* RuleFaultTest::result_ = nullptr;

TEST_F(RuleFaultTest, EveryFaultIsReportedWithItsSource) {
    EXPECT_FALSE(result_->ok);
    EXPECT_FALSE(fs::exists(sources_->Temp().Path() / "built" / "game.json"));
    // EXPECT lets the loop run on, so one run names all the faults that went unreported.
    for (const Fault& fault : kRuleFaults) {
        EXPECT_TRUE(Reported(*result_, fault.expected)) << fault.name << " is not reported";
    }
    // The full list is added once at the end, rather than with each fault that failed.
    if (HasFailure()) ADD_FAILURE() << "problems:\n" << Listed(*result_);
}

// The shipped sources break none of the rules (the build itself depends on it); this checks
// what the faults above are measured against.
TEST(ShippedSources, BuildIntoASceneFileWithEveryLayoutPlayable) {
    Sources sources;
    const scenebuild::BuildResult result = sources.Build();
    ASSERT_TRUE(result.ok) << Listed(result);
    EXPECT_TRUE(fs::exists(sources.Temp().Path() / "built" / "game.json"));
    // The same 28 that game.json must list, as the TwentyNinthLayout fault shows.
    EXPECT_EQ(result.report.size(), 28u);
}

// The models the build made, as the model build lists them.
std::string BuiltModelIndex() {
    // BROVIK_CONTENT_DIR is the built content, apart from the source folder that Sources copies.
    // An index that cannot be read gives an empty string, which the caller's first assertion
    // catches.
    const char* content = std::getenv("BROVIK_CONTENT_DIR");
    std::ifstream in(fs::path(content ? content : "") / "models" / "index.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every mesh the shipped scene draws has a built model or is on the pending list; without
// the crate's model the build stops naming the mesh and the layout rows that place crates,
// and the list is held to the meshes still to be modelled.
TEST(ShippedSources, EveryMeshTheSceneDrawsHasAModelOrIsPending) {
    Sources sources;
    // This is the copied list, so the lines appended further down never reach the real one.
    const fs::path pending = sources.Content() / "source" / "models" / "pending.txt";
    const std::string index = BuiltModelIndex();
    // Also guards the erase below, which would throw if the entry were not found.
    ASSERT_NE(index.find("Deco/Crate\n"), std::string::npos) << index;
    sources.Temp().Write("models/index.txt", index);
    const scenebuild::BuildResult shipped =
        sources.Build(sources.Temp().Path() / "models" / "index.txt", pending);
    EXPECT_TRUE(shipped.ok) << Listed(shipped);

    std::string withoutCrate = index;
    // Takes the newline along with the name, so no empty line is left in the index.
    withoutCrate.erase(withoutCrate.find("Deco/Crate\n"), std::string("Deco/Crate\n").size());
    sources.Temp().Write("models/index.txt", withoutCrate);
    // Two faults of opposite kinds: Cube already has a model, and Deco/Unheard is drawn by
    // nothing. Appending counts on the list ending in a newline; otherwise Cube would join the
    // last entry.
    std::ofstream(pending, std::ios::app) << "Cube\nDeco/Unheard\n";
    const scenebuild::BuildResult faulty =
        sources.Build(sources.Temp().Path() / "models" / "index.txt", pending);
    EXPECT_FALSE(faulty.ok);
    EXPECT_TRUE(
        Reported(faulty, {"layouts/layout_", "[\"crate\",", "mesh \"Deco/Crate\"", "no model"}))
        << Listed(faulty);
    EXPECT_TRUE(Reported(faulty, {"pending.txt", "Cube", "has a model now"})) << Listed(faulty);
    EXPECT_TRUE(Reported(faulty, {"pending.txt", "Deco/Unheard", "no renderer"})) << Listed(faulty);
}

}  // namespace

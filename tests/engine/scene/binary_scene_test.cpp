// The binary form of scene files: it holds exactly the JSON document, loads to exactly the same
// scene, is chosen over its JSON only when it is there and not older, and every broken file is
// an error naming the file, never a crash.

#include "engine/scene/binary_scene.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/scene_file.hpp"
#include "tests/engine/scene/test_types.hpp"
#include "tests/support/scene_compare.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using scene_test::Probe;
using ::testing::HasSubstr;

const fs::path kData = BROVIK_SCENE_TEST_DATA;

std::string ReadBytes(const fs::path& file) {
    // Binary mode keeps line endings and zero bytes as they are. A file that cannot be opened
    // gives an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

json ParsedFile(const fs::path& file) {
    json doc;
    json_document::Problem problem;
    EXPECT_TRUE(json_document::Parse(ReadBytes(file), doc, problem)) << problem.what;
    return doc;
}

// Equal values of equal kinds all the way down: 1 and 1.0, or 5 as a signed and as an
// unsigned number, are different documents to a field that asks for a whole number.
bool StrictlyEqual(const json& a, const json& b) {
    // The library's own == converts between number kinds and would take 1 and 1.0 as equal, so the
    // kinds are compared before any value.
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!StrictlyEqual(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // One walk over both works because json keeps its object keys sorted, whatever order they
        // were written in. The size check above keeps ib from running past its end.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !StrictlyEqual(*ia, *ib)) return false;
        }
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        // Compared by bits, since == takes -0.0 and 0.0 as equal and a lost sign would go
        // unnoticed.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

json Decoded(const std::string& bytes) {
    binary_scene::Document document;
    json_document::Problem problem;
    EXPECT_TRUE(document.Open(bytes, problem)) << problem.what;
    return document.Root().ToJson();
}

TEST(BinarySceneDocument, HoldsTheJsonDocumentValueForValueAndKindForKind) {
    // A braced list becomes an object when each of its elements is a pair that starts with a
    // string, and an array otherwise: "empty" holds an object, "nested" an array. The whole
    // numbers step over size borders: 127 fits in seven bits and 128 does not, -64 fits in seven
    // signed bits and -65 does not. "Ant" appears twice so that a repeated text is covered.
    const json edges = {
        {"whole", {0, 1, 127, 128, 300, 65535, std::numeric_limits<uint64_t>::max()}},
        {"negative", {-1, -64, -65, std::numeric_limits<int64_t>::min()}},
        {"fractions", {0.1, 0.5, -0.0, 1e300, 3.4028234663852886e38, 1.0 / 3.0, -2.75}},
        {"texts", {"", "Ant", "Ant", "关卡", "with \"quotes\" and \\ and \n"}},
        {"empty", {{"list", json::array()}, {"object", json::object()}}},
        {"nested", {{{"a", {{"b", {{"c", nullptr}}}}}}, true, false}},
    };
    EXPECT_TRUE(StrictlyEqual(Decoded(binary_scene::Encode(edges)), edges));
    const json level = ParsedFile(kData / "level.json");
    EXPECT_TRUE(StrictlyEqual(Decoded(binary_scene::Encode(level)), level));
    // Whole numbers keep the kind the JSON parse gave them.
    const json parsed = json::parse(R"({"n": [5, -5, 5.0]})");
    const json back = Decoded(binary_scene::Encode(parsed));
    EXPECT_TRUE(back["n"][0].is_number_unsigned());
    // is_number_integer is also true of unsigned numbers, so the second half is what shows that -5
    // came back signed.
    EXPECT_TRUE(back["n"][1].is_number_integer() && !back["n"][1].is_number_unsigned());
    EXPECT_TRUE(back["n"][2].is_number_float());
}

TEST(BinarySceneDocument, IsSmallerThanItsJson) {
    const std::string text = ReadBytes(kData / "level.json");
    // Measured against the file as it is stored, its whitespace included.
    EXPECT_LT(binary_scene::Encode(json::parse(text)).size(), text.size());
}

// Gives each test its own engine, log capture and temp folder. The recorded moments and the stderr
// switch are shared by the whole program, so the constructor clears the first and the destructor
// turns the second back on for the tests that follow.
class BinarySceneTest : public ::testing::Test {
  protected:
    BinarySceneTest() {
        scene_test::RegisterTestTypes();
        scene_test::Moments().clear();
        Log::SetStderrEnabled(false);
    }
    ~BinarySceneTest() override { Log::SetStderrEnabled(true); }

    // The binary form of a JSON file, written beside a copy of it in the temp folder.
    fs::path WriteBinaryOf(const fs::path& jsonFile, const std::string& name) {
        const std::string text = ReadBytes(jsonFile);
        temp_.Write(name + ".json", text);
        // Returns the path of the binary. It is written after the JSON copy, so it is the later of
        // the two.
        return temp_.Write(name + ".bscene", binary_scene::Encode(ParsedFile(jsonFile)));
    }

    Engine engine_;
    LogCapture log_;
    engine::testing::TempDir temp_;
};

// Two loads of a scene make different objects, so pointers cannot be compared between them but
// paths can. An empty reference becomes "null" and still takes its place in the line.
std::string PathOf(const Ref<SceneObject>& ref) {
    return ref.Get() ? ref.Get()->Path() : "null";
}
// For references to components: the path is that of the object the component sits on.
template <class T>
std::string PathOf(const Ref<T>& ref) {
    return ref.Get() ? ref.Get()->Object().Path() : "null";
}

// Every field of every Probe, references as the paths of what they reach.
std::vector<std::string> ProbeFields(const std::vector<SceneObject*>& roots) {
    std::vector<std::string> out;
    std::vector<Probe*> probes;
    for (SceneObject* root : roots) {
        std::vector<Probe*> found;
        root->GetComponentsInChildren(found);
        probes.insert(probes.end(), found.begin(), found.end());
    }
    for (const Probe* p : probes) {
        std::ostringstream line;
        // The casts to int make the colour channels and the ease print as numbers, not as
        // characters.
        line << p->Object().Path() << " " << p->label << " " << p->count << " " << p->speed << " "
             << p->flag << " " << p->offset.x << "," << p->offset.y << "," << p->offset.z << " "
             << int(p->tint.r) << "," << int(p->tint.g) << "," << int(p->tint.b) << ","
             << int(p->tint.a) << " " << p->range[0] << "," << p->range[1] << " " << int(p->ease)
             << " " << p->material << " " << p->pingOnCreate << " " << PathOf(p->buddy) << " "
             << PathOf(p->partner) << " " << PathOf(p->marker);
        // Each entry carries its own word, so lists of different lengths, or a value moved from
        // one list to the other, give different lines.
        for (int s : p->steps) line << " step " << s;
        for (const Ref<SceneObject>& g : p->group) line << " group " << PathOf(g);
        out.push_back(line.str());
    }
    return out;
}

TEST_F(BinarySceneTest, LoadsExactlyTheSceneOfItsJson) {
    const fs::path binary = WriteBinaryOf(kData / "level.json", "level");
    Scene fromJson("json");
    Scene fromBinary("binary");
    std::string error;
    ASSERT_TRUE(LoadSceneFile(temp_.Path() / "level.json", fromJson, &error)) << error;
    ASSERT_TRUE(LoadSceneFile(binary, fromBinary, &error)) << error;
    // Two empty scenes would also compare as equal, so the comparison below means something only
    // once there are roots. The count of three Probes guards the field comparison in the same way.
    ASSERT_FALSE(fromJson.Roots().empty());
    EXPECT_EQ(testing::RootsDifference(fromJson.Roots(), fromBinary.Roots()), "");
    const std::vector<std::string> fields = ProbeFields(fromJson.Roots());
    EXPECT_EQ(fields.size(), 3u);
    EXPECT_EQ(ProbeFields(fromBinary.Roots()), fields);
}

TEST_F(BinarySceneTest, AProblemInsideABinarySceneNamesTheFileAndTheJsonPath) {
    json doc = ParsedFile(kData / "level.json");
    // A text where the field wants a number. The binary form can hold any JSON value, so encoding
    // succeeds and the problem appears only when the scene's fields are read.
    doc["objects"][0]["components"][0]["fields"]["count"] = "many";
    const fs::path file = temp_.Write("broken.bscene", binary_scene::Encode(doc));
    Scene into("into");
    std::string error;
    EXPECT_FALSE(LoadSceneFile(file, into, &error));
    EXPECT_THAT(error, HasSubstr("broken.bscene: objects[0].components[0].fields.count: "));
    EXPECT_TRUE(into.Roots().empty());
}

TEST_F(BinarySceneTest, TheBinaryFormIsLoadedWhenItIsBesideItsJsonAndNotOlder) {
    json other = ParsedFile(kData / "level.json");
    // The two forms differ only in the first root's name, so that name tells which file was
    // loaded.
    other["objects"][0]["name"] = "FromTheBinary";
    const fs::path jsonFile = temp_.Write("level.json", ReadBytes(kData / "level.json"));
    // Each call loads into a new scene, so an earlier load cannot answer for a later one. A load
    // that leaves no roots gives an empty name instead of indexing an empty list.
    auto rootName = [&] {
        Scene into("into");
        EXPECT_TRUE(LoadScenePreferringBinary(jsonFile, into));
        return into.Roots().empty() ? std::string() : into.Roots()[0]->Name();
    };
    EXPECT_EQ(rootName(), "Player");  // no binary form: the JSON
    const fs::path binary = temp_.Write("level.bscene", binary_scene::Encode(other));
    EXPECT_EQ(rootName(), "FromTheBinary");
    // The JSON edited after the binary was written: the JSON, with a warning.
    fs::last_write_time(jsonFile, fs::last_write_time(binary) + std::chrono::seconds(5));
    // The time was set five seconds ahead, not waited for, which is also more than a file system
    // with coarse time stamps would round away.
    EXPECT_EQ(rootName(), "Player");
    // The capture spans the three loads, so a count of one also shows that the first two gave no
    // warning.
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

// ---- broken files ------------------------------------------------------------------------

struct Breakage {
    std::string name;
    // Changes the good bytes in place. A case that aims at a check behind the checksum must call
    // Reseal last, or the checksum is what gets reported.
    std::function<void(std::string&)> breakIt;
    std::string problem;  // text the error must contain
};

// GoogleTest finds this by its name and argument type and prints the case's name, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Breakage& b, std::ostream* out) {
    *out << b.name;
}

// Copied with memcpy because the offset need not be aligned for a uint32_t. The four bytes from
// `at` must already exist, since the string is not grown.
void PutU32(std::string& bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}
uint32_t GetU32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Header fields (see binary_scene.hpp): version at 8, root offset at 28; the root value is an
// object: its tag, its member count (one byte here), its length (u32), then its first key.
constexpr size_t kVersionAt = 8;
constexpr size_t kRootAt = 28;

std::vector<Breakage> Breakages() {
    using binary_scene::Reseal;
    // The cuts and the damaged byte are not resealed, as they are to be caught by the checks on
    // the raw file. A cut to 20 bytes keeps the magic but ends before the root offset at 28.
    return {
        {"empty", [](std::string& b) { b.clear(); }, "bad magic"},
        {"truncated in the header", [](std::string& b) { b.resize(20); }, "inside its header"},
        {"truncated in the values", [](std::string& b) { b.resize(b.size() - 7); }, "truncated"},
        {"bad magic", [](std::string& b) { b[0] = 'X'; }, "bad magic"},
        {"another version",
         [](std::string& b) {
             // The expected message spells out versions 2 and 1, so it has to be edited when
             // kVersion is raised.
             PutU32(b, kVersionAt, binary_scene::kVersion + 1);
             Reseal(b);
         },
         "version 2, and this build reads version 1"},
        {"a damaged byte", [](std::string& b) { b[b.size() / 2] ^= 0x10; }, "checksum"},
        {"a root past the end",
         [](std::string& b) {
             PutU32(b, kRootAt, uint32_t(b.size() + 100));
             Reseal(b);
         },
         "root value lies outside the file"},
        {"a string outside the file",
         [](std::string& b) {
             // The first word after the header places string 0. 0xFFFFFF00 is 256 short of 2^32,
             // so a 32-bit sum of it and a length of 256 or more would wrap round to a small
             // number and seem to fit.
             PutU32(b, binary_scene::kHeaderSize, 0xFFFFFF00u);
             Reseal(b);
         },
         "string 0 lies outside the file"},
        {"a length past its container",
         [](std::string& b) {
             // With the root at offset R, the tag is at R, the count at R + 1, the length at R + 2
             // to R + 5 and the first key at R + 6. This holds only while the root's member count
             // takes one byte.
             PutU32(b, GetU32(b, kRootAt) + 2, 0x7FFFFFFFu);
             Reseal(b);
         },
         "runs outside its container"},
        {"an unknown kind",
         [](std::string& b) {
             b[GetU32(b, kRootAt)] = char(0x7F);
             Reseal(b);
         },
         "unknown kind"},
        {"a key naming no string",
         [](std::string& b) {
             // Works only while 0x7E lies beyond the string table of level.json; a test level with
             // many more different strings would make it a valid key.
             b[GetU32(b, kRootAt) + 6] = char(0x7E);
             Reseal(b);
         },
         "names no string"},
        {"bytes after the root",
         [](std::string& b) {
             b += '\0';
             Reseal(b);
         },
         "bytes after its root value"},
    };
}

// Runs the fixture's set-up and the one test below afresh for each Breakage.
class BrokenBinarySceneTest : public BinarySceneTest,
                              public ::testing::WithParamInterface<Breakage> {};

TEST_P(BrokenBinarySceneTest, IsAnErrorNamingTheFileAndLoadsNothing) {
    // The broken bytes go to a file of another name, so the error must name the file that was
    // asked for and not the good one beside it.
    std::string bytes = ReadBytes(WriteBinaryOf(kData / "level.json", "level"));
    GetParam().breakIt(bytes);
    const fs::path file = temp_.Write("broken.bscene", bytes);
    Scene into("into");
    std::string error;
    EXPECT_FALSE(LoadSceneFile(file, into, &error));
    EXPECT_THAT(error, HasSubstr(file.string() + ": not a usable binary scene: "));
    EXPECT_THAT(error, HasSubstr(GetParam().problem));
    EXPECT_TRUE(into.Roots().empty());
    // The caller gets the error as text and the log gets it too, but once only.
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenBinarySceneTest, ::testing::ValuesIn(Breakages()),
                         [](const auto& info) {
                             std::string name;
                             // GoogleTest allows only letters, digits and underscores here: "a
                             // damaged byte" becomes "a_damaged_byte". Names that differ only in
                             // spaces or punctuation would collide.
                             for (char c : info.param.name) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

// Every cut of the file, and every byte changed under a checksum made to fit, either loads or
// is refused: nothing reads outside the bytes or runs away.
TEST(BinarySceneDocument, EveryCutAndEveryChangedByteIsRefusedOrReadSafely) {
    const std::string good = binary_scene::Encode(ParsedFile(kData / "level.json"));
    json_document::Problem problem;
    // Starts at the empty file and stops one byte short of the whole, which is the one length that
    // must open. The cuts keep the old header, checksum included.
    for (size_t length = 0; length < good.size(); ++length) {
        binary_scene::Document document;
        EXPECT_FALSE(document.Open(good.substr(0, length), problem)) << length;
    }
    int refused = 0;
    for (size_t at = binary_scene::kHeaderSize; at < good.size(); ++at) {
        std::string changed = good;
        // XOR with a value other than zero changes any byte: 0x00 becomes 0xA5 and 0xFF becomes
        // 0x5A. Resealing then lets the change past the checksum, to the checks on strings and
        // values.
        changed[at] = char(uint8_t(changed[at]) ^ 0xA5);
        binary_scene::Reseal(changed);
        binary_scene::Document document;
        if (!document.Open(changed, problem)) {
            ++refused;
            continue;
        }
        (void)document.Root().ToJson();  // a changed but well-formed document reads in full
    }
    // An exact count cannot be asked for, since some changes, such as another letter in a text,
    // can leave a well-formed file. At least one refusal shows that the checks behind the checksum
    // are reached.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace engine

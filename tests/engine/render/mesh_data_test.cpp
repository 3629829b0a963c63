// The compact mesh format: what is written reads back the same; every broken or truncated
// file is refused with an error naming it and what is wrong, never a crash; scene names map
// to files; a content folder's meshes register by name.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/render/mesh_data.hpp"
#include "engine/render/mesh_library.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

// A quad of two slots on two joints, with texture coordinates and a two-channel clip.
MeshData SmallMesh() {
    MeshData m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.normals.assign(4, Vec3(0, 0, -1));
    m.colors = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 255}};
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The first two vertices follow joint 0 and the last two joint 1. With two joints in the
    // skeleton the highest value that loads is 1, which is why a broken case further down writes
    // 2.
    m.vertexJoints = {0, 0, 1, 1};
    m.indices = {0, 1, 2, 0, 2, 3};
    // The slots must tile the index list from the start with no gap: "Base" takes indices 0 to 2
    // and "Paint" 3 to 5, one triangle each. Several broken cases upset exactly this tiling, so a
    // change to these ranges changes their expected texts too.
    m.slots = {{"Base", 0, 3}, {"Paint", 3, 3}};
    // A parent stands before its children, and -1 marks a joint without one.
    m.skeleton = {{"Root", -1, {}, Mat4(1.0f)},
                  {"Tip", 0, {Vec3(0, 1, 0), Quat(1, 0, 0, 0), Vec3(1)}, Mat4(1.0f)}};
    AnimationClip clip{"Wave", 1.0f, true, {}};
    // One value per time, in ascending order. The last key sits exactly on the clip's end at 1.0,
    // which is still accepted, while 1.5 is refused.
    clip.channels.push_back(
        {1, ChannelPath::Rotation, {0.0f, 1.0f}, {Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1)}});
    // A single key is enough for a channel, and it need not lie at the start or the end of the
    // clip.
    clip.channels.push_back({0, ChannelPath::Scale, {0.5f}, {Vec4(2, 2, 2, 0)}});
    m.clips.push_back(clip);
    return m;
}

// The fixed name is what the decoder puts in front of its errors; the broken cases look for
// "mesh.bin: " in each of them.
MeshLoadResult Decode(const std::string& bytes) {
    return DecodeMesh(bytes, "mesh.bin");
}

// Vertex arrays, indices and slots are compared whole; the skeleton and the clip are checked by
// chosen fields.
TEST(MeshData, RoundTripsEveryPart) {
    const MeshData original = SmallMesh();
    MeshLoadResult back = Decode(EncodeMesh(original));
    ASSERT_TRUE(back) << back.error;
    const MeshData& m = *back.mesh;
    EXPECT_EQ(m.positions, original.positions);
    EXPECT_EQ(m.normals, original.normals);
    EXPECT_EQ(m.colors, original.colors);
    EXPECT_EQ(m.uvs, original.uvs);
    EXPECT_EQ(m.vertexJoints, original.vertexJoints);
    EXPECT_EQ(m.indices, original.indices);
    EXPECT_EQ(m.slots, original.slots);
    ASSERT_EQ(m.skeleton.size(), 2u);
    EXPECT_EQ(m.skeleton[1].name, "Tip");
    EXPECT_EQ(m.skeleton[1].parent, 0);
    EXPECT_EQ(m.skeleton[1].rest, original.skeleton[1].rest);
    ASSERT_NE(m.FindClip("Wave"), nullptr);
    EXPECT_TRUE(m.FindClip("Wave")->loop);
    ASSERT_EQ(m.FindClip("Wave")->channels.size(), 2u);
    EXPECT_EQ(m.FindClip("Wave")->channels[1].values[0], Vec4(2, 2, 2, 0));
    // Six indices make two triangles, and the quad from (0, 0, 0) to (1, 1, 0) has no depth.
    EXPECT_EQ(m.TriangleCount(), 2u);
    EXPECT_EQ(m.Bounds().Size(), Vec3(1, 1, 0));
}

// The joints, the skeleton and the clips go together: a vertex or a channel that names a joint
// past the skeleton's end is refused. The slots stay, because triangles need them.
TEST(MeshData, AStaticMeshWithoutJointsOrTextureCoordinatesRoundTrips) {
    MeshData m = SmallMesh();
    m.uvs.clear();
    m.vertexJoints.clear();
    m.skeleton.clear();
    m.clips.clear();
    MeshLoadResult back = Decode(EncodeMesh(m));
    ASSERT_TRUE(back) << back.error;
    EXPECT_TRUE(back.mesh->uvs.empty());
    EXPECT_TRUE(back.mesh->vertexJoints.empty());
}

// Writes a u32 into the encoded bytes.
void PatchU32(std::string& bytes, size_t offset, uint32_t value) {
    // Copying bytes works at any offset, aligned or not. Nothing checks the range, so the caller
    // must make sure that offset + 4 lies within the string.
    std::memcpy(bytes.data() + offset, &value, 4);
}

// One fault and the error it must cause. Each case sets one of the two edits and leaves the other
// null: editMesh spoils the content before encoding, so the file's layout stays consistent, while
// editBytes spoils the finished bytes, mostly header fields.
struct BrokenCase {
    const char* name;
    std::function<void(MeshData&)> editMesh;
    std::function<void(std::string&)> editBytes;
    // A part of the error text, not the whole of it.
    const char* expected;
};

// Every ordered comparison with NaN is false, so a test such as "greater than the limit" would let
// it through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MeshData, BrokenFilesAreRefusedWithTheirFault) {
    const std::vector<BrokenCase> cases = {
        {"empty file", nullptr, [](std::string& b) { b.clear(); }, "truncated: the header"},
        {"bad magic", nullptr, [](std::string& b) { b[0] = 'X'; }, "not a mesh file"},
        {"newer version", nullptr, [](std::string& b) { b[4] = 2; }, "version 2"},
        {"unknown flag", nullptr, [](std::string& b) { b[6] = 4; }, "unknown flags 4"},
        {"size in header too big", nullptr, [](std::string& b) { PatchU32(b, 8, b.size() + 5); },
         "(truncated)"},
        {"too many vertices", nullptr, [](std::string& b) { PatchU32(b, 12, 70000); },
         "vertex count 70000"},
        {"vertex count past the data", nullptr, [](std::string& b) { PatchU32(b, 12, 60000); },
         "truncated: the vertices"},
        {"index count not whole triangles", nullptr, [](std::string& b) { PatchU32(b, 16, 5); },
         "not a multiple of 3"},
        {"huge index count", nullptr, [](std::string& b) { PatchU32(b, 16, 3'000'000'000u); },
         "truncated: the indices"},
        {"huge slot count", nullptr, [](std::string& b) { PatchU32(b, 20, 0xffffffffu); },
         "truncated: the slots"},
        {"huge clip count", nullptr, [](std::string& b) { PatchU32(b, 28, 0x7fffffffu); },
         "truncated: the clips"},
        {"trailing bytes", nullptr,
         [](std::string& b) {
             // The header's size is raised along with the data, so the two agree and the surplus
             // shows only after the last section has been read.
             b += "xx";
             PatchU32(b, 8, b.size());
         },
         "2 bytes past"},
        {"position not a number", [](MeshData& m) { m.positions[2].y = kNaN; }, nullptr,
         "not a finite number"},
        {"degenerate normal", [](MeshData& m) { m.normals[1] = Vec3(0); }, nullptr,
         "normal 1 has length 0"},
        {"index past the vertices", [](MeshData& m) { m.indices[4] = 4; }, nullptr, "index 4 is 4"},
        {"vertex on a missing joint", [](MeshData& m) { m.vertexJoints[3] = 2; }, nullptr,
         "follows joint 2 of 2"},
        {"triangles without slots", [](MeshData& m) { m.slots.clear(); }, nullptr,
         "without a material slot"},
        {"slots leave a gap",
         [](MeshData& m) {
             // "Base" ends at 3, so a start at 6 skips indices 3 to 5. The count of 0 keeps the
             // slot inside the list (6 + 0 = 6), leaving the gap as the only fault.
             m.slots[1].firstIndex = 6;
             m.slots[1].indexCount = 0;
         },
         nullptr, "expected whole triangles from 3"},
        {"slot runs past the indices", [](MeshData& m) { m.slots[1].indexCount = 6; }, nullptr,
         "covers indices 3 + 6"},
        {"slots cover too little", [](MeshData& m) { m.slots.pop_back(); }, nullptr,
         "cover 3 of 6"},
        {"empty slot name", [](MeshData& m) { m.slots[0].material.clear(); }, nullptr,
         "has length 0"},
        {"parent after its child", [](MeshData& m) { m.skeleton[0].parent = 1; }, nullptr,
         "has parent 1"},
        {"joint rotation not unit",
         [](MeshData& m) { m.skeleton[1].rest.rotation = Quat(2, 0, 0, 0); }, nullptr,
         "rotation of length 2"},
        {"channel on a missing joint", [](MeshData& m) { m.clips[0].channels[0].joint = 7; },
         nullptr, "drives joint 7 of 2"},
        {"unknown channel path",
         [](MeshData& m) { m.clips[0].channels[1].path = static_cast<ChannelPath>(3); }, nullptr,
         "path 3"},
        {"channel without keys",
         [](MeshData& m) {
             // Times and values are emptied together, so that they still match in number and only
             // the lack of keys is wrong.
             m.clips[0].channels[1].times.clear();
             m.clips[0].channels[1].values.clear();
         },
         nullptr, "has no keys"},
        {"keys out of order",
         [](MeshData& m) {
             // Both times lie within the clip's one second and still pair with the two values;
             // only their order is wrong.
             m.clips[0].channels[0].times = {0.5f, 0.25f};
         },
         nullptr, "not in ascending order"},
        {"key past the clip's end", [](MeshData& m) { m.clips[0].channels[0].times[1] = 1.5f; },
         nullptr, "key 1 at 1.5"},
        {"negative duration", [](MeshData& m) { m.clips[0].duration = -1; }, nullptr,
         "duration -1"},
        {"key rotation not unit",
         [](MeshData& m) { m.clips[0].channels[0].values[1] = Vec4(0, 0, 0, 3); }, nullptr,
         "rotation of length 3"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh mesh, so faults do not add up.
        MeshData mesh = SmallMesh();
        if (c.editMesh) c.editMesh(mesh);
        // Encoding does not reject a spoiled mesh; the refusal has to come from decoding.
        std::string bytes = EncodeMesh(mesh);
        if (c.editBytes) c.editBytes(bytes);
        const MeshLoadResult result = Decode(bytes);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find("mesh.bin: "), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
    }
}

TEST(MeshData, EveryTruncationIsAnError) {
    const std::string whole = EncodeMesh(SmallMesh());
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        // Cut alone, and cut with the header's size patched to match, so that the section
        // readers meet the end of the data themselves.
        std::string cut = whole.substr(0, length);
        EXPECT_FALSE(Decode(cut));
        // A shorter cut may not hold the whole size field, and patching it could write past the
        // end of the string.
        if (length >= kMeshHeaderBytes) {
            PatchU32(cut, 8, static_cast<uint32_t>(length));
            const MeshLoadResult result = Decode(cut);
            EXPECT_FALSE(result);
            EXPECT_NE(result.error.find("truncated"), std::string::npos) << result.error;
        }
    }
}

TEST(MeshData, SceneNamesMapToFilesUnderModels) {
    EXPECT_EQ(MeshFileName("Ant/Player"), std::filesystem::path("models/Ant/Player.mesh"));
    EXPECT_EQ(MeshFileName("Cube"), std::filesystem::path("models/Cube.mesh"));
    for (const char* bad :
         {"", "/Ant", "Ant/", "Ant//Player", "../Ant", "Ant/./x", "Ant\\Player", "Ant Player"}) {
        // Empty parts, "." and "..", backslashes and spaces yield no path, so a name like "../Ant"
        // cannot lead out of the models folder.
        EXPECT_FALSE(MeshFileName(bad)) << bad;
    }
}

TEST(MeshLibrary, RegistersEveryIndexedMeshAndReportsTheBrokenOnes) {
    testing::TempDir content;
    content.Write("models/Ant/Player.mesh", EncodeMesh(SmallMesh()));
    content.Write("models/Cube.mesh", "BRVM broken");
    // One good name, one file that does not decode, one invalid name and one without a file:
    // loading goes on after each failure, and the errors come in the order of the index. The
    // invalid name is reported with its line, 3.
    content.Write("models/index.txt", "Ant/Player\nCube\n../x\nMissing\n");
    MeshLibrary library;
    const std::vector<std::string> errors = library.LoadAll(content.Path());
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Cube.mesh: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("index.txt:3: \"../x\" is not a mesh name"), std::string::npos)
        << errors[1];
    EXPECT_NE(errors[2].find("Missing.mesh: cannot be opened"), std::string::npos) << errors[2];
    ASSERT_NE(library.Find("Ant/Player"), nullptr);
    EXPECT_EQ(library.Find("Ant/Player")->TriangleCount(), 2u);
    EXPECT_EQ(library.Find("Cube"), nullptr);
    EXPECT_EQ(library.Meshes().size(), 1u);
}

TEST(MeshLibrary, LoadBuiltModelsRegistersInTheEnginesLibraryAndLogsWhatFailed) {
    testing::TempDir content;
    content.Write("models/Ant/Player.mesh", EncodeMesh(SmallMesh()));
    content.Write("models/index.txt", "Ant/Player\nMissing\n");
    Engine e;
    LogCapture log;
    // The return value counts the meshes registered, so the missing one is left out and appears in
    // the log instead.
    EXPECT_EQ(LoadBuiltModels(e, content.Path()), 1u);
    const MeshLibrary* library = e.FindService<MeshLibrary>();
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->Find("Ant/Player"), nullptr);
    EXPECT_EQ(library->Revision(), 1u);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("MeshLibrary: "), std::string::npos);
    EXPECT_NE(log.Texts(LogLevel::Error)[0].find("Missing.mesh: cannot be opened"),
              std::string::npos);

    // A folder without an index gives 0 and a logged error. The capture still holds the error of
    // the first call, hence the look at the last entry.
    EXPECT_EQ(LoadBuiltModels(e, content.Path() / "nowhere"), 0u);
    EXPECT_NE(log.Texts(LogLevel::Error).back().find("index.txt: cannot be opened"),
              std::string::npos);
}

}  // namespace
}  // namespace engine

// modelbuild on small sources in a temp folder: faults in a model JSON are named by file,
// field and value; glTF keeps the engine's handedness through a write and a read; a .glb
// dropped in is built like ours; a broken one, or two sources of one name, stop the build.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/render/mesh_library.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/modelbuild/build.hpp"
#include "tools/modelbuild/gltf_io.hpp"
#include "tools/modelbuild/model_source.hpp"

namespace modelbuild {
namespace {

// Follows models through the build in memory and then on disk. ReadModelSource turns JSON text
// into a Model or a list of errors, WriteGlb turns a Model into binary glTF bytes, and ConvertGlb
// turns such bytes into the engine's MeshData. The Build tests put sources in a temp folder, pass
// the result of BuildModels to WriteModels, and look at the files or load them with MeshLibrary.
// Errors come back as lists of strings, joined here one to a line so that a test can search them
// all and print them when it fails.
std::string Joined(const std::vector<std::string>& errors) {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
}

// Each source holds one fault, and the expected text gives the path to it: list positions count
// from 0, so parts[0].layers[0][0] is the first row of the first layer. A missing field is
// reported under its own name, while a part that yields nothing is reported as a whole.
TEST(ModelSource, FaultsNameTheFileTheFieldAndTheValue) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {R"({"parts": []})", "m.json: parts: [] is not a list of at least one part"},
        {R"({"parts": [{"shape": "star"}]})", "m.json: parts[0].shape: \"star\" is not a shape"},
        {R"({"parts": [{"shape": "box", "size": [1, 0, 1]}]})",
         "m.json: parts[0].size: [1,0,1] is not 3 positive numbers"},
        {R"({"parts": [{"shape": "box", "size": [1, 1, 1], "colour": "#fff"}]})",
         "m.json: parts[0].colour: \"#fff\" is not a known field"},
        {R"({"parts": [{"shape": "box", "size": [1, 1, 1], "color": "red"}]})",
         "m.json: parts[0].color: \"red\" is not a colour"},
        {R"({"parts": [{"shape": "sphere", "size": [1, 1, 1], "segments": 2}]})",
         "m.json: parts[0].segments: 2 is not a whole number from 3 to 64"},
        {R"({"parts": [{"shape": "roundbox", "size": [1, 1, 1], "radius": 0.7}]})",
         "m.json: parts[0].radius: 0.7 is not a number from 0 to 0.5"},
        {R"({"parts": [{"shape": "extrude", "depth": 1, "outline": [[0, 0], [1, 1], [1, 0], [0, 1]]}]})",
         "m.json: parts[0].outline: [[0,0],[1,1],[1,0],[0,1]] crosses itself"},
        {R"({"joints": [{"name": "A"}], "parts": [{"shape": "box", "size": [1, 1, 1], "joint": "B"}]})",
         "m.json: parts[0].joint: \"B\" is not a joint of the model"},
        {R"({"joints": [{"name": "A", "parent": "B"}, {"name": "B"}], "parts": [{"shape": "box", "size": [1, 1, 1], "joint": "A"}]})",
         "m.json: joints[0].parent: \"B\" is not an earlier joint"},
        {R"({"joints": [{"name": "A"}], "parts": [{"shape": "box", "size": [1, 1, 1], "joint": "A"}],
             "clips": [{"name": "Run", "duration": 1, "joints": {"A": {"rotation": [[0, [0, 0, 0]], [2, [0, 0, 0]]]}}}]})",
         "m.json: clips[0].joints.A.rotation[1]: 2 is not a time after the last key and within the "
         "clip's duration"},
        {R"({"joints": [{"name": "A"}], "parts": [{"shape": "box", "size": [1, 1, 1], "joint": "A"}],
             "clips": [{"name": "Run", "duration": 1, "joints": {"Leg": {"rotation": [[0, [0, 0, 0]]]}}}]})",
         "m.json: clips[0].joints.Leg: \"Leg\" is not a joint of the model"},
        {R"({"parts": [{"shape": "voxels", "cell": [1, 1, 1], "layers": [["#x"]]}]})",
         "m.json: parts[0].layers[0][0]: \"#x\" is not a row of cells \"#\" and gaps \".\""},
        {R"({"parts": [{"shape": "voxels", "layers": [["#"]]}]})",
         "m.json: parts[0].cell: missing is required"},
        {R"({"parts": [{"shape": "voxels", "cell": [1, 1, 1], "layers": [["..."]]}]})",
         "m.json: parts[0]: makes no triangles"},
        {R"({"parts": [)", "m.json: not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const SourceResult result = ReadModelSource(c.source, "m.json");
        // Reporting the fault is not enough: no half-read model may come back with it.
        EXPECT_FALSE(result.model);
        // A substring search, so further errors about the same source do not fail the case.
        EXPECT_NE(Joined(result.errors).find(c.expected), std::string::npos)
            << Joined(result.errors);
    }
}

TEST(ModelSource, VoxelsMakeOnlyTheOutsideOfTheirCellsCentredAcrossAndStandingOnTheGround) {
    // Two cells side by side at the back of the bottom layer, one in front of the right one
    // and one over the left one: 4 cells of 6 faces less the 3 pairs of faces they share.
    const SourceResult source = ReadModelSource(R"({"parts": [{"shape": "voxels",
        "cell": [2, 1, 3], "layers": [["##", ".#"], ["#.", ".."]]}]})",
                                                "v.json");
    ASSERT_TRUE(source.model) << Joined(source.errors);
    const Part& part = source.model->parts.at(0);
    // 24 faces less 6 hidden ones leave 18, and two triangles a face make 36. A face left between
    // two touching cells would raise the count.
    EXPECT_EQ(part.indices.size() / 3, (4 * 6 - 3 * 2) * 2u);
    engine::Vec3 low(1e9f), high(-1e9f);
    for (const engine::Vec3& p : part.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    // Two columns of width 2 span x from -2 to 2, and two rows of depth 3 span z from -3 to 3. Two
    // layers of height 1 start at y 0 instead of being centred. The numbers are whole, so exact
    // comparison works.
    EXPECT_EQ(low, engine::Vec3(-2, 0, -3));
    EXPECT_EQ(high, engine::Vec3(2, 2, 3));
    for (size_t i = 0; i < part.indices.size(); i += 3) {
        const engine::Vec3 a = part.positions[part.indices[i]],
                           b = part.positions[part.indices[i + 1]],
                           c = part.positions[part.indices[i + 2]];
        // The winding gives this direction, and it must agree with the stored normal. A triangle
        // with no area gives a zero vector and fails too.
        const engine::Vec3 face = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(face, part.normals[part.indices[i]]), 0.0f) << i / 3;
        // Faces point away from the cell they close: the top cell's roof is at y 2, over the
        // back left cell (x < 0, z > 0).
        if (part.normals[part.indices[i]].y > 0.5f && a.y > 1.5f) {
            // The centre of the triangle is tested because its corners may lie on x 0 or z 0, the
            // cell's edges. This roof covers x -2 to 0 and z 0 to 3, so its triangles' centres
            // fall strictly inside.
            EXPECT_LT((a.x + b.x + c.x) / 3, 0.0f);
            EXPECT_GT((a.z + b.z + c.z) / 3, 0.0f);
        }
    }
}

// A body with an arm joint 1 to the right (+x) holding a box further right, and a clip.
Model ArmModel() {
    // The arm's box is centred 0.25 along its joint and 0.5 long, so it reaches from the joint to
    // 0.5 beyond it. The clip starts at the joint's rest position and rotation. The first part
    // names a material and the second only a colour, which covers both ways to a slot.
    const SourceResult source = ReadModelSource(R"({
        "joints": [{"name": "Body"}, {"name": "Arm", "parent": "Body", "position": [1, 0, 0], "rotation": [0, 30, 0]}],
        "parts": [{"shape": "box", "size": [0.2, 0.2, 0.2], "joint": "Body", "material": "Skin"},
                  {"shape": "box", "size": [0.5, 0.1, 0.1], "joint": "Arm", "position": [0.25, 0, 0], "color": "#ff0000"}],
        "clips": [{"name": "Wave", "duration": 1, "loop": false,
                   "joints": {"Arm": {"rotation": [[0, [0, 30, 0]], [1, [0, 30, 45]]],
                                      "translation": [[0, [1, 0, 0]], [1, [2, 0, 0]]]}}}]})",
                                                "arm.json");
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and an empty model handed on.
    EXPECT_TRUE(source.model) << Joined(source.errors);
    return source.model.value_or(Model{});
}

TEST(Gltf, AWriteAndAReadKeepTheEngineHandednessSlotsAndClips) {
    // No file is involved: the bytes go straight from the writer to the reader, and the name
    // serves for the error messages.
    const GlbResult read = ConvertGlb(WriteGlb(ArmModel(), "Arm"), "arm.glb");
    ASSERT_TRUE(read.mesh) << Joined(read.errors);
    const engine::MeshData& mesh = *read.mesh;
    // The arm stays on the right, turned 30 degrees of yaw as a scene object would be.
    EXPECT_GT(mesh.Bounds().max.x, 1.3f);
    // At 30 degrees the arm's far corner lies near x 1.46 and z -0.29. The body's box reaches only
    // z -0.1, so an arm mirrored to +z would fail this.
    EXPECT_LT(mesh.Bounds().min.z, -0.2f);  // positive yaw turns +x towards -z
    ASSERT_EQ(mesh.slots.size(), 2u);
    EXPECT_EQ(mesh.slots[0].material, "Skin");
    // The part without a material name lands in a slot called Base.
    EXPECT_EQ(mesh.slots[1].material, "Base");
    ASSERT_EQ(mesh.skeleton.size(), 2u);
    EXPECT_NEAR(mesh.skeleton[1].rest.translation.x, 1.0f, 1e-6f);
    ASSERT_EQ(mesh.clips.size(), 1u);
    // Core glTF animations have no loop flag, so the writer and reader have to carry this one
    // themselves.
    EXPECT_FALSE(mesh.clips[0].loop);
    // One channel for the arm's rotation and one for its translation.
    EXPECT_EQ(mesh.clips[0].channels.size(), 2u);
    // Every triangle still faces the way its normals do.
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const engine::Vec3 a = mesh.positions[mesh.indices[i]],
                           b = mesh.positions[mesh.indices[i + 1]],
                           c = mesh.positions[mesh.indices[i + 2]];
        // Mirroring an axis without reversing the triangles' order would turn them inside out and
        // make this negative.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), mesh.normals[mesh.indices[i]]), 0.0f) << i / 3;
    }
    // Vertices of the arm are red and follow the arm joint.
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
        // The body's box ends at x 0.1 and the arm's near corners at about 1.03, so this picks the
        // arm's far end. Joint 1 is Arm, the second in the list.
        if (mesh.positions[v].x > 1.05f) {
            EXPECT_EQ(mesh.vertexJoints[v], 1u);
        }
    }
}

// With no clip to move the joints, the skeleton is dropped and its rest pose goes into the
// positions. The reach past x 1.3 proves that: left in the joint's own space, the arm's box would
// end at 0.5.
TEST(Gltf, AModelWithoutClipsIsBakedIntoAStaticMesh) {
    Model model = ArmModel();
    model.clips.clear();
    const GlbResult read = ConvertGlb(WriteGlb(model, "Arm"), "arm.glb");
    ASSERT_TRUE(read.mesh) << Joined(read.errors);
    EXPECT_TRUE(read.mesh->skeleton.empty());
    EXPECT_TRUE(read.mesh->vertexJoints.empty());
    EXPECT_GT(read.mesh->Bounds().max.x, 1.3f);
}

TEST(Gltf, BrokenFilesAreErrorsNamingThem) {
    const std::string good = WriteGlb(ArmModel(), "Arm");
    // Nothing at all, the magic word alone, a file cut in half, and one of full length with
    // damaged JSON. Byte 20 is where the JSON text begins, after the 12-byte file header and the
    // 8-byte chunk header.
    for (const std::string& bytes :
         {std::string(), std::string("glTF"), good.substr(0, good.size() / 2),
          std::string(good).replace(20, 8, "########")}) {
        const GlbResult read = ConvertGlb(bytes, "dropped.glb");
        EXPECT_FALSE(read.mesh);
        // Must stop the test here, since the next line reads the first error.
        ASSERT_FALSE(read.errors.empty());
        EXPECT_EQ(read.errors[0].rfind("dropped.glb: ", 0), 0u) << read.errors[0];
    }
}

// The test framework makes a new fixture for each test, so each starts with its own temp folder.
class Build : public testing::Test {
  protected:
    BuildOptions Options() const {
        // The values go in by position: sources, built meshes, then the glTF copies. The meshes
        // sit in a models folder under content, and content is what the library is later given to
        // load.
        return {temp.Path() / "sources", temp.Path() / "content" / "models", temp.Path() / "glb"};
    }
    engine::testing::TempDir temp;
};

// The name comes from the path below sources without its extension, so Deco/Arm.glb is found as
// Deco/Arm. The box has no joints and comes from JSON, so both kinds of source pass through one
// build.
TEST_F(Build, ADroppedInGlbIsBuiltLikeOurOwnAndIndexed) {
    temp.Write("sources/Deco/Arm.glb", WriteGlb(ArmModel(), "Arm"));
    temp.Write("sources/Box.json", R"({"parts": [{"shape": "box", "size": [1, 1, 1]}]})");
    const BuildResult built = BuildModels(Options());
    ASSERT_TRUE(built.errors.empty()) << Joined(built.errors);
    // Writing is a separate step that takes the build's result, and an empty list means it
    // succeeded.
    ASSERT_TRUE(WriteModels(Options(), built).empty());
    engine::MeshLibrary library;
    EXPECT_TRUE(library.LoadAll(temp.Path() / "content").empty());
    ASSERT_EQ(library.Meshes().size(), 2u);
    ASSERT_NE(library.Find("Deco/Arm"), nullptr);
    EXPECT_EQ(library.Find("Deco/Arm")->skeleton.size(), 2u);
    EXPECT_NE(library.Find("Box"), nullptr);
    // A model that came from JSON also leaves a glTF copy.
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "glb" / "Box.glb"));
}

// Box.json and Box.glb both give the name Box. The unreadable Bad.glb must be reported in the same
// build, so one fault does not hide the other.
TEST_F(Build, TwoSourcesOfOneNameOrABrokenOneStopTheBuild) {
    temp.Write("sources/Box.json", R"({"parts": [{"shape": "box", "size": [1, 1, 1]}]})");
    temp.Write("sources/Box.glb", WriteGlb(ArmModel(), "Arm"));
    temp.Write("sources/Bad.glb", "not a glb");
    const BuildResult built = BuildModels(Options());
    const std::string errors = Joined(built.errors);
    EXPECT_NE(errors.find("model \"Box\" also comes from"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Bad.glb: not a readable binary glTF"), std::string::npos) << errors;
}

TEST_F(Build, MeshesOfRemovedSourcesAreCleanedAway) {
    // Planted before the build with no source of that name, as a deleted model would leave it.
    temp.Write("content/models/Old.mesh", "stale");
    temp.Write("sources/Box.json", R"({"parts": [{"shape": "box", "size": [1, 1, 1]}]})");
    const BuildResult built = BuildModels(Options());
    ASSERT_TRUE(WriteModels(Options(), built).empty());
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "content" / "models" / "Old.mesh"));
    // The cleaning must spare the mesh just built.
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "content" / "models" / "Box.mesh"));
}

}  // namespace
}  // namespace modelbuild

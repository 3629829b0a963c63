// The ants, the people and their tools as the build leaves them (build/<preset>/content):
// each name the scene draws them by is a real model within its triangle budget and its
// object's size, every animator of the built scene has a clip for each state it can reach on
// every jointed mesh it poses, and the clips keep the timing the game relies on: the golf club
// meets the ball when the game launches it, the hammer lands where the hammer man's box
// catches the ant, and tools stay in the hands that hold them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/clip_sampler.hpp"
#include "engine/math/rotation.hpp"
#include "engine/render/mesh_data.hpp"
#include "engine/render/mesh_library.hpp"
#include "game/actors/obstacle_man.hpp"
#include "tests/tools/built_models.hpp"

namespace engine {
namespace {

using nlohmann::json;

const json& Scene() {
    static const json scene = [] {
        std::ifstream in(ContentDir() / "scenes" / "game.json");
        return json::parse(in, nullptr, false);
    }();
    return scene;
}

const MeshData& Mesh(const std::string& name) {
    const MeshData* mesh = Library().Find(name);
    if (!mesh) ADD_FAILURE() << name << " is not a built model";
    static const MeshData empty;
    return mesh ? *mesh : empty;
}

// Each model, the box of the object it is drawn on (its collider, or what its slots in the
// scene leave it), how far past that box a limb or tool may reach (arms out, a hammer held
// out), and the most triangles it may cost.
struct Model {
    const char* name;
    Vec3 reference;
    float over;
    size_t triangles;
};

const Model kModels[] = {
    // Thirty babies run behind the player: a few hundred triangles each.
    {"Ant/Player", {0.14f, 0.12f, 0.2f}, 1.0f, 800},
    {"Ant/Baby", {0.08f, 0.07f, 0.1f}, 1.0f, 400},
    {"Ant/Worker", {0.14f, 0.12f, 0.2f}, 1.0f, 400},
    {"Ant/Fever", {0.16f, 0.16f, 0.16f}, 1.0f, 800},
    {"Ant/Fallen", {0.14f, 0.12f, 0.2f}, 1.0f, 800},
    {"Ant/Flat", {0.2f, 0.03f, 0.2f}, 1.0f, 400},
    // The food man's capsule (radius 0.1, 0.36 high); the others' 0.12 x 0.3 x 0.12 boxes
    // (the killer's 0.14), with room for arms.
    {"Man/Food", {0.2f, 0.36f, 0.2f}, 1.0f, 800},
    {"Man/Walker", {0.12f, 0.3f, 0.12f}, 1.35f, 800},
    {"Man/Hammer", {0.12f, 0.3f, 0.12f}, 1.75f, 800},
    {"Man/Golfer", {0.12f, 0.3f, 0.12f}, 1.35f, 800},
    {"Man/Killer", {0.14f, 0.3f, 0.14f}, 1.1f, 800},
    // Bystanders cheer with their arms over their heads, under the crown at 0.32.
    {"Man/Bystander", {0.15f, 0.3f, 0.15f}, 1.12f, 800},
    // The hammer held up at rest, as in Idle.
    {"Tool/Hammer", {0.1f, 0.2f, 0.08f}, 1.0f, 200},
    {"Tool/Club", {0.1f, 0.16f, 0.08f}, 1.0f, 200},
    // The ball's sphere collider of radius 0.03.
    {"Tool/Ball", {0.06f, 0.06f, 0.06f}, 1.0f, 200},
};

TEST(BuiltPeople, EachNameIsAModelOfItsObjectsSizeWithinItsTriangles) {
    size_t bytes = 0;
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.name);
        const MeshData& mesh = Mesh(model.name);
        EXPECT_GT(mesh.TriangleCount(), 0u);
        EXPECT_LE(mesh.TriangleCount(), model.triangles);
        const Vec3 size = mesh.Bounds().Size();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(size[axis], model.reference[axis] * model.over + 1e-4f) << "axis " << axis;
            EXPECT_GE(size[axis], model.reference[axis] * 0.3f) << "axis " << axis;
        }
        bytes += std::filesystem::file_size(ContentDir() / *MeshFileName(model.name));
    }
    // A share of the 1.5 MB that all models together may take.
    EXPECT_LE(bytes, 600u * 1024u);
}

// Calls `visit` for every object of the built scene with its parent chain.
void ForEachObject(const json& objects, std::vector<const json*>& chain,
                   const std::function<void(const json&, const std::vector<const json*>&)>& visit) {
    for (const json& object : objects) {
        if (!object.is_object()) continue;
        visit(object, chain);
        if (object.contains("children")) {
            chain.push_back(&object);
            ForEachObject(object["children"], chain, visit);
            chain.pop_back();
        }
    }
}

const json* Component(const json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (const json& c : object["components"]) {
        if (c.value("type", "") == type) return &c;
    }
    return nullptr;
}

bool IsOurs(const std::string& mesh) {
    return mesh.starts_with("Ant/") || mesh.starts_with("Man/") || mesh.starts_with("Tool/");
}

// The states an animator can be in: its default one and one for each "Is" bool or trigger.
std::set<std::string> States(const json& animator) {
    const json& fields = animator["fields"];
    std::set<std::string> states{fields.value("defaultState", "")};
    for (const json& p : fields.value("parameters", json::array())) {
        const std::string name = p.value("name", ""), kind = p.value("kind", "");
        if (name.starts_with("Is") && (kind == "bool" || kind == "trigger"))
            states.insert(name.substr(2));
    }
    return states;
}

TEST(BuiltPeople, EveryJointedModelIsPosedAndHasAClipForEachStateItsAnimatorReaches) {
    ASSERT_TRUE(Scene().is_object()) << "no built scene in " << ContentDir();
    std::set<std::string> posed;
    std::vector<const json*> chain;
    ForEachObject(Scene()["objects"], chain, [&](const json& object, const auto& parents) {
        const json* renderer = Component(object, "MeshRenderer");
        if (!renderer) return;
        const std::string mesh = renderer->at("fields").value("mesh", "");
        if (!IsOurs(mesh) || Mesh(mesh).skeleton.empty()) return;
        // The renderer poses a mesh by the nearest animator on its object or above it.
        const json* animator = Component(object, "Animator");
        for (auto p = parents.rbegin(); !animator && p != parents.rend(); ++p)
            animator = Component(**p, "Animator");
        ASSERT_NE(animator, nullptr) << object.value("name", "") << " draws " << mesh
                                     << " at its rest pose: no animator on or above it";
        posed.insert(mesh);
        for (const std::string& state : States(*animator)) {
            EXPECT_NE(Mesh(mesh).FindClip(state), nullptr)
                << mesh << " on " << object.value("name", "") << " has no clip " << state;
        }
    });
    for (const Model& model : kModels) {
        if (!Mesh(model.name).skeleton.empty()) {
            EXPECT_TRUE(posed.contains(model.name)) << model.name;
        }
    }
    EXPECT_GE(posed.size(), 11u);
}

// The first object of the built scene whose name starts with `prefix`.
const json& FirstNamed(const std::string& prefix) {
    const json* found = nullptr;
    std::vector<const json*> chain;
    ForEachObject(Scene()["objects"], chain, [&](const json& object, const auto&) {
        if (!found && object.value("name", "").starts_with(prefix)) found = &object;
    });
    static const json none = json::object();
    if (!found) ADD_FAILURE() << "no " << prefix << " in the built scene";
    return found ? *found : none;
}

const json& Child(const json& object, const std::string& name) {
    if (object.contains("children")) {
        for (const json& child : object["children"]) {
            if (child.is_object() && child.value("name", "") == name) return child;
        }
    }
    ADD_FAILURE() << object.value("name", "") << " has no child " << name;
    static const json none = json::object();
    return none;
}

Vec3 Vector(const json& transform, const char* key, Vec3 fallback) {
    if (!transform.contains(key)) return fallback;
    const json& v = transform[key];
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// An object's matrix in its parent's space.
Mat4 LocalMatrix(const json& object) {
    const json transform = object.value("transform", json::object());
    return glm::translate(Mat4(1), Vector(transform, "position", Vec3(0))) *
           glm::mat4_cast(EulerToQuat(Vector(transform, "rotation", Vec3(0)))) *
           glm::scale(Mat4(1), Vector(transform, "scale", Vec3(1)));
}

// Where vertex `v` of `mesh` is `time` seconds into `clip`, in the space `place` takes the
// mesh's object to.
Vec3 Posed(const MeshData& mesh, const std::string& clip, float time, size_t v, const Mat4& place) {
    const AnimationClip* c = mesh.FindClip(clip);
    if (!c) {
        ADD_FAILURE() << "no clip " << clip;
        return Vec3(0);
    }
    const std::vector<Mat4> skin = SkinMatrices(
        mesh.skeleton, JointWorldMatrices(mesh.skeleton, SampleClip(*c, mesh.skeleton, time)));
    return Vec3(place * skin[mesh.vertexJoints[v]] * Vec4(mesh.positions[v], 1));
}

constexpr float kStep = 1.0f / 60;

// The hand's tip (the arm's vertex farthest from its shoulder) and the tool's vertex nearest
// it keep their distance, small, through every clip both play: the tool moves with the hand.
void ExpectToolInHand(const MeshData& man, const Mat4& manPlace, const MeshData& tool,
                      const Mat4& toolPlace) {
    const int arm = JointIndex(man, "ArmL");
    const Vec3 shoulder = Vec3(glm::inverse(man.skeleton[static_cast<size_t>(arm)].inverseBind)[3]);
    const size_t hand = FarthestVertex(man, shoulder, arm);
    const Vec3 handAtRest = Vec3(manPlace * Vec4(man.positions[hand], 1));
    size_t grip = 0;
    for (size_t v = 1; v < tool.positions.size(); ++v) {
        if (glm::distance(Vec3(toolPlace * Vec4(tool.positions[v], 1)), handAtRest) <
            glm::distance(Vec3(toolPlace * Vec4(tool.positions[grip], 1)), handAtRest))
            grip = v;
    }
    for (const char* clip : {"Idle", "Move"}) {
        const float duration = man.FindClip(clip)->duration;
        const float atStart = glm::distance(Posed(man, clip, 0, hand, manPlace),
                                            Posed(tool, clip, 0, grip, toolPlace));
        EXPECT_LT(atStart, 0.035f) << clip;
        for (float t = 0; t <= duration; t += kStep) {
            const float d = glm::distance(Posed(man, clip, t, hand, manPlace),
                                          Posed(tool, clip, t, grip, toolPlace));
            ASSERT_NEAR(d, atStart, 0.004f) << clip << " at " << t << " s";
        }
    }
}

TEST(BuiltPeople, TheGolfClubMeetsTheBallWhenTheGameLaunchesIt) {
    const json& golfer = FirstNamed("Golfer");
    const MeshData& man = Mesh("Man/Golfer");
    const MeshData& club = Mesh("Tool/Club");
    const Mat4 manPlace = LocalMatrix(Child(golfer, "Body"));
    const Mat4 clubPlace = LocalMatrix(Child(golfer, "Club"));
    const Vec3 ball = Vector(Child(golfer, "Ball")["transform"], "position", Vec3(0));
    ExpectToolInHand(man, manPlace, club, clubPlace);

    // The club head: the club's lowest point at rest.
    size_t head = 0;
    for (size_t v = 1; v < club.positions.size(); ++v) {
        if (club.positions[v].y < club.positions[head].y) head = v;
    }
    const float launch = ObstacleMan::kSwingSeconds;  // after "IsMove"
    const auto distance = [&](float t) {
        return glm::distance(Posed(club, "Move", t, head, clubPlace), ball);
    };
    // At the launch the head is at the ball (within its radius and the head's size) ...
    EXPECT_LT(distance(launch), 0.05f);
    // ... and nowhere nearer before it: the ball leaves on that frame, not earlier.
    for (float t = 0; t < launch - kStep / 2; t += kStep) {
        ASSERT_GT(distance(t), distance(launch)) << "the head reaches the ball at " << t << " s";
    }
    EXPECT_GT(distance(launch - 0.25f), 0.08f) << "a downswing, not a push";
    // Moving the way the ball then flies, towards -z (the ant).
    EXPECT_LT(Posed(club, "Move", launch + kStep, head, clubPlace).z,
              Posed(club, "Move", launch - kStep, head, clubPlace).z);
    EXPECT_FALSE(club.FindClip("Move")->loop) << "one swing, then the follow-through held";
}

TEST(BuiltPeople, TheHammerLandsWhereTheHammerMansBoxCatchesTheAnt) {
    const json& hammerMan = FirstNamed("Hammer Man");
    const json& body = Child(hammerMan, "Body");
    const json& shoulder = Child(body, "Shoulder L");
    const MeshData& man = Mesh("Man/Hammer");
    const MeshData& hammer = Mesh("Tool/Hammer");
    const Mat4 manPlace = LocalMatrix(body);
    const Mat4 hammerPlace =
        manPlace * LocalMatrix(shoulder) * LocalMatrix(Child(shoulder, "Hammer"));
    ExpectToolInHand(man, manPlace, hammer, hammerPlace);

    // The head's far end: the hammer's vertex farthest from the grip.
    const size_t head = FarthestVertex(hammer, Vec3(0));
    const AnimationClip& move = *hammer.FindClip("Move");
    EXPECT_TRUE(move.loop) << "he keeps hammering";
    float lowest = 1e9f, at = 0;
    Vec3 strike(0);
    for (float t = 0; t < move.duration; t += kStep) {
        const Vec3 p = Posed(hammer, "Move", t, head, hammerPlace);
        if (p.y < lowest) lowest = p.y, at = t, strike = p;
    }
    // It comes down to the road ...
    EXPECT_LT(lowest, 0.03f) << "at " << at << " s";
    // ... where an ant touching it touches the man's box (0.12 x 0.3 x 0.12) too: the ant's
    // collider is 0.14 wide and 0.2 long about its centre.
    const json* box = Component(hammerMan, "BoxCollider");
    ASSERT_NE(box, nullptr);
    const Vec3 size = Vector(box->at("fields"), "size", Vec3(0));
    EXPECT_LE(std::abs(strike.x), size.x / 2 + 0.07f) << "at " << at << " s";
    EXPECT_LE(std::abs(strike.z), size.z / 2 + 0.1f) << "at " << at << " s";
    // Idle holds it up, clear of the ant (0.12 high).
    for (float t = 0; t < hammer.FindClip("Idle")->duration; t += 0.1f) {
        EXPECT_GT(Posed(hammer, "Idle", t, head, hammerPlace).y, 0.2f) << t;
    }
}

}  // namespace
}  // namespace engine

/*
 * Turns the bytes of a binary glTF into one engine mesh, or into error messages that name the
 * file. ConvertGlb parses the bytes and hands the parsed model to a Converter, which first lists
 * the scene's nodes as joints, then gathers their primitives into per-slot triangle lists, then
 * reads the animations, and at last joins the slots into one mesh. Vertices are mirrored and moved
 * to their rest-pose place as they are read, so later steps work in engine space alone. Faults
 * collect in a shared error list, and the loops over nodes, primitives, animations and channels
 * stop once it holds anything.
 */
#include <tiny_gltf.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/animation/clip_sampler.hpp"
#include "tools/modelbuild/gltf_io.hpp"
#include "tools/modelbuild/shapes.hpp"

namespace modelbuild {

namespace {

using engine::Mat4;

// Textures are not part of our meshes: images are passed over unread.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    // True tells the loader the image was dealt with; false would make the whole load fail.
    return true;
}

// Holds the state of one conversion. The lists only grow, so an instance serves for a single Run,
// and the glTF model is kept by reference and must outlive it.
class Converter {
  public:
    Converter(const tinygltf::Model& gltf, std::string file)
        : gltf_(gltf), file_(std::move(file)) {}

    // CollectJoints has to come first: ReadNodeMesh looks up nodes_ and restWorld_ by joint
    // number, and ReadAnimation needs jointOfNode_.
    GlbResult Run() {
        CollectJoints();
        for (size_t j = 0; j < nodes_.size() && errors_.empty(); ++j) ReadNodeMesh(j);
        for (size_t a = 0; a < gltf_.animations.size() && errors_.empty(); ++a) ReadAnimation(a);
        if (!errors_.empty()) return {std::nullopt, errors_};
        // Braced initialisers are evaluated left to right, so an error that Finish adds is already
        // in errors_ when the list is copied. In that case the mesh is present but empty, and the
        // errors are what tells the caller.
        return {Finish(), errors_};
    }

  private:
    void Fail(const std::string& what) { errors_.push_back(file_ + ": " + what); }

    // The elements of an accessor as doubles, `components` per element; empty on a fault.
    std::vector<double> Read(int index, const std::string& what, std::set<int> types) {
        // Callers tell a fault from an accessor without elements by errors_, not by the empty
        // result, since a count of 0 also gives an empty list.
        if (index < 0 || static_cast<size_t>(index) >= gltf_.accessors.size()) {
            Fail(what + ": accessor " + std::to_string(index) + " does not exist");
            return {};
        }
        const tinygltf::Accessor& a = gltf_.accessors[static_cast<size_t>(index)];
        if (!types.contains(a.type)) {
            Fail(what + ": accessor " + std::to_string(index) + " has the wrong type");
            return {};
        }
        // Only plain accessors are read: a sparse one keeps part of its values in a separate list
        // of replacements, and one without a view has no bytes to read.
        if (a.sparse.isSparse || a.bufferView < 0 ||
            static_cast<size_t>(a.bufferView) >= gltf_.bufferViews.size()) {
            Fail(what + ": accessor " + std::to_string(index) + " is sparse or has no buffer view");
            return {};
        }
        const tinygltf::BufferView& view = gltf_.bufferViews[static_cast<size_t>(a.bufferView)];
        const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        const int componentBytes =
            tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (components <= 0 || componentBytes <= 0 || view.buffer < 0 ||
            static_cast<size_t>(view.buffer) >= gltf_.buffers.size()) {
            Fail(what + ": accessor " + std::to_string(index) + " has an unknown layout");
            return {};
        }
        const std::vector<unsigned char>& data =
            gltf_.buffers[static_cast<size_t>(view.buffer)].data;
        // Bytes of one element without padding: a float VEC3 takes 3 * 4 = 12.
        const size_t element = static_cast<size_t>(components * componentBytes);
        // A stride of 0 means the elements are packed one after another; otherwise it is the
        // distance between element starts, as when positions and normals are interleaved.
        const size_t stride = view.byteStride ? view.byteStride : element;
        const size_t start = view.byteOffset + a.byteOffset;
        // The last element needs only its own bytes, not a full stride: 4 elements of 12 bytes at
        // stride 16 end at 16 * 3 + 12 = 60. The count test comes first because count - 1 would
        // wrap round for an empty accessor.
        if (a.count > 0 && (view.byteOffset + view.byteLength > data.size() ||
                            a.byteOffset + stride * (a.count - 1) + element > view.byteLength)) {
            Fail(what + ": accessor " + std::to_string(index) + " runs past its buffer");
            return {};
        }
        std::vector<double> out;
        out.reserve(a.count * static_cast<size_t>(components));
        for (size_t i = 0; i < a.count; ++i) {
            for (int c = 0; c < components; ++c) {
                out.push_back(Component(
                    &data[start + i * stride + static_cast<size_t>(c * componentBytes)], a));
            }
        }
        // Besides bad floats in the file, this catches the NaN that Component returns for a
        // component type it has no case for, such as double.
        for (double v : out) {
            if (!std::isfinite(v)) {
                Fail(what + ": accessor " + std::to_string(index) +
                     " holds a value that is not a finite number");
                return {};
            }
        }
        return out;
    }

    // Reads one number and widens it to double, which holds every 32-bit integer exactly, so
    // indices survive the trip. Normalized integers become fractions: an unsigned byte of 255
    // gives 1.0.
    static double Component(const unsigned char* at, const tinygltf::Accessor& a) {
        // The argument only picks the type to read. Copying the bytes avoids any need for `at` to
        // be aligned for that type.
        auto get = [at]<class T>(T) {
            T v;
            std::memcpy(&v, at, sizeof v);
            return v;
        };
        switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                return get(float{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return a.normalized ? get(uint8_t{}) / 255.0 : get(uint8_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return a.normalized ? get(uint16_t{}) / 65535.0 : get(uint16_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
                return get(uint32_t{});
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                // The signed range has one more value below zero than above, so -128 / 127 would
                // fall just under -1 and is held at -1.
                return a.normalized ? std::max(get(int8_t{}) / 127.0, -1.0) : get(int8_t{});
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                return a.normalized ? std::max(get(int16_t{}) / 32767.0, -1.0) : get(int16_t{});
            default:
                return std::nan("");
        }
    }

    // Converts between the two handednesses. Applying it twice gives the input back, so it serves
    // for either direction.
    static Vec3 Mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
    // Keeps w and x and negates y and z, so a turn of 90 degrees about y becomes -90 about y,
    // while a turn about x is unchanged. The constructor takes w first.
    static Quat MirrorRotation(Quat q) { return Quat(q.w, q.x, -q.y, -q.z); }

    // The node's transform relative to its parent, in engine space. A 16-number matrix is used
    // instead of the separate translation, rotation and scale; of those three, a missing one
    // leaves the pose's default.
    engine::JointPose LocalPose(const tinygltf::Node& node, const std::string& where) {
        engine::JointPose pose;
        if (node.matrix.size() == 16) {
            Mat4 m;
            // glTF stores matrices column by column and glm indexes the column first, so number 12
            // lands in m[3][0], the x translation.
            for (int i = 0; i < 16; ++i)
                m[i / 4][i % 4] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
            Vec3 skew;
            Vec4 perspective;
            // The pose has no place for skew or perspective, so both are dropped after the split.
            if (!glm::decompose(m, pose.scale, pose.rotation, pose.translation, skew,
                                perspective)) {
                Fail(where + ": its matrix is not a transform");
            }
        } else {
            if (node.translation.size() == 3) {
                pose.translation =
                    Vec3(node.translation[0], node.translation[1], node.translation[2]);
            }
            if (node.rotation.size() == 4) {
                // glTF orders a rotation x, y, z, w while the constructor wants w first.
                // Normalizing removes any rounding in the file, since a rotation must have unit
                // length.
                pose.rotation = glm::normalize(Quat(
                    static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                    static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
            }
            if (node.scale.size() == 3)
                pose.scale = Vec3(node.scale[0], node.scale[1], node.scale[2]);
        }
        // Done once for both branches above. Scale needs no change, because mirroring an axis does
        // not alter how much is stretched along it.
        pose.translation = Mirror(pose.translation);
        pose.rotation = MirrorRotation(pose.rotation);
        return pose;
    }

    // The default scene's nodes, parents before children.
    void CollectJoints() {
        std::vector<int> roots;
        // A file that names no default scene has -1 here and falls back to its first scene.
        const int sceneIndex = gltf_.defaultScene >= 0 ? gltf_.defaultScene : 0;
        if (static_cast<size_t>(sceneIndex) < gltf_.scenes.size()) {
            roots = gltf_.scenes[static_cast<size_t>(sceneIndex)].nodes;
        } else {
            Fail("has no scene");
            return;
        }
        // Nodes already visited. Refusing a second visit stops a cycle from recursing for ever and
        // keeps one joint per node.
        std::set<int> seen;
        // Walks depth first and adds a node before its children, so a parent's joint number is
        // lower than its children's and its world matrix is ready when they need it. A fault does
        // not end the walk, so several bad nodes can be reported together.
        std::function<void(int, int)> visit = [&](int node, int parent) {
            if (node < 0 || static_cast<size_t>(node) >= gltf_.nodes.size() ||
                !seen.insert(node).second) {
                Fail("node " + std::to_string(node) + " does not exist or is reached twice");
                return;
            }
            const tinygltf::Node& n = gltf_.nodes[static_cast<size_t>(node)];
            engine::SkeletonJoint joint;
            joint.name = n.name.empty() ? "Node " + std::to_string(node) : n.name.substr(0, 255);
            joint.parent = parent;
            joint.rest = LocalPose(n, "node \"" + joint.name + "\"");
            // Taken before the pushes below, this is the position the node gets in nodes_,
            // restWorld_ and skeleton_ alike; the three must grow together.
            const int index = static_cast<int>(nodes_.size());
            jointOfNode_[node] = index;
            nodes_.push_back(node);
            // The parent's matrix goes on the left, so a point passes through the joint's own pose
            // first. Both factors are mirrored already, which makes the product the mirrored world
            // transform.
            restWorld_.push_back((parent >= 0 ? restWorld_[static_cast<size_t>(parent)] : Mat4(1)) *
                                 engine::PoseMatrix(joint.rest));
            skeleton_.push_back(std::move(joint));
            for (int child : n.children) visit(child, index);
        };
        for (int root : roots) visit(root, -1);
    }

    // Triangles gathered for one material slot, possibly from several nodes. The vertex lists run
    // in parallel, one entry per vertex in each, and indices count from the slot's own first
    // vertex until Finish shifts them.
    struct SlotTriangles {
        std::vector<Vec3> positions, normals;
        std::vector<Rgba8> colors;
        std::vector<Vec2> uvs;
        std::vector<uint16_t> joints;
        std::vector<uint32_t> indices;
        bool anyUv = false;
    };

    // Finds or adds a slot. The linear search over a vector keeps slots in order of first use,
    // which becomes their order in the mesh. Adding a slot may move the others, so a returned
    // reference holds only until the next new name.
    SlotTriangles& Slot(const std::string& name) {
        for (auto& [slotName, slot] : slots_) {
            if (slotName == name) return slot;
        }
        slots_.emplace_back(name, SlotTriangles{});
        return slots_.back().second;
    }

    // Adds the mesh of one joint's node, if it has one. A mesh used by two nodes is read once for
    // each, giving every user its own vertices with its own transform and joint.
    void ReadNodeMesh(size_t joint) {
        const tinygltf::Node& node = gltf_.nodes[static_cast<size_t>(nodes_[joint])];
        if (node.mesh < 0) return;
        const std::string where = "node \"" + skeleton_[joint].name + "\"";
        if (node.skin >= 0) {
            Fail(where +
                 ": skinned meshes are not read; parent each part to the node it moves with "
                 "instead");
            return;
        }
        if (static_cast<size_t>(node.mesh) >= gltf_.meshes.size()) {
            Fail(where + ": mesh " + std::to_string(node.mesh) + " does not exist");
            return;
        }
        const tinygltf::Mesh& mesh = gltf_.meshes[static_cast<size_t>(node.mesh)];
        for (size_t p = 0; p < mesh.primitives.size() && errors_.empty(); ++p) {
            ReadPrimitive(mesh.primitives[p], joint,
                          where + " mesh \"" + mesh.name + "\" primitive " + std::to_string(p));
        }
    }

    // Reads and checks the whole primitive before touching a slot, so a refused one leaves no
    // vertices behind. The vertices are then appended in rest pose, followed by the triangles.
    void ReadPrimitive(const tinygltf::Primitive& primitive, size_t joint,
                       const std::string& where) {
        // The loader leaves -1 when the file gives no mode, and glTF's default mode is triangles.
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) {
            Fail(where + ": mode " + std::to_string(primitive.mode) + " is not triangles (4)");
            return;
        }
        if (!primitive.targets.empty()) {
            Fail(where + ": morph targets are not read");
            return;
        }
        const auto attribute = [&](const char* name) {
            const auto found = primitive.attributes.find(name);
            return found == primitive.attributes.end() ? -1 : found->second;
        };
        if (attribute("POSITION") < 0) {
            Fail(where + ": has no POSITION");
            return;
        }
        const std::vector<double> positions =
            Read(attribute("POSITION"), where + " POSITION", {TINYGLTF_TYPE_VEC3});
        const size_t count = positions.size() / 3;
        // An absent attribute is no fault and gives an empty list, which the vertex loop replaces
        // with a default. A present one must match POSITION's count, as the loop indexes them
        // together; the errors_ test avoids a second message after a failed Read.
        const auto optional = [&](const char* name, std::set<int> types, size_t width) {
            if (attribute(name) < 0) return std::vector<double>{};
            std::vector<double> values = Read(attribute(name), where + " " + name, types);
            if (errors_.empty() && values.size() != count * width)
                Fail(where + ": " + name + " has a count unlike POSITION's");
            return values;
        };
        const std::vector<double> normals = optional("NORMAL", {TINYGLTF_TYPE_VEC3}, 3);
        // Colours may have 3 or 4 components and the width must be known before reading. The
        // accessor number is range-checked here because this lookup happens ahead of Read's own
        // checks.
        const bool rgba =
            attribute("COLOR_0") >= 0 &&
            gltf_.accessors.size() > static_cast<size_t>(attribute("COLOR_0")) &&
            gltf_.accessors[static_cast<size_t>(attribute("COLOR_0"))].type == TINYGLTF_TYPE_VEC4;
        const std::vector<double> colors =
            optional("COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, rgba ? 4 : 3);
        const std::vector<double> uvs = optional("TEXCOORD_0", {TINYGLTF_TYPE_VEC2}, 2);
        std::vector<uint32_t> indices;
        if (primitive.indices >= 0) {
            for (double i : Read(primitive.indices, where + " indices", {TINYGLTF_TYPE_SCALAR})) {
                indices.push_back(static_cast<uint32_t>(i));
            }
        } else {
            // Without an index list the vertices form triangles in file order: 0 1 2, then 3 4 5.
            for (uint32_t i = 0; i < count; ++i) indices.push_back(i);
        }
        // One test covers all the reads above, so nothing computed from a failed one is used.
        if (!errors_.empty()) return;
        if (indices.size() % 3 != 0) {
            Fail(where + ": " + std::to_string(indices.size()) +
                 " indices are not whole triangles");
            return;
        }
        // Must pass before the triangle loop, which uses these numbers to look up positions in the
        // slot.
        for (uint32_t i : indices) {
            if (i >= count) {
                Fail(where + ": index " + std::to_string(i) + " is past its " +
                     std::to_string(count) + " vertices");
                return;
            }
        }
        // Without a material the factor is white, changing no colour. A primitive whose material
        // is absent or unnamed goes to the slot "Base"; materials of the same name share one slot.
        Vec4 factor(1);
        std::string slotName = "Base";
        if (primitive.material >= 0 &&
            static_cast<size_t>(primitive.material) < gltf_.materials.size()) {
            const tinygltf::Material& m = gltf_.materials[static_cast<size_t>(primitive.material)];
            if (!m.name.empty()) slotName = m.name.substr(0, 255);
            const std::vector<double>& f = m.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) factor = Vec4(f[0], f[1], f[2], f[3]);
        }
        SlotTriangles& slot = Slot(slotName);
        const Mat4& world = restWorld_[joint];
        // Normals need the inverse transpose to stay perpendicular under uneven scale: where a
        // node stretches x by 2, the normal's x part is halved.
        const glm::mat3 normalWorld = glm::transpose(glm::inverse(glm::mat3(world)));
        // Where this primitive starts within the slot. Its indices count from 0, so each is
        // shifted by this when stored.
        const auto first = static_cast<uint32_t>(slot.positions.size());
        for (size_t v = 0; v < count; ++v) {
            const Vec3 p =
                Mirror(Vec3(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]));
            // The world matrix is in engine space, so the point must be mirrored before it is
            // applied, not after.
            slot.positions.push_back(Vec3(world * Vec4(p, 1)));
            Vec3 n(0);
            if (!normals.empty())
                n = normalWorld *
                    Mirror(Vec3(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]));
            // A zero vector marks a normal as missing; FillMissingNormals looks for exactly that.
            // The length test also sends degenerate normals there instead of dividing by almost
            // nothing.
            slot.normals.push_back(glm::length(n) > 1e-6f ? glm::normalize(n) : Vec3(0));
            Vec4 c(1);
            if (!colors.empty()) {
                const size_t w = rgba ? 4 : 3;
                c = Vec4(colors[w * v], colors[w * v + 1], colors[w * v + 2],
                         rgba ? colors[w * v + 3] : 1.0);
            }
            slot.colors.push_back(Rgba8::FromFloat(c * factor));
            // Zeros keep the list in step with the positions; anyUv remembers whether any
            // primitive brought real coordinates.
            slot.uvs.push_back(uvs.empty() ? Vec2(0) : Vec2(uvs[2 * v], uvs[2 * v + 1]));
            slot.joints.push_back(static_cast<uint16_t>(joint));
        }
        slot.anyUv = slot.anyUv || !uvs.empty();
        // A negative determinant means the node's scale flips an odd number of axes, so it
        // reverses the winding itself.
        const bool mirrored = glm::determinant(glm::mat3(world)) < 0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            // Mirroring x turns every triangle round; a mirroring node transform turns it back.
            const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            // Triangles without area draw nothing and have no facing: left out.
            if (!HasArea(slot.positions[first + a], slot.positions[first + b],
                         slot.positions[first + c]))
                continue;
            if (mirrored) {
                slot.indices.insert(slot.indices.end(), {first + a, first + b, first + c});
            } else {
                // The usual case: triangle 0 1 2 is stored as 0 2 1. Under a node scale of (-1, 1,
                // 1) the two reversals cancel and the branch above keeps 0 1 2.
                slot.indices.insert(slot.indices.end(), {first + a, first + c, first + b});
            }
        }
    }

    // Key values as 4 numbers per key: a CUBICSPLINE sampler's in and out tangents are
    // dropped and the keys joined linearly; a STEP sampler holds each value up to the next
    // key, where the next one starts.
    void ReadAnimation(size_t index) {
        // Turns one glTF animation into a clip with a channel per glTF channel, mirrored like the
        // rest poses so that keys and skeleton share one space.
        const tinygltf::Animation& a = gltf_.animations[index];
        engine::AnimationClip clip;
        clip.name = a.name.empty() ? "Clip " + std::to_string(index) : a.name.substr(0, 255);
        // Only a boolean `loop` of false in the extras gives a clip that does not loop; a missing
        // flag or one of another type counts as true.
        clip.loop = !(a.extras.Has("loop") && a.extras.Get("loop").IsBool()) ||
                    a.extras.Get("loop").Get<bool>();
        const std::string where = "animation \"" + clip.name + "\"";
        for (size_t c = 0; c < a.channels.size() && errors_.empty(); ++c) {
            const tinygltf::AnimationChannel& channel = a.channels[c];
            const std::string at = where + " channel " + std::to_string(c);
            // A channel can only move a joint of the chosen scene, so one aimed at another node,
            // or at none, is refused.
            const auto joint = jointOfNode_.find(channel.target_node);
            if (joint == jointOfNode_.end()) {
                Fail(at + ": node " + std::to_string(channel.target_node) + " is not in the scene");
                return;
            }
            static const std::map<std::string, engine::ChannelPath> kPaths = {
                {"translation", engine::ChannelPath::Translation},
                {"rotation", engine::ChannelPath::Rotation},
                {"scale", engine::ChannelPath::Scale}};
            const auto path = kPaths.find(channel.target_path);
            if (path == kPaths.end()) {
                Fail(at + ": path \"" + channel.target_path +
                     "\" is not read (translation, rotation or scale)");
                return;
            }
            if (channel.sampler < 0 || static_cast<size_t>(channel.sampler) >= a.samplers.size()) {
                Fail(at + ": sampler " + std::to_string(channel.sampler) + " does not exist");
                return;
            }
            const tinygltf::AnimationSampler& sampler =
                a.samplers[static_cast<size_t>(channel.sampler)];
            const bool rotation = path->second == engine::ChannelPath::Rotation;
            const std::vector<double> times =
                Read(sampler.input, at + " times", {TINYGLTF_TYPE_SCALAR});
            const std::vector<double> values =
                Read(sampler.output, at + " values",
                     {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3});
            if (!errors_.empty()) return;
            const size_t width = rotation ? 4 : 3;
            const bool cubic = sampler.interpolation == "CUBICSPLINE";
            // A cubic key stores in-tangent, value and out-tangent, so a rotation takes 4 * 3 = 12
            // numbers per key against 4 for the other modes.
            const size_t perKey = width * (cubic ? 3 : 1);
            if (times.empty() || values.size() != times.size() * perKey) {
                Fail(at + ": " + std::to_string(times.size()) + " times for " +
                     std::to_string(values.size()) + " values");
                return;
            }
            engine::ClipChannel out{static_cast<uint16_t>(joint->second), path->second, {}, {}};
            for (size_t k = 0; k < times.size(); ++k) {
                // Skips the in-tangent of a cubic key: for a rotation, key 2 starts at 24 and its
                // value at 28.
                const double* v = &values[k * perKey + (cubic ? width : 0)];
                Vec4 value = rotation ? Vec4(v[0], v[1], v[2], v[3]) : Vec4(v[0], v[1], v[2], 0);
                if (rotation) {
                    // The file's order is x, y, z, w, the constructor's w first; the result goes
                    // back to x, y, z, w for the clip.
                    const Quat q =
                        MirrorRotation(glm::normalize(Quat(value.w, value.x, value.y, value.z)));
                    value = Vec4(q.x, q.y, q.z, q.w);
                } else if (path->second == engine::ChannelPath::Translation) {
                    // Only translation and rotation are affected by the mirror; scale keys pass
                    // through unchanged.
                    value.x = -value.x;
                }
                const auto t = static_cast<float>(times[k]);
                // Times must not be negative or fall back. Equal times are let through, and the
                // STEP case below makes such pairs itself.
                if (t < 0 || (!out.times.empty() && t < out.times.back())) {
                    Fail(at + ": key " + std::to_string(k) + " at " + std::to_string(t) +
                         " s is out of order");
                    return;
                }
                // Repeats the previous value at the new key's time, so linear blending stays flat
                // and then jumps: keys A at 0 and B at 1 become A at 0, A at 1, B at 1.
                if (sampler.interpolation == "STEP" && !out.values.empty()) {
                    out.times.push_back(t);
                    out.values.push_back(out.values.back());
                }
                out.times.push_back(t);
                out.values.push_back(value);
                // The clip lasts until the latest key of any of its channels.
                clip.duration = std::max(clip.duration, t);
            }
            clip.channels.push_back(std::move(out));
        }
        clips_.push_back(std::move(clip));
    }

    // Joins the slots into one vertex and index list, each slot keeping a contiguous index range,
    // then fills in normals and decides whether the mesh keeps a skeleton.
    engine::MeshData Finish() {
        engine::MeshData mesh;
        // Coordinates are stored for all vertices or for none. If one slot is textured, the others
        // contribute their zeros so the list stays parallel to the positions.
        const bool anyUv =
            std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return s.second.anyUv; });
        for (auto& [name, slot] : slots_) {
            // Vertices already in the mesh. With 100 from earlier slots, this slot's index 5
            // becomes 105.
            const auto base = static_cast<uint32_t>(mesh.positions.size());
            const auto first = static_cast<uint32_t>(mesh.indices.size());
            mesh.positions.insert(mesh.positions.end(), slot.positions.begin(),
                                  slot.positions.end());
            mesh.normals.insert(mesh.normals.end(), slot.normals.begin(), slot.normals.end());
            mesh.colors.insert(mesh.colors.end(), slot.colors.begin(), slot.colors.end());
            if (anyUv) mesh.uvs.insert(mesh.uvs.end(), slot.uvs.begin(), slot.uvs.end());
            mesh.vertexJoints.insert(mesh.vertexJoints.end(), slot.joints.begin(),
                                     slot.joints.end());
            // The cast can wrap in a mesh that is too large, but the count check just below then
            // discards the whole mesh.
            for (uint32_t i : slot.indices) mesh.indices.push_back(static_cast<uint16_t>(base + i));
            mesh.slots.push_back({name, first, static_cast<uint32_t>(slot.indices.size())});
            if (mesh.positions.size() > engine::kMeshMaxVertices) {
                Fail("has " + std::to_string(mesh.positions.size()) +
                     " vertices, over the 65535 a mesh holds");
                return {};
            }
        }
        // Needs the joined positions and final winding, so it follows the loop.
        FillMissingNormals(mesh);
        // Vertices already stand at their rest-pose place, so a model without clips needs neither
        // joints nor skeleton to look right.
        if (clips_.empty()) {
            mesh.vertexJoints.clear();
        } else {
            // Each inverse takes rest-pose vertices back into their joint's own space, where an
            // animated joint matrix can then carry them along. The joint numbers match
            // restWorld_'s order.
            mesh.skeleton = skeleton_;
            for (size_t j = 0; j < mesh.skeleton.size(); ++j)
                mesh.skeleton[j].inverseBind = glm::inverse(restWorld_[j]);
            mesh.clips = clips_;
        }
        return mesh;
    }

    // Vertices without a normal take the average of their triangles' face normals.
    static void FillMissingNormals(engine::MeshData& mesh) {
        // The cross products are summed at full length, twice the triangle's area, so larger faces
        // count for more: a right triangle with legs of 2 weighs four times one with legs of 1.
        std::vector<Vec3> sum(mesh.positions.size(), Vec3(0));
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            const Vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a],
                                      mesh.positions[c] - mesh.positions[a]);
            for (uint16_t v : {a, b, c}) sum[v] += n;
        }
        for (size_t v = 0; v < mesh.normals.size(); ++v) {
            if (mesh.normals[v] != Vec3(0)) continue;
            // A vertex that no triangle uses, or whose faces cancel out, gets straight up, so no
            // normal is left at zero.
            mesh.normals[v] = glm::length(sum[v]) > 0 ? glm::normalize(sum[v]) : Vec3(0, 1, 0);
        }
    }

    const tinygltf::Model& gltf_;
    std::string file_;
    std::vector<std::string> errors_;
    // nodes_, skeleton_ and restWorld_ are indexed by joint number and have equal length;
    // jointOfNode_ maps the other way.
    std::vector<int> nodes_;  // glTF node of each joint
    std::map<int, int> jointOfNode_;
    std::vector<engine::SkeletonJoint> skeleton_;
    // Joint space to model space in the rest pose, already mirrored.
    std::vector<Mat4> restWorld_;
    std::vector<std::pair<std::string, SlotTriangles>> slots_;
    std::vector<engine::AnimationClip> clips_;
};

}  // namespace

// The parsed model lives in this function until Run returns, as the Converter only refers to it.
// Loader warnings are not passed on.
GlbResult ConvertGlb(const std::string& bytes, const std::string& file) {
    tinygltf::TinyGLTF loader;
    // Has to be set before loading, so that embedded images go to SkipImage rather than the
    // loader's decoder.
    loader.SetImageLoader(SkipImage, nullptr);
    tinygltf::Model gltf;
    std::string error, warning;
    if (!loader.LoadBinaryFromMemory(&gltf, &error, &warning,
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned int>(bytes.size()))) {
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        // Trailing line ends were trimmed above so that the message stays on one line's end like
        // the others.
        return {std::nullopt, {file + ": not a readable binary glTF: " + error}};
    }
    return Converter(gltf, file).Run();
}

}  // namespace modelbuild

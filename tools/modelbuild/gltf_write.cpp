/*
 * Builds a glTF scene in memory from a model and returns it as binary glTF bytes. WriteGlb lays
 * down the nodes first, in joint order, so that a joint's number is also its node's index; parts
 * and animation channels rely on that. GlbBuilder owns the glTF model and appends all vertex,
 * index and key data to its one buffer, handing back accessor indices. Everything with a direction
 * or place is mirrored in x on the way out.
 */
#include <tiny_gltf.h>
#include <cstring>
#include <map>
#include <sstream>

#include "tools/modelbuild/gltf_io.hpp"

namespace modelbuild {

namespace {

// Its own inverse, so the reader's mirror restores the engine's values.
Vec3 Mirror(Vec3 v) {
    return {-v.x, v.y, v.z};
}
// Conjugating a rotation by the x mirror keeps its x part and negates y and z.
Vec4 MirrorRotation(Vec4 q) {
    // Takes and returns x, y, z, w, the order glTF stores, so results can be written out as they
    // stand.
    return {q.x, -q.y, -q.z, q.w};
}

// Only ever appends to the model, so accessor and material indices it has returned stay valid
// while more is added.
class GlbBuilder {
  public:
    // Accessor writes into buffer 0, so the buffer must exist before anything else is added.
    GlbBuilder() {
        model_.asset.version = "2.0";
        model_.buffers.emplace_back();
    }

    // An accessor over `bytes` (count elements of `type`); `target` 0 for animation data.
    int Accessor(const void* bytes, size_t size, size_t count, int type, int componentType,
                 int target, bool normalized = false) {
        // glTF wants data aligned to its component size. Padding to 4 covers all types written
        // here: after three 16-bit indices, 6 bytes, the next view starts at 8.
        std::vector<unsigned char>& data = model_.buffers[0].data;
        while (data.size() % 4 != 0) data.push_back(0);
        // Each accessor gets a view of its own, starting at its first byte, so neither an accessor
        // offset nor a stride has to be set.
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = size;
        view.target = target;
        data.insert(data.end(), static_cast<const unsigned char*>(bytes),
                    static_cast<const unsigned char*>(bytes) + size);
        model_.bufferViews.push_back(view);
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size() - 1);
        accessor.componentType = componentType;
        accessor.normalized = normalized;
        accessor.count = count;
        accessor.type = type;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size() - 1);
    }

    // Counts elements, not numbers: 12 floats of 3 components are 4 elements. The bounds are set
    // afterwards because they are stored on the accessor just made.
    int Floats(const std::vector<float>& values, int components, int type, int target) {
        const int index = Accessor(values.data(), values.size() * 4,
                                   values.size() / static_cast<size_t>(components), type,
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, target);
        SetBounds(index, values, components);
        return index;
    }

    // One material per slot name, made on first use and shared by later parts. The base colour
    // stays white because the colours travel in the vertices and the two are multiplied.
    int Material(const std::string& slot) {
        const auto found = materials_.find(slot);
        if (found != materials_.end()) return found->second;
        tinygltf::Material material;
        material.name = slot;
        material.pbrMetallicRoughness.baseColorFactor = {1, 1, 1, 1};
        material.pbrMetallicRoughness.metallicFactor = 0;
        material.pbrMetallicRoughness.roughnessFactor = 1;
        model_.materials.push_back(material);
        return materials_[slot] = static_cast<int>(model_.materials.size() - 1);
    }

    // Writes one part as a primitive. Normals are read at each position's index, so a part needs
    // at least as many normals as positions, and its indices must fit in 16 bits.
    tinygltf::Primitive Primitive(const Part& part) {
        std::vector<float> positions, normals, uvs;
        for (size_t i = 0; i < part.positions.size(); ++i) {
            const Vec3 p = Mirror(part.positions[i]), n = Mirror(part.normals[i]);
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
        }
        for (Vec2 uv : part.uvs) uvs.insert(uvs.end(), {uv.x, uv.y});
        // Triangle 0 1 2 goes out as 0 2 1; starting from the same corner, only the direction
        // round it changes.
        std::vector<uint16_t> indices;
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            // The mirror turns the triangle round.
            for (size_t k : {i, i + 2, i + 1})
                indices.push_back(static_cast<uint16_t>(part.indices[k]));
        }
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.attributes["POSITION"] =
            Floats(positions, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
        primitive.attributes["NORMAL"] =
            Floats(normals, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
        // Colours go out as their raw 4 bytes each. The normalized flag makes a reader take 255 as
        // 1.0 instead of as the number 255.
        primitive.attributes["COLOR_0"] = Accessor(
            part.colors.data(), part.colors.size() * 4, part.colors.size(), TINYGLTF_TYPE_VEC4,
            TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TARGET_ARRAY_BUFFER, true);
        // Untextured parts leave the attribute out, which is how a reader knows they have no
        // coordinates.
        if (!uvs.empty()) {
            primitive.attributes["TEXCOORD_0"] =
                Floats(uvs, 2, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
        }
        primitive.indices =
            Accessor(indices.data(), indices.size() * 2, indices.size(), TINYGLTF_TYPE_SCALAR,
                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        primitive.material = Material(part.slot);
        return primitive;
    }

    tinygltf::Model& Model() { return model_; }

  private:
    // glTF asks for the bounds of positions and key times.
    void SetBounds(int accessor, const std::vector<float>& values, int components) {
        // Starting values far outside the expected range, so the first number of each component
        // replaces both.
        std::vector<double> lo(static_cast<size_t>(components), 1e30),
            hi(static_cast<size_t>(components), -1e30);
        for (size_t i = 0; i < values.size(); ++i) {
            // Values are interleaved, so the remainder gives the component: with 3 per element,
            // number 4 is the second element's y.
            const size_t c = i % static_cast<size_t>(components);
            lo[c] = std::min(lo[c], static_cast<double>(values[i]));
            hi[c] = std::max(hi[c], static_cast<double>(values[i]));
        }
        model_.accessors[static_cast<size_t>(accessor)].minValues = lo;
        model_.accessors[static_cast<size_t>(accessor)].maxValues = hi;
    }

    tinygltf::Model model_;
    // Slot name to index in the model's materials.
    std::map<std::string, int> materials_;
};

// Adds one clip, with a sampler for each channel. Its nodes must already be in joint order, since
// channels name them by joint number.
void AddAnimation(GlbBuilder& glb, const engine::AnimationClip& clip) {
    // Indexed by the numeric value of ChannelPath, so the order must follow that enum.
    static const char* kPaths[] = {"translation", "rotation", "scale"};
    tinygltf::Animation animation;
    animation.name = clip.name;
    // glTF has no loop setting of its own; the flag goes in the extras, where ReadAnimation looks
    // for it.
    tinygltf::Value::Object extras;
    extras["loop"] = tinygltf::Value(clip.loop);
    animation.extras = tinygltf::Value(extras);
    for (const engine::ClipChannel& channel : clip.channels) {
        const bool rotation = channel.path == engine::ChannelPath::Rotation;
        std::vector<float> values;
        for (Vec4 v : channel.values) {
            if (rotation) {
                const Vec4 q = MirrorRotation(v);
                values.insert(values.end(), {q.x, q.y, q.z, q.w});
            } else {
                // Scale keys are the ones left unmirrored, as a mirrored axis is stretched by the
                // same amount.
                const Vec3 t =
                    channel.path == engine::ChannelPath::Translation ? Mirror(Vec3(v)) : Vec3(v);
                values.insert(values.end(), {t.x, t.y, t.z});
            }
        }
        tinygltf::AnimationSampler sampler;
        // Target 0 leaves the view without a vertex or index role, as key data is neither. The
        // sampler's interpolation keeps its linear default.
        sampler.input = glb.Floats(channel.times, 1, TINYGLTF_TYPE_SCALAR, 0);
        sampler.output = glb.Floats(values, rotation ? 4 : 3,
                                    rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, 0);
        animation.samplers.push_back(sampler);
        tinygltf::AnimationChannel target;
        // The sampler was just added, so it is the last one; channels and samplers pair up one to
        // one.
        target.sampler = static_cast<int>(animation.samplers.size() - 1);
        target.target_node = channel.joint;
        target.target_path = kPaths[static_cast<int>(channel.path)];
        animation.channels.push_back(target);
    }
    glb.Model().animations.push_back(animation);
}

}  // namespace

// Nodes come first, then meshes, then clips, because the later steps refer to nodes by index.
// `name` is put on the scene and the buffer.
std::string WriteGlb(const Model& model, const std::string& name) {
    GlbBuilder glb;
    // A reference to the builder's own model: nodes and meshes added here and accessors added
    // through `glb` end up in the same document.
    tinygltf::Model& out = glb.Model();
    out.asset.generator = "Brovik modelbuild";
    tinygltf::Scene scene;
    scene.name = name;
    // Parts need a node to hang on, so a model without joints gets a single one at index 0.
    if (model.joints.empty()) {
        tinygltf::Node node;
        node.name = "Model";
        out.nodes.push_back(node);
        scene.nodes.push_back(0);
    }
    // Relies on parents coming before their children, since a child is entered in the parent's
    // node, which must already exist.
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const engine::SkeletonJoint& joint = model.joints[j];
        tinygltf::Node node;
        node.name = joint.name;
        const Vec3 t = Mirror(joint.rest.translation);
        const Vec4 q = MirrorRotation(Vec4(joint.rest.rotation.x, joint.rest.rotation.y,
                                           joint.rest.rotation.z, joint.rest.rotation.w));
        node.translation = {t.x, t.y, t.z};
        node.rotation = {q.x, q.y, q.z, q.w};
        node.scale = {joint.rest.scale.x, joint.rest.scale.y, joint.rest.scale.z};
        out.nodes.push_back(node);
        if (joint.parent < 0) {
            scene.nodes.push_back(static_cast<int>(j));
        } else {
            out.nodes[static_cast<size_t>(joint.parent)].children.push_back(static_cast<int>(j));
        }
    }
    // A mesh per node, holding the node's parts.
    std::map<int, tinygltf::Mesh> meshes;
    for (const Part& part : model.parts) {
        // A part without a joint has a negative number and goes to node 0.
        const int node = std::max(part.joint, 0);
        meshes[node].name = out.nodes[static_cast<size_t>(node)].name;
        meshes[node].primitives.push_back(glb.Primitive(part));
    }
    // The map is ordered by node, so meshes come out in node order, and a node without parts keeps
    // no mesh.
    for (auto& [node, mesh] : meshes) {
        out.meshes.push_back(mesh);
        out.nodes[static_cast<size_t>(node)].mesh = static_cast<int>(out.meshes.size() - 1);
    }
    for (const engine::AnimationClip& clip : model.clips) AddAnimation(glb, clip);
    // The scene is copied in, so all root nodes must have been added to it by now.
    out.scenes.push_back(scene);
    out.defaultScene = 0;
    out.buffers[0].name = name;
    std::ostringstream bytes;
    tinygltf::TinyGLTF writer;
    // The last two arguments turn off indented JSON and choose the binary container.
    writer.WriteGltfSceneToStream(&out, bytes, false, true);
    return bytes.str();
}

}  // namespace modelbuild

/*
 * Converts meshes to and from a binary file format and maps mesh names to file paths. DecodeMesh
 * runs one Reader through the header and then the vertices, indices, slots, joints and clips, each
 * section sized by the header's counts and checked as it is read. The Reader carries the first
 * fault through all of them, so a result holds either a whole mesh or an error. EncodeMesh writes
 * the same layout without checking it, so a change to the format has to be made on both sides at
 * once.
 */
#include "engine/render/mesh_data.hpp"

#include "engine/settings/file_io.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

namespace engine {

static_assert(std::endian::native == std::endian::little,
              "mesh files are little-endian and read by copying bytes");

namespace {

constexpr size_t kMaxNameBytes = 255;
// 64 MiB, the limit named in LoadMeshFile's message.
constexpr size_t kMaxFileBytes = 64u << 20;
// Lengths from about 0.999 to 1.001 pass as unit, which leaves room for float rounding in stored
// normals and rotations.
constexpr float kUnitTolerance = 1e-3f;

// Bytes appended in file order.
class Writer {
  public:
    // Copies the value's bytes as they lie in memory, so the width in the file is that of T.
    // Callers cast to a fixed-width type where the member's own type might differ from what the
    // Reader expects.
    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
    }
    // Writes the elements only, with no count ahead of them: the reader takes the count from the
    // header or the channel.
    template <class T>
    void PutAll(const std::vector<T>& values) {
        for (const T& v : values) Put(v);
    }
    // A 16-bit length and then the characters, with no terminator. The reader accepts lengths of 1
    // to 255 only, so an empty name written here does not load again.
    void PutName(const std::string& name) {
        Put(static_cast<uint16_t>(name.size()));
        bytes_ += name;
    }
    void PutVec(Vec3 v) { Put(v.x), Put(v.y), Put(v.z); }
    void PutVec(Vec4 v) { Put(v.x), Put(v.y), Put(v.z), Put(v.w); }
    std::string& Bytes() { return bytes_; }

  private:
    std::string bytes_;
};

// Reads in file order; the first fault stops everything and is kept as the error.
class Reader {
  public:
    Reader(std::string_view bytes, std::string_view source) : bytes_(bytes), source_(source) {}

    // The error text doubles as the failure flag. Fail always stores a non-empty message, so no
    // separate flag can get out of step with it.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    size_t Offset() const { return offset_; }
    size_t Left() const { return bytes_.size() - offset_; }

    // Later faults are dropped because they mostly follow from the first. The offset is where
    // reading stands, so a value that was read and then refused is reported at the byte just after
    // it.
    void Fail(const std::string& what) {
        if (Failed()) return;
        error_ = std::string(source_) + ": " + what + " (at byte " + std::to_string(offset_) +
                 " of " + std::to_string(bytes_.size()) + ")";
    }

    // False, with a truncation error, unless `count` items of `size` bytes are left.
    bool Has(size_t count, size_t size, std::string_view what) {
        if (Failed()) return false;
        // Dividing what is left avoids count * size, which could overflow for a huge count from a
        // damaged file. With 100 bytes left and items of 12, up to 8 pass.
        if (size != 0 && count > Left() / size) {
            Fail("truncated: " + std::string(what) + " needs " + std::to_string(count) + " x " +
                 std::to_string(size) + " bytes, " + std::to_string(Left()) + " left");
            return false;
        }
        return true;
    }

    // Gives a zero value without moving on once anything has failed. That lets callers read
    // several fields in a row and test Failed() once, before they rely on the values.
    template <class T>
    T Get(std::string_view what) {
        T value{};
        if (!Has(1, sizeof(T), what)) return value;
        std::memcpy(&value, bytes_.data() + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    // Refuses NaN and infinity here, so the range and length checks further on compare real
    // numbers; a NaN would slip through comparisons such as t < 0. The refused value is still
    // returned, so Failed() must be looked at.
    float GetFloat(std::string_view what) {
        const float value = Get<float>(what);
        if (!std::isfinite(value)) Fail(std::string(what) + " is not a finite number");
        return value;
    }
    Vec2 GetVec2(std::string_view what) {
        const float x = GetFloat(what);
        return {x, GetFloat(what)};
    }
    Vec3 GetVec3(std::string_view what) {
        const float x = GetFloat(what);
        const float y = GetFloat(what);
        return {x, y, GetFloat(what)};
    }
    Vec4 GetVec4(std::string_view what) {
        const Vec3 xyz = GetVec3(what);
        return {xyz, GetFloat(what)};
    }
    // Returns an empty string on failure. As a length of 0 is itself a fault, a name that was read
    // properly is never empty.
    std::string GetName(std::string_view what) {
        const uint16_t length = Get<uint16_t>(what);
        if (Failed()) return {};
        if (length == 0 || length > kMaxNameBytes) {
            Fail(std::string(what) + " has length " + std::to_string(length) + " (1 to 255)");
            return {};
        }
        if (!Has(length, 1, what)) return {};
        std::string name(bytes_.substr(offset_, length));
        offset_ += length;
        return name;
    }

  private:
    std::string_view bytes_;
    std::string_view source_;
    size_t offset_ = 0;
    std::string error_;
};

std::string Indexed(std::string_view what, size_t index) {
    return std::string(what) + " " + std::to_string(index);
}

bool IsUnit(float length) {
    return std::abs(length - 1.0f) <= kUnitTolerance;
}

// The counts that size every later section. Bit 0 of flags says that texture coordinates are
// present; a jointCount above 0 says that each vertex carries a joint.
struct Header {
    uint16_t flags = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t slotCount = 0;
    uint32_t jointCount = 0;
    uint32_t clipCount = 0;
};

// Reads the fixed fields in file order and checks the counts against each other. The header
// returned after a fault may be partly filled; that does no harm because every section reader
// begins with Has, which is false from then on.
Header ReadHeader(Reader& in, size_t fileSize) {
    Header h;
    if (!in.Has(1, kMeshHeaderBytes, "the header")) return h;
    char magic[4];
    for (char& c : magic) c = in.Get<char>("the magic");
    if (std::memcmp(magic, kMeshMagic, 4) != 0) {
        in.Fail("not a mesh file (no \"BRVM\" at its start)");
        return h;
    }
    const uint16_t version = in.Get<uint16_t>("the version");
    if (version != kMeshVersion) {
        in.Fail("version " + std::to_string(version) + " is not the supported " +
                std::to_string(kMeshVersion));
    }
    h.flags = in.Get<uint16_t>("the flags");
    // Only bit 0 is known. Another bit could mean data this reader would misplace, so it is
    // refused rather than ignored.
    if (h.flags > 1) in.Fail("unknown flags " + std::to_string(h.flags));
    const uint32_t declaredSize = in.Get<uint32_t>("the file size");
    // Catches a cut or extended file before any section is read.
    if (!in.Failed() && declaredSize != fileSize) {
        in.Fail("the header gives a size of " + std::to_string(declaredSize) +
                " bytes, the file has " + std::to_string(fileSize) +
                (declaredSize > fileSize ? " (truncated)" : ""));
    }
    h.vertexCount = in.Get<uint32_t>("the vertex count");
    h.indexCount = in.Get<uint32_t>("the index count");
    h.slotCount = in.Get<uint32_t>("the slot count");
    h.jointCount = in.Get<uint32_t>("the joint count");
    h.clipCount = in.Get<uint32_t>("the clip count");
    if (in.Failed()) return h;
    // The indices and vertex joints are stored in 16 bits, hence the limits on vertices and
    // joints. Triangles also need at least one slot, since the slots must cover all indices.
    if (h.vertexCount > kMeshMaxVertices) {
        in.Fail("vertex count " + std::to_string(h.vertexCount) + " is over 65535");
    } else if (h.indexCount % 3 != 0) {
        in.Fail("index count " + std::to_string(h.indexCount) + " is not a multiple of 3");
    } else if (h.jointCount > 65535) {
        in.Fail("joint count " + std::to_string(h.jointCount) + " is over 65535");
    } else if (h.indexCount > 0 && h.slotCount == 0) {
        in.Fail("triangles without a material slot");
    }
    return h;
}

// Each attribute is a block of its own: all positions, then all normals, colours, texture
// coordinates and joints. The order of the loops is the file's order and cannot be changed alone.
void ReadVertices(Reader& in, const Header& h, MeshData& mesh) {
    // 28 bytes for a plain vertex, and 38 with both texture coordinates and a joint. One check for
    // the whole section keeps a false vertex count from growing the vectors far beyond the file's
    // size.
    const size_t vertexBytes = 12 + 12 + 4 + ((h.flags & 1) ? 8 : 0) + (h.jointCount > 0 ? 2 : 0);
    if (!in.Has(h.vertexCount, vertexBytes, "the vertices")) return;
    for (uint32_t i = 0; i < h.vertexCount && !in.Failed(); ++i) {
        mesh.positions.push_back(in.GetVec3(Indexed("position", i)));
    }
    for (uint32_t i = 0; i < h.vertexCount && !in.Failed(); ++i) {
        const Vec3 n = in.GetVec3(Indexed("normal", i));
        // Failed() is tested first so that a normal cut short is not also measured. The refused
        // normal is still appended, but DecodeMesh drops the whole mesh.
        if (!in.Failed() && !IsUnit(glm::length(n))) {
            in.Fail("normal " + std::to_string(i) + " has length " +
                    std::to_string(glm::length(n)));
        }
        mesh.normals.push_back(n);
    }
    for (uint32_t i = 0; i < h.vertexCount && !in.Failed(); ++i) {
        mesh.colors.push_back(in.Get<Rgba8>("colour"));
    }
    for (uint32_t i = 0; (h.flags & 1) && i < h.vertexCount && !in.Failed(); ++i) {
        mesh.uvs.push_back(in.GetVec2(Indexed("texture coordinate", i)));
    }
    for (uint32_t i = 0; h.jointCount > 0 && i < h.vertexCount && !in.Failed(); ++i) {
        const uint16_t joint = in.Get<uint16_t>("vertex joint");
        if (joint >= h.jointCount) {
            in.Fail("vertex " + std::to_string(i) + " follows joint " + std::to_string(joint) +
                    " of " + std::to_string(h.jointCount));
        }
        mesh.vertexJoints.push_back(joint);
    }
}

void ReadIndices(Reader& in, const Header& h, MeshData& mesh) {
    if (!in.Has(h.indexCount, 2, "the indices")) return;
    // The reservation comes after Has, so a count larger than the file can hold never reaches the
    // allocator.
    mesh.indices.reserve(h.indexCount);
    for (uint32_t i = 0; i < h.indexCount && !in.Failed(); ++i) {
        const uint16_t index = in.Get<uint16_t>("index");
        if (index >= h.vertexCount) {
            in.Fail("index " + std::to_string(i) + " is " + std::to_string(index) + ", past the " +
                    std::to_string(h.vertexCount) + " vertices");
        }
        mesh.indices.push_back(index);
    }
}

// Slots must follow one another without gap or overlap. For 12 indices, slots 0 + 6 and 6 + 6
// pass, while 0 + 6 alone is refused at the end for covering 6 of 12. A slot of no indices is
// accepted.
void ReadSlots(Reader& in, const Header& h, MeshData& mesh) {
    // The smallest slot takes a name of one byte: 2 + 1 + 4 + 4 bytes.
    if (!in.Has(h.slotCount, 11, "the slots")) return;
    uint32_t next = 0;
    for (uint32_t i = 0; i < h.slotCount && !in.Failed(); ++i) {
        MeshSlot slot;
        slot.material = in.GetName(Indexed("the name of slot", i));
        slot.firstIndex = in.Get<uint32_t>("a slot's first index");
        slot.indexCount = in.Get<uint32_t>("a slot's index count");
        if (in.Failed()) return;
        // The first test has to come first: next never exceeds h.indexCount, so once firstIndex
        // equals it the subtraction cannot wrap below zero. With next at 6 of 12, a slot of 9
        // fails as 9 > 6.
        if (slot.firstIndex != next || slot.indexCount % 3 != 0 ||
            slot.indexCount > h.indexCount - slot.firstIndex) {
            in.Fail("slot " + std::to_string(i) + " (\"" + slot.material + "\") covers indices " +
                    std::to_string(slot.firstIndex) + " + " + std::to_string(slot.indexCount) +
                    "; expected whole triangles from " + std::to_string(next) + " within " +
                    std::to_string(h.indexCount));
            return;
        }
        next += slot.indexCount;
        mesh.slots.push_back(std::move(slot));
    }
    if (!in.Failed() && next != h.indexCount) {
        in.Fail("the slots cover " + std::to_string(next) + " of " + std::to_string(h.indexCount) +
                " indices");
    }
}

// A parent's index must be below the joint's own, with -1 for none. Joint 0 is therefore a root,
// cycles cannot occur, and one pass in order meets each parent before its children.
void ReadJoints(Reader& in, const Header& h, MeshData& mesh) {
    // 2 + 1 name bytes, 4 parent, 40 pose and 64 matrix bytes.
    if (!in.Has(h.jointCount, 111, "the joints")) return;
    for (uint32_t i = 0; i < h.jointCount && !in.Failed(); ++i) {
        SkeletonJoint joint;
        joint.name = in.GetName(Indexed("the name of joint", i));
        joint.parent = in.Get<int32_t>("a joint's parent");
        joint.rest.translation = in.GetVec3("a joint's translation");
        const Vec4 q = in.GetVec4("a joint's rotation");
        // The file stores x, y, z, w, but the Quat constructor takes w first. EncodeMesh turns the
        // order back.
        joint.rest.rotation = Quat(q.w, q.x, q.y, q.z);
        joint.rest.scale = in.GetVec3("a joint's scale");
        for (int c = 0; c < 4; ++c)
            joint.inverseBind[c] = in.GetVec4("a joint's inverse bind matrix");
        if (in.Failed()) return;
        if (joint.parent < -1 || joint.parent >= static_cast<int32_t>(i)) {
            in.Fail("joint " + std::to_string(i) + " (\"" + joint.name + "\") has parent " +
                    std::to_string(joint.parent) + "; a parent comes before its children");
        } else if (!IsUnit(glm::length(q))) {
            in.Fail("joint \"" + joint.name + "\" has a rotation of length " +
                    std::to_string(glm::length(q)));
        }
        mesh.skeleton.push_back(std::move(joint));
    }
}

// Reads one channel into clip, whose name and duration must be set already: the messages use the
// name and the key times are checked against the duration. All times come first, then all values.
void ReadChannel(Reader& in, const Header& h, AnimationClip& clip, uint32_t index) {
    ClipChannel channel;
    channel.joint = in.Get<uint16_t>("a channel's joint");
    const uint8_t path = in.Get<uint8_t>("a channel's path");
    const uint32_t keys = in.Get<uint32_t>("a channel's key count");
    if (in.Failed()) return;
    const std::string where = "channel " + std::to_string(index) + " of clip \"" + clip.name + "\"";
    if (channel.joint >= h.jointCount) {
        in.Fail(where + " drives joint " + std::to_string(channel.joint) + " of " +
                std::to_string(h.jointCount));
        return;
    }
    // Checked before the cast, so the enum only receives 0, 1 or 2.
    if (path > 2) {
        in.Fail(where + " has path " + std::to_string(path) + " (0 to 2)");
        return;
    }
    channel.path = static_cast<ChannelPath>(path);
    // A rotation has four floats, the other paths three. With its time a key takes 20 or 16 bytes,
    // which is what the check below asks for.
    const size_t width = channel.path == ChannelPath::Rotation ? 4 : 3;
    if (keys == 0) {
        in.Fail(where + " has no keys");
        return;
    }
    if (!in.Has(keys, 4 * (1 + width), "the keys of " + where)) return;
    for (uint32_t k = 0; k < keys && !in.Failed(); ++k) {
        const float t = in.GetFloat("a key time");
        if (in.Failed()) return;
        // Equal neighbouring times are allowed, so 0, 0.5, 0.5, 1 passes in a clip of 1 second. In
        // a clip of duration 0 every key must be at 0.
        if (t < 0.0f || t > clip.duration || (k > 0 && t < channel.times.back())) {
            in.Fail(where + " key " + std::to_string(k) + " at " + std::to_string(t) +
                    " s is not in ascending order within 0 to " + std::to_string(clip.duration));
            return;
        }
        channel.times.push_back(t);
    }
    for (uint32_t k = 0; k < keys && !in.Failed(); ++k) {
        // Three-float values are widened with a w of 0 so that every path shares one vector type;
        // EncodeMesh drops the w again.
        const Vec4 v =
            width == 4 ? in.GetVec4("a key value") : Vec4(in.GetVec3("a key value"), 0.0f);
        if (!in.Failed() && width == 4 && !IsUnit(glm::length(v))) {
            in.Fail(where + " key " + std::to_string(k) + " has a rotation of length " +
                    std::to_string(glm::length(v)));
        }
        channel.values.push_back(v);
    }
    clip.channels.push_back(std::move(channel));
}

// A clip's size depends on its channels, so the count is first held against the smallest possible
// clip, and Get and ReadChannel check the rest as they go.
void ReadClips(Reader& in, const Header& h, MeshData& mesh) {
    // 2 + 1 name bytes, 4 duration, 1 loop, 4 channel count.
    if (!in.Has(h.clipCount, 12, "the clips")) return;
    for (uint32_t i = 0; i < h.clipCount && !in.Failed(); ++i) {
        AnimationClip clip;
        clip.name = in.GetName(Indexed("the name of clip", i));
        clip.duration = in.GetFloat("a clip's duration");
        const uint8_t loop = in.Get<uint8_t>("a clip's loop flag");
        const uint32_t channels = in.Get<uint32_t>("a clip's channel count");
        if (in.Failed()) return;
        // A duration of 0 is allowed. A loop byte other than 0 or 1 is a fault rather than counted
        // as true.
        if (clip.duration < 0.0f || loop > 1) {
            in.Fail("clip \"" + clip.name + "\" has duration " + std::to_string(clip.duration) +
                    " and loop flag " + std::to_string(loop));
            return;
        }
        clip.loop = loop == 1;
        // The smallest channel: 2 + 1 + 4 header bytes and one key of 16 bytes.
        if (!in.Has(channels, 23, "the channels of clip \"" + clip.name + "\"")) return;
        for (uint32_t c = 0; c < channels && !in.Failed(); ++c) ReadChannel(in, h, clip, c);
        mesh.clips.push_back(std::move(clip));
    }
}

}  // namespace

// The box starts at the first vertex, not at zero, so a mesh lying from x = 2 to x = 5 does not
// take in the origin. Without vertices the result is a default MeshBounds.
MeshBounds MeshData::Bounds() const {
    if (positions.empty()) return {};
    MeshBounds b{positions.front(), positions.front()};
    for (const Vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// The calls follow the file's layout, since each one starts where the last one stopped. They need
// no checks between them: after a fault each returns at its first Has.
MeshLoadResult DecodeMesh(std::string_view bytes, std::string_view source) {
    Reader in(bytes, source);
    MeshData mesh;
    const Header header = ReadHeader(in, bytes.size());
    ReadVertices(in, header, mesh);
    ReadIndices(in, header, mesh);
    ReadSlots(in, header, mesh);
    ReadJoints(in, header, mesh);
    ReadClips(in, header, mesh);
    // Bytes left over mean that the counts and the content disagree, even when every section read
    // well.
    if (!in.Failed() && in.Left() != 0) {
        in.Fail(std::to_string(in.Left()) + " bytes past the last clip");
    }
    if (in.Failed()) return {std::nullopt, in.Error()};
    return {std::move(mesh), {}};
}

MeshLoadResult LoadMeshFile(const std::filesystem::path& file) {
    std::string bytes;
    // A non-zero error code is a failure; the size limit gets a message of its own and any other
    // code brings the system's text.
    if (const std::error_code failed = ReadWholeFile(file, kMaxFileBytes, bytes)) {
        if (failed == std::errc::file_too_large) {
            return {std::nullopt, file.string() + ": over 64 MiB"};
        }
        return {std::nullopt, file.string() + ": cannot be opened (" + failed.message() + ")"};
    }
    // The path string is a temporary that lives until DecodeMesh has returned. The Reader only
    // views it, and the error holds its own copy.
    return DecodeMesh(bytes, file.string());
}

// Expects arrays that agree: normals and colours one per position, likewise texture coordinates if
// there are any and vertex joints if there is a skeleton, and as many values as times in each
// channel. The header has only one vertex count, so a mismatch would shift everything after it.
std::string EncodeMesh(const MeshData& mesh) {
    Writer out;
    const bool hasUvs = !mesh.uvs.empty();
    for (char c : kMeshMagic) out.Put(c);
    out.Put(kMeshVersion);
    out.Put(static_cast<uint16_t>(hasUvs ? 1 : 0));
    out.Put(uint32_t{0});  // the file size, filled in at the end
    out.Put(static_cast<uint32_t>(mesh.positions.size()));
    out.Put(static_cast<uint32_t>(mesh.indices.size()));
    out.Put(static_cast<uint32_t>(mesh.slots.size()));
    out.Put(static_cast<uint32_t>(mesh.skeleton.size()));
    out.Put(static_cast<uint32_t>(mesh.clips.size()));
    for (const Vec3& p : mesh.positions) out.PutVec(p);
    for (const Vec3& n : mesh.normals) out.PutVec(n);
    out.PutAll(mesh.colors);
    for (const Vec2& uv : mesh.uvs) out.Put(uv.x), out.Put(uv.y);
    // The reader looks for vertex joints only when the joint count is above 0, so without a
    // skeleton they must stay out.
    if (!mesh.skeleton.empty()) out.PutAll(mesh.vertexJoints);
    out.PutAll(mesh.indices);
    for (const MeshSlot& slot : mesh.slots) {
        out.PutName(slot.material);
        out.Put(slot.firstIndex);
        out.Put(slot.indexCount);
    }
    for (const SkeletonJoint& joint : mesh.skeleton) {
        out.PutName(joint.name);
        out.Put(static_cast<int32_t>(joint.parent));
        out.PutVec(joint.rest.translation);
        const Quat& q = joint.rest.rotation;
        out.PutVec(Vec4(q.x, q.y, q.z, q.w));
        out.PutVec(joint.rest.scale);
        for (int c = 0; c < 4; ++c) out.PutVec(joint.inverseBind[c]);
    }
    for (const AnimationClip& clip : mesh.clips) {
        out.PutName(clip.name);
        out.Put(clip.duration);
        out.Put(static_cast<uint8_t>(clip.loop ? 1 : 0));
        out.Put(static_cast<uint32_t>(clip.channels.size()));
        for (const ClipChannel& channel : clip.channels) {
            out.Put(channel.joint);
            out.Put(static_cast<uint8_t>(channel.path));
            out.Put(static_cast<uint32_t>(channel.times.size()));
            out.PutAll(channel.times);
            for (const Vec4& v : channel.values) {
                if (channel.path == ChannelPath::Rotation) {
                    out.PutVec(v);
                } else {
                    out.PutVec(Vec3(v));
                }
            }
        }
    }
    std::string& bytes = out.Bytes();
    const auto size = static_cast<uint32_t>(bytes.size());
    // The size field follows 4 magic bytes, 2 of version and 2 of flags, which puts it at byte 8.
    // It can only be filled in now that every section is written.
    std::memcpy(bytes.data() + 8, &size, sizeof size);
    return bytes;
}

// Turns a name such as props/coin into models/props/coin.mesh, or gives nothing for a name it
// refuses. The file itself is not looked for.
std::optional<std::filesystem::path> MeshFileName(std::string_view meshName) {
    if (meshName.empty() || meshName.front() == '/' || meshName.back() == '/') return std::nullopt;
    // Only these ASCII characters pass, which keeps out backslashes, colons and spaces that
    // platforms treat differently in paths.
    for (char c : meshName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '/';
        if (!plain) return std::nullopt;
    }
    std::filesystem::path relative;
    size_t start = 0;
    while (start <= meshName.size()) {
        // When no slash is left, find gives npos and the minimum becomes the end of the name.
        // start then moves one past the size, which ends the loop.
        const size_t end = std::min(meshName.find('/', start), meshName.size());
        const std::string_view step = meshName.substr(start, end - start);
        // Refusing a step of two dots keeps the path from climbing out of models. An empty step
        // comes from a doubled slash, as in a//b.
        if (step.empty() || step == "." || step == "..") return std::nullopt;
        relative /= std::string(step);
        start = end + 1;
    }
    // The ending is appended as text, so a dot in the name survives: v1.2 becomes v1.2.mesh, where
    // replacing the extension would lose the .2.
    return std::filesystem::path("models") / (relative.string() + ".mesh");
}

}  // namespace engine

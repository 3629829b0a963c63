/*
 * Turns the JSON text of one model file into a Model, or into a list of faults that name the file
 * and the field. Joints are read first, because parts and clips find theirs by name in the map
 * that this step fills. The readers share one Checker and mostly carry on with fallback values
 * after a fault, so that one run can report several. The model is handed out only when the fault
 * list is empty, which keeps those fallbacks out of the result.
 */
#include "tools/modelbuild/model_source.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/math/rotation.hpp"
#include "tools/modelbuild/shapes.hpp"

namespace modelbuild {

using nlohmann::json;

namespace {

// Limit for the vertices of a model's parts added together. The message in ReadParts spells the
// number out, so both have to change together.
constexpr size_t kMaxVertices = 65535;

// Collects faults against field paths ("parts[2].size") of one file.
class Checker {
  public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    // Null is shown as "missing", so an explicit null in the source reads like an absent key. A
    // long value is cut to 57 bytes plus three dots, which keeps a whole outline or layer list out
    // of the message.
    void Fail(const std::string& field, const json& value, const std::string& problem) {
        std::string shown = value.is_null() ? std::string("missing") : value.dump();
        if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
        errors_.push_back(file_ + ": " + field + ": " + shown + " " + problem);
    }
    // For faults where there is no single value worth quoting, such as a total over several parts.
    void FailText(const std::string& field, const std::string& problem) {
        errors_.push_back(file_ + ": " + field + ": " + problem);
    }
    // Handed out as a mutable reference because ReadModelSource moves the list out at the end.
    // MakeShape compares its size before and after reading fields to learn whether any of them
    // failed.
    std::vector<std::string>& Errors() { return errors_; }

    // Unknown keys are typos; "comment" is allowed everywhere.
    void OnlyKeys(const json& object, const std::string& field,
                  const std::set<std::string>& known) {
        for (const auto& [key, value] : object.items()) {
            if (key != "comment" && !known.contains(key))
                Fail(Join(field, key), value, "is not a known field");
        }
    }

    // An empty field means the top of the file, so a key there is shown as "previewTint" and not
    // ".previewTint".
    static std::string Join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }

    // Both ends of the range are allowed. Without a fallback the key is required: an absent one
    // becomes null, fails the number test and is reported. The caller then gets min, so it can go
    // on reading. The range is tested in double before narrowing, so 1e300 is refused and not
    // converted to float.
    float Number(const json& object, const std::string& field, const std::string& key,
                 std::optional<float> fallback, float min, float max) {
        const json value = object.contains(key) ? object[key] : json();
        if (value.is_null() && fallback) return *fallback;
        if (!value.is_number() || value.get<double>() < min || value.get<double>() > max) {
            Fail(Join(field, key), value,
                 "is not a number from " + Shown(min) + " to " + Shown(max));
            return fallback.value_or(min);
        }
        return value.get<float>();
    }

    // An absent or null key gives the fallback silently, a bad one gives it with a fault. The
    // number must be written as an integer: 12.0 is refused, because the parser stores it as
    // floating point.
    int Count(const json& object, const std::string& field, const std::string& key, int fallback,
              int min, int max) {
        const json value = object.contains(key) ? object[key] : json();
        if (value.is_null()) return fallback;
        if (!value.is_number_integer() || value.get<int>() < min || value.get<int>() > max) {
            Fail(
                Join(field, key), value,
                "is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
            return fallback;
        }
        return value.get<int>();
    }

    // A list of `n` numbers; `positive` asks for each above zero.
    std::optional<std::vector<float>> Numbers(const json& value, const std::string& field, size_t n,
                                              bool positive) {
        // The size test comes first and the loop stops once ok is false, so value[i] is not read
        // past the end of a short list or from something that is not a list.
        bool ok = value.is_array() && value.size() == n;
        for (size_t i = 0; ok && i < n; ++i)
            ok = value[i].is_number() && (!positive || value[i].get<double>() > 0);
        if (!ok) {
            Fail(field, value,
                 "is not " + std::to_string(n) + (positive ? " positive" : "") + " numbers");
            return std::nullopt;
        }
        std::vector<float> out;
        for (const json& v : value) out.push_back(v.get<float>());
        return out;
    }

    // An absent key is no fault here, so a caller that needs the field must test for it. Unlike in
    // Number, an explicit null is a fault, since the key is present. The fallback itself is not
    // checked against positive.
    Vec3 Vector(const json& object, const std::string& field, const std::string& key, Vec3 fallback,
                bool positive = false) {
        if (!object.contains(key)) return fallback;
        const auto v = Numbers(object[key], Join(field, key), 3, positive);
        return v ? Vec3((*v)[0], (*v)[1], (*v)[2]) : fallback;
    }

    // Gives either the full list or an empty one: a single bad point drops the rest, so indices in
    // the result match those in the source. An absent key is a fault.
    std::vector<Vec2> Points(const json& object, const std::string& field, const std::string& key,
                             size_t min) {
        const json value = object.contains(key) ? object[key] : json();
        if (!value.is_array() || value.size() < min) {
            Fail(Join(field, key), value,
                 "is not a list of at least " + std::to_string(min) + " [x, y] points");
            return {};
        }
        std::vector<Vec2> points;
        for (size_t i = 0; i < value.size(); ++i) {
            const auto p =
                Numbers(value[i], Join(field, key) + "[" + std::to_string(i) + "]", 2, false);
            if (!p) return {};
            points.emplace_back((*p)[0], (*p)[1]);
        }
        return points;
    }

    // Layers of rows of cells, as the statues' bricks are written: [["#.#", ".#."], ...].
    std::vector<std::vector<std::string>> Layers(const json& object, const std::string& field,
                                                 const std::string& key) {
        const json value = object.contains(key) ? object[key] : json();
        const std::string where = Join(field, key);
        std::vector<std::vector<std::string>> layers;
        if (!value.is_array() || value.empty()) {
            Fail(where, value, "is not a list of layers, each a list of rows of \"#\" and \".\"");
            return layers;
        }
        for (size_t l = 0; l < value.size(); ++l) {
            const std::string layer = where + "[" + std::to_string(l) + "]";
            if (!value[l].is_array()) {
                Fail(layer, value[l], "is not a list of rows");
                return {};
            }
            std::vector<std::string>& rows = layers.emplace_back();
            for (size_t r = 0; r < value[l].size(); ++r) {
                const json& row = value[l][r];
                // A space is accepted as well as "#" and ".". Lengths are not compared here, so
                // rows may be uneven when they reach MakeVoxels.
                if (!row.is_string() ||
                    row.get<std::string>().find_first_not_of("#. ") != std::string::npos) {
                    Fail(layer + "[" + std::to_string(r) + "]", row,
                         "is not a row of cells \"#\" and gaps \".\"");
                    return {};
                }
                rows.push_back(row.get<std::string>());
            }
        }
        return layers;
    }

    // An absent key means opaque white. A malformed colour is reported and a default Rgba8
    // returned, which does not get out because the fault stops the model.
    Rgba8 Color(const json& object, const std::string& field, const std::string& key) {
        if (!object.contains(key)) return {255, 255, 255, 255};
        const json& value = object[key];
        const std::string where = Join(field, key);
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            // Exactly six hex digits must follow the "#", so the stoul below can neither fail to
            // parse nor overflow.
            const bool ok =
                text.size() == 7 && text[0] == '#' &&
                text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!ok) {
                Fail(where, value, "is not a colour \"#rrggbb\"");
                return {};
            }
            const unsigned long rgb = std::stoul(text.substr(1), nullptr, 16);
            // The casts keep the low byte of each shift: "#ff8000" is 0xff8000, which gives 0xff =
            // 255, then 0xff80 cut to 0x80 = 128, then 0. Text colours are opaque; only the list
            // form can carry an alpha.
            return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                    static_cast<uint8_t>(rgb), 255};
        }
        bool ok = value.is_array() && (value.size() == 3 || value.size() == 4);
        for (size_t i = 0; ok && i < value.size(); ++i) {
            ok = value[i].is_number_integer() && value[i].get<int>() >= 0 &&
                 value[i].get<int>() <= 255;
        }
        if (!ok) {
            Fail(where, value, "is not a colour \"#rrggbb\" or [r, g, b(, a)] of 0 to 255");
            return {};
        }
        return {value[0].get<uint8_t>(), value[1].get<uint8_t>(), value[2].get<uint8_t>(),
                value.size() == 4 ? value[3].get<uint8_t>() : uint8_t{255}};
    }

    // The limit counts bytes, not characters, so letters outside ASCII use up more than one. A bad
    // name is reported and comes back empty.
    std::string Name(const json& object, const std::string& field, const std::string& key) {
        const json value = object.contains(key) ? object[key] : json();
        if (!value.is_string() || value.get<std::string>().empty() ||
            value.get<std::string>().size() > 255) {
            Fail(Join(field, key), value, "is not a name (a text of 1 to 255 bytes)");
            return {};
        }
        return value.get<std::string>();
    }

  private:
    // Shortens a limit for messages. to_string writes six decimals, so there is a point to stop at
    // and the zeros of a whole number survive: 10000.000000 becomes "10000." and then "10000",
    // while 0.500000 becomes "0.5".
    static std::string Shown(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }

    std::string file_;
    // Also serves as the failure state: there is no separate flag, and an empty list means that
    // the file passed.
    std::vector<std::string> errors_;
};

// The fields TransformOf reads. MakeShape adds them to the keys it allows, since it is the one
// that checks a part's keys.
const std::set<std::string> kTransformKeys = {"position", "rotation", "scale"};

// The product applies scale first, then rotation, then position. With scale 2, no rotation and
// position (0, 3, 0), the point (1, 0, 0) lands on (2, 3, 0). Negative scales are allowed and
// mirror the shape, which PlaceShape allows for.
engine::Mat4 TransformOf(Checker& check, const json& object, const std::string& field) {
    const Vec3 position = check.Vector(object, field, "position", Vec3(0));
    const Vec3 rotation = check.Vector(object, field, "rotation", Vec3(0));
    const Vec3 scale = check.Vector(object, field, "scale", Vec3(1));
    // PlaceShape inverts this matrix, which a zero scale makes impossible. The fallback is 1 on
    // each axis, so a zero can only come from the source and the "scale" key looked up here
    // exists.
    if (scale.x == 0 || scale.y == 0 || scale.z == 0)
        check.Fail(check.Join(field, "scale"), object["scale"], "has a zero");
    return glm::translate(engine::Mat4(1), position) *
           glm::mat4_cast(engine::EulerToQuat(rotation)) * glm::scale(engine::Mat4(1), scale);
}

// The shape a part names, made from its fields.
std::optional<Shape> MakeShape(Checker& check, const json& part, const std::string& field) {
    const json kind = part.contains("shape") ? part["shape"] : json();
    const std::string shape = kind.is_string() ? kind.get<std::string>() : "";
    const float big = 1e4f;
    // Read ahead of the choice of shape because several branches share them. A shape that does not
    // use them still refuses them, through the key check below.
    const int segments = check.Count(part, field, "segments", 12, 3, 64);
    const int rings = check.Count(part, field, "rings", 6, 2, 32);
    // The fields each shape takes besides the common ones. A new shape needs an entry here, a
    // branch below and its name in the message; a key listed here but read by no branch would be
    // accepted without effect.
    static const std::map<std::string, std::set<std::string>> kShapeKeys = {
        {"box", {"size"}},
        {"plane", {"size"}},
        {"roundbox", {"size", "radius", "steps"}},
        {"sphere", {"size", "segments", "rings"}},
        {"capsule", {"radius", "length", "segments", "rings"}},
        {"cylinder", {"radius", "height", "segments"}},
        {"cone", {"radius", "topRadius", "height", "segments"}},
        {"extrude", {"outline", "depth"}},
        {"lathe", {"profile", "segments"}},
        {"voxels", {"layers", "cell"}},
    };
    const auto known = kShapeKeys.find(shape);
    if (known == kShapeKeys.end()) {
        check.Fail(check.Join(field, "shape"), kind,
                   "is not a shape (box, plane, roundbox, sphere, capsule, cylinder, cone, "
                   "extrude, lathe, voxels)");
        return std::nullopt;
    }
    std::set<std::string> keys = known->second;
    keys.insert({"shape", "joint", "material", "color", "flat"});
    keys.insert(kTransformKeys.begin(), kTransformKeys.end());
    check.OnlyKeys(part, field, keys);
    // Taken after the key check, so an unknown key does not stop the shape from being made and its
    // other fields from being checked. Faults counted from here on make the function return
    // nothing.
    const size_t before = check.Errors().size();
    auto size3 = [&] { return check.Vector(part, field, "size", Vec3(0), true); };
    Shape made;
    if (shape == "box") {
        // Vector lets an absent key pass, so the box asks for its size here; otherwise it would be
        // made with zero sides.
        if (!part.contains("size")) check.Fail(check.Join(field, "size"), json(), "is required");
        made = MakeBox(size3());
    } else if (shape == "plane") {
        // The null default turns an absent key into a fault that Numbers reports as missing.
        const auto size =
            check.Numbers(part.value("size", json()), check.Join(field, "size"), 2, true);
        if (size) made = MakePlane({(*size)[0], (*size)[1]});
    } else if (shape == "roundbox") {
        const Vec3 size = size3();
        // The radius may reach half the shortest side, where the roundings of opposite faces meet.
        // A size of 2 x 1 x 4 allows up to 0.5.
        const float half = std::min({size.x, size.y, size.z}) * 0.5f;
        const float radius = check.Number(part, field, "radius", std::nullopt, 0, half);
        made = MakeRoundedBox(size, radius, check.Count(part, field, "steps", 2, 1, 8));
    } else if (shape == "sphere") {
        made = MakeSphere(size3(), segments, rings);
    } else if (shape == "capsule") {
        const float radius = check.Number(part, field, "radius", std::nullopt, 1e-5f, big);
        // The length may not be less than twice the radius: a radius of 0.5 needs at least 1. The
        // default of 6 rings is passed on as 6 / 2 + 1 = 4.
        const float length = check.Number(part, field, "length", std::nullopt, 2 * radius, big);
        made = MakeCapsule(radius, length, segments, rings / 2 + 1);
    } else if (shape == "cylinder" || shape == "cone") {
        const float radius = check.Number(part, field, "radius", std::nullopt, 1e-5f, big);
        // A cylinder is a frustum with equal radii. A cone without topRadius gets 0 and ends in a
        // point.
        const float top =
            shape == "cylinder" ? radius : check.Number(part, field, "topRadius", 0.0f, 0, big);
        made = MakeFrustum(radius, top,
                           check.Number(part, field, "height", std::nullopt, 1e-5f, big), segments);
    } else if (shape == "extrude") {
        const std::vector<Vec2> outline = check.Points(part, field, "outline", 3);
        const float depth = check.Number(part, field, "depth", std::nullopt, 1e-5f, big);
        // An empty outline has already been reported by Points. An extrusion without triangles is
        // taken to mean that the outline crosses itself, and reporting it here makes the function
        // return before the general "makes no triangles" message.
        if (!outline.empty()) {
            made = MakeExtrusion(outline, depth);
            if (made.indices.empty())
                check.Fail(check.Join(field, "outline"), part["outline"], "crosses itself");
        }
    } else if (shape == "lathe") {
        const std::vector<Vec2> profile = check.Points(part, field, "profile", 2);
        for (size_t i = 0; i < profile.size(); ++i) {
            // The x of a profile point is its distance from the axis, so 0 is allowed and touches
            // the axis.
            if (profile[i].x < 0)
                check.Fail(check.Join(field, "profile") + "[" + std::to_string(i) + "]",
                           part["profile"][i], "has a negative radius");
        }
        // Made only from a faultless profile, since after a fault it may be empty or hold negative
        // radii.
        if (check.Errors().size() == before) made = MakeLathe(profile, segments);
    } else if (shape == "voxels") {
        if (!part.contains("cell")) check.Fail(check.Join(field, "cell"), json(), "is required");
        // The fallback of 1 only lets reading go on to the layers after a missing cell has been
        // reported.
        const Vec3 cell = check.Vector(part, field, "cell", Vec3(1), true);
        const std::vector<std::vector<std::string>> layers = check.Layers(part, field, "layers");
        if (check.Errors().size() == before) made = MakeVoxels(layers, cell);
    }
    if (check.Errors().size() != before) return std::nullopt;
    // Each field can be in range and the shape still come out empty, so the result itself is
    // tested too.
    if (made.indices.empty()) {
        check.FailText(field, "makes no triangles");
        return std::nullopt;
    }
    return made;
}

// Places a shape by the part's transform; a mirroring transform turns the triangles round.
void PlaceShape(const Shape& shape, const engine::Mat4& transform, Part& out) {
    // Normals need the inverse transpose to stay at right angles to the surface under uneven
    // scale. With scale (2, 1, 1) the normal direction (1, 1, 0) becomes (0.5, 1, 0), which is
    // still perpendicular to the stretched edge (2, -1, 0); the plain matrix would give (2, 1, 0),
    // which is not.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // Negative for an odd number of negative scales. (-1, 1, 1) mirrors, while (-1, -1, 1) is just
    // a half turn and keeps the winding.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
    for (size_t i = 0; i < shape.positions.size(); ++i) {
        out.positions.push_back(Vec3(transform * Vec4(shape.positions[i], 1)));
        out.normals.push_back(glm::normalize(normalMatrix * shape.normals[i]));
    }
    // Assigned, while positions and normals are appended, and the indices are not shifted. The
    // part must therefore hold no vertices on entry.
    out.uvs = shape.uvs;
    out.indices = shape.indices;
    if (mirrored) {
        // A mirror image reverses the winding, so (0, 1, 2) becomes (0, 2, 1) to keep cross(b - a,
        // c - a) pointing outwards. The normals need no such step, as the normal matrix has
        // already mirrored them.
        for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
            std::swap(out.indices[i + 1], out.indices[i + 2]);
    }
}

// Fills both the joint list and the map from name to index that parts and clips look up. A parent
// has to come earlier in the list, which rules out cycles and puts parents before their children.
void ReadJoints(Checker& check, const json& doc, Model& model, std::map<std::string, int>& byName) {
    if (!doc.contains("joints")) return;
    if (!doc["joints"].is_array()) {
        check.Fail("joints", doc["joints"], "is not a list");
        return;
    }
    for (size_t i = 0; i < doc["joints"].size(); ++i) {
        const json& j = doc["joints"][i];
        const std::string field = "joints[" + std::to_string(i) + "]";
        if (!j.is_object()) {
            check.Fail(field, j, "is not an object");
            continue;
        }
        check.OnlyKeys(j, field, {"name", "parent", "position", "rotation", "scale"});
        engine::SkeletonJoint joint;
        joint.name = check.Name(j, field, "name");
        if (byName.contains(joint.name))
            check.Fail(field + ".name", j["name"], "names an earlier joint again");
        if (j.contains("parent")) {
            const std::string parent =
                j["parent"].is_string() ? j["parent"].get<std::string>() : "";
            // The joint's own name is entered only further down, so it cannot be found as its own
            // parent.
            const auto found = byName.find(parent);
            if (found == byName.end()) {
                check.Fail(field + ".parent", j["parent"], "is not an earlier joint");
            } else {
                joint.parent = found->second;
            }
        }
        joint.rest.translation = check.Vector(j, field, "position", Vec3(0));
        joint.rest.rotation = engine::EulerToQuat(check.Vector(j, field, "rotation", Vec3(0)));
        joint.rest.scale = check.Vector(j, field, "scale", Vec3(1), true);
        // The index is the slot that push_back is about to fill, not the place in the source. If
        // joints[1] is skipped as no object, joints[2] gets index 1 while messages still call it
        // joints[2].
        byName[joint.name] = static_cast<int>(model.joints.size());
        model.joints.push_back(std::move(joint));
    }
}

// Reads each part into its own Part. One whose shape fails is left out, and the loop goes on so
// that later parts are checked as well.
void ReadParts(Checker& check, const json& doc, Model& model,
               const std::map<std::string, int>& joints) {
    if (!doc.contains("parts") || !doc["parts"].is_array() || doc["parts"].empty()) {
        check.Fail("parts", doc.value("parts", json()), "is not a list of at least one part");
        return;
    }
    size_t vertices = 0;
    for (size_t i = 0; i < doc["parts"].size(); ++i) {
        const json& p = doc["parts"][i];
        const std::string field = "parts[" + std::to_string(i) + "]";
        if (!p.is_object()) {
            check.Fail(field, p, "is not an object");
            continue;
        }
        Part part;
        // Once the model has joints, each part must name one. In a model without joints a part
        // leaves the field out and keeps -1, the model's own space.
        if (p.contains("joint") || !joints.empty()) {
            const std::string name =
                p.value("joint", json()).is_string() ? p["joint"].get<std::string>() : "";
            const auto found = joints.find(name);
            if (found == joints.end()) {
                check.Fail(field + ".joint", p.value("joint", json()),
                           "is not a joint of the model");
            } else {
                part.joint = found->second;
            }
        }
        if (p.contains("material")) part.slot = check.Name(p, field, "material");
        const Rgba8 color = check.Color(p, field, "color");
        // The type is tested first because value("flat", false) throws when the field holds
        // something other than a boolean. The wrong type is reported just below.
        const bool flat = p.value("flat", json(false)).is_boolean() && p.value("flat", false);
        if (p.contains("flat") && !p["flat"].is_boolean())
            check.Fail(field + ".flat", p["flat"], "is not true or false");
        // Read before the shape, so that transform faults are reported even if the shape turns out
        // unusable.
        const engine::Mat4 transform = TransformOf(check, p, field);
        const std::optional<Shape> shape = MakeShape(check, p, field);
        if (!shape) continue;
        PlaceShape(flat ? FlatShade(*shape) : *shape, transform, part);
        // Sized from the placed positions, since FlatShade may give a different number of vertices
        // than the shape had. The total below counts the same final vertices.
        part.colors.assign(part.positions.size(), color);
        vertices += part.positions.size();
        model.parts.push_back(std::move(part));
    }
    // Tested on the sum, because the limit is for the mesh as a whole: parts of 40000 and 30000
    // vertices each fit, but their 70000 do not.
    if (vertices > kMaxVertices) {
        check.FailText(
            "parts", "make " + std::to_string(vertices) + " vertices, over the 65535 a mesh holds");
    }
}

// One channel from [[time, [x, y, z]], ...]; rotations are Euler degrees.
void ReadChannel(Checker& check, const json& keys, const std::string& field,
                 engine::ChannelPath path, engine::AnimationClip& clip, uint16_t joint) {
    // Built aside and added to the clip only after the last key, so a faulty key leaves no
    // half-filled channel behind.
    engine::ClipChannel channel{joint, path, {}, {}};
    if (!keys.is_array() || keys.empty()) {
        check.Fail(field, keys, "is not a list of [time, [x, y, z]] keys");
        return;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string where = field + "[" + std::to_string(k) + "]";
        const json& key = keys[k];
        if (!key.is_array() || key.size() != 2 || !key[0].is_number()) {
            check.Fail(where, key, "is not a key [time, [x, y, z]]");
            return;
        }
        const float t = key[0].get<float>();
        // Times must rise strictly: with a duration of 1, keys at 0, 0.5 and 0.5 fail at the
        // third. A key exactly at the duration is allowed, and the first need not be at 0. The
        // clip's duration must be set before this runs.
        if (t < 0 || t > clip.duration || (!channel.times.empty() && t <= channel.times.back())) {
            check.Fail(where, key[0],
                       "is not a time after the last key and within the clip's duration");
            return;
        }
        const auto v = check.Numbers(key[1], where + "[1]", 3, false);
        if (!v) return;
        // The fourth number stays 0 for translation and scale; only a rotation fills it.
        Vec4 value((*v)[0], (*v)[1], (*v)[2], 0);
        if (path == engine::ChannelPath::Rotation) {
            // A quaternion and its negative are the same rotation. If keys of 0 and 350 degrees
            // about one axis give w = 1 and w = -0.996, the second is negated, making it a 10
            // degree step the other way. The comparison is with the stored value, which may itself
            // have been negated, so the rule carries along the whole channel.
            Quat q = engine::EulerToQuat(Vec3(value));
            // Neighbouring keys on one hemisphere, so that any interpolation takes the short way.
            if (!channel.values.empty() &&
                glm::dot(Vec4(q.x, q.y, q.z, q.w), channel.values.back()) < 0)
                q = -q;
            value = Vec4(q.x, q.y, q.z, q.w);
        }
        channel.times.push_back(t);
        channel.values.push_back(value);
    }
    clip.channels.push_back(std::move(channel));
}

// Runs after ReadJoints, as channels refer to joints by index. A clip with a faulty channel is
// still added, which does no harm because the fault withholds the whole model.
void ReadClips(Checker& check, const json& doc, Model& model,
               const std::map<std::string, int>& joints) {
    if (!doc.contains("clips")) return;
    if (!doc["clips"].is_array()) {
        check.Fail("clips", doc["clips"], "is not a list");
        return;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < doc["clips"].size(); ++i) {
        const json& c = doc["clips"][i];
        const std::string field = "clips[" + std::to_string(i) + "]";
        if (!c.is_object()) {
            check.Fail(field, c, "is not an object");
            continue;
        }
        check.OnlyKeys(c, field, {"name", "duration", "loop", "joints"});
        engine::AnimationClip clip;
        clip.name = check.Name(c, field, "name");
        if (!names.insert(clip.name).second)
            check.Fail(field + ".name", c["name"], "names an earlier clip again");
        // Read before the channels, which check their times against it. A missing or bad duration
        // comes back as the minimum of 0.001, so later keys may be reported as well; those faults
        // go away once the duration is right.
        clip.duration = check.Number(c, field, "duration", std::nullopt, 1e-3f, 3600);
        if (c.contains("loop") && !c["loop"].is_boolean())
            check.Fail(field + ".loop", c["loop"], "is not true or false");
        clip.loop = c.value("loop", json(false)).is_boolean() && c.value("loop", false);
        if (!c.contains("joints") || !c["joints"].is_object()) {
            check.Fail(field + ".joints", c.value("joints", json()),
                       "is not an object of joint names");
            continue;
        }
        // The JSON object is walked in sorted order of names, not in file order. Channels are
        // therefore grouped by joint name, with translation, rotation and scale in that order
        // within a joint.
        for (const auto& [jointName, channels] : c["joints"].items()) {
            const std::string where = field + ".joints." + jointName;
            const auto joint = joints.find(jointName);
            if (joint == joints.end()) {
                check.FailText(where, "\"" + jointName + "\" is not a joint of the model");
                continue;
            }
            if (!channels.is_object()) {
                check.Fail(where, channels, "is not an object of channels");
                continue;
            }
            check.OnlyKeys(channels, where, {"translation", "rotation", "scale"});
            const auto index = static_cast<uint16_t>(joint->second);
            if (channels.contains("translation"))
                ReadChannel(check, channels["translation"], where + ".translation",
                            engine::ChannelPath::Translation, clip, index);
            if (channels.contains("rotation"))
                ReadChannel(check, channels["rotation"], where + ".rotation",
                            engine::ChannelPath::Rotation, clip, index);
            if (channels.contains("scale"))
                ReadChannel(check, channels["scale"], where + ".scale", engine::ChannelPath::Scale,
                            clip, index);
        }
        model.clips.push_back(std::move(clip));
    }
}

}  // namespace

// The entry point. Text that is not JSON gives a single error with the parser's message, since no
// field can be named yet; otherwise the readers collect their faults together.
SourceResult ReadModelSource(const std::string& text, const std::string& file) {
    SourceResult result;
    Checker check(file);
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        result.errors.push_back(file + ": not JSON: " + e.what());
        return result;
    }
    if (!doc.is_object()) {
        check.Fail("(top)", doc, "is not an object");
        result.errors = std::move(check.Errors());
        return result;
    }
    check.OnlyKeys(doc, "", {"joints", "parts", "clips", "previewTint"});
    // Kept beside the model and not in it, so it is set even when the model is withheld. Without
    // the key it is white.
    result.previewTint = check.Color(doc, "", "previewTint");
    Model model;
    std::map<std::string, int> joints;
    ReadJoints(check, doc, model, joints);
    ReadParts(check, doc, model, joints);
    ReadClips(check, doc, model, joints);
    // A clip with an empty "joints" object names no joint and passes ReadClips, so clips in a
    // model without joints have to be caught here.
    if (!model.clips.empty() && model.joints.empty())
        check.FailText("clips", "need joints to drive");
    // The list is moved out, so any further check must come before this line to be counted.
    result.errors = std::move(check.Errors());
    if (result.errors.empty()) result.model = std::move(model);
    return result;
}

}  // namespace modelbuild

/*
 * Stores a JSON document as one binary block and reads it in place. The Encoder collects the
 * distinct strings first, then writes a header, a string table and a tree of tagged values that
 * refer to strings by index. Document::Open checks the whole block once; after that, Document and
 * Value follow offsets with no bounds checks of their own, so they depend on that check having
 * passed. A Value is only a document pointer, an offset and a tag, and children are found by
 * walking. AssignTo turns a value back into JSON, reusing what the target already holds.
 */
#include "engine/scene/binary_scene.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/settings/file_io.hpp"

namespace engine::binary_scene {
namespace {

using json_document::Problem;
using nlohmann::json;

constexpr char kMagic[8] = {'B', 'R', 'V', 'K', 'S', 'C', 'N', '\x1a'};
// Byte offsets within the header. The checksum takes the eight bytes from 16 to 23, the other
// fields four bytes each.
constexpr size_t kVersionAt = 8;
constexpr size_t kSizeAt = 12;
constexpr size_t kChecksumAt = 16;
constexpr size_t kStringCountAt = 24;
constexpr size_t kRootAt = 28;
// As deep as a JSON document may be (see json_document.cpp).
constexpr int kMaxDepth = 200;

// FNV-1a over eight bytes at a time (then the bytes left over): a damaged byte anywhere
// changes it, at a fraction of the cost of going byte by byte through a large scene.
uint64_t Checksum(std::string_view bytes) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t hash = 0xcbf29ce484222325ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        hash = (hash ^ word) * kPrime;
        hash ^= hash >> 29;  // carries the high bits of each word down into the next product
    }
    // The last bytes, seven at most, go in one at a time; uint8_t keeps a signed char from
    // spreading its sign over the hash.
    for (; i < bytes.size(); ++i) hash = (hash ^ uint8_t(bytes[i])) * kPrime;
    return hash;
}

// Overwrites four bytes that must already exist; it never grows the string. That is how fields are
// filled in whose value is known only later.
void PutU32(std::string& out, size_t at, uint32_t v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}
void AppendU32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
void AppendNumber(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Seven bits a byte, lowest first, the top bit marking that more follow: 5 is the byte 0x05, and
// 200 is 0xC8 0x01.
void AppendVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += char(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out += char(uint8_t(v));
}

// Makes one document in two passes, since the string table stands before the values that index it.
// The strings and their index stay in the object, so each document gets a fresh Encoder.
class Encoder {
  public:
    std::string Run(const json& document) {
        CollectStrings(document);
        std::string out(kHeaderSize, '\0');
        std::memcpy(out.data(), kMagic, sizeof kMagic);
        PutU32(out, kVersionAt, kVersion);
        PutU32(out, kStringCountAt, uint32_t(strings_.size()));
        // The string table, then the bytes of every string.
        const size_t table = out.size();
        // The table is sized before any text is added, so the texts land behind it. For "a" and
        // "bc" it takes 16 bytes, with "a" at table + 16 and "bc" at table + 17. Offsets count
        // from the start of the file.
        out.resize(table + 8 * strings_.size());
        for (size_t i = 0; i < strings_.size(); ++i) {
            PutU32(out, table + 8 * i, uint32_t(out.size()));
            PutU32(out, table + 8 * i + 4, uint32_t(strings_[i].size()));
            out += strings_[i];
        }
        PutU32(out, kRootAt, uint32_t(out.size()));
        Write(document, out);
        // Has to come last: the size and checksum it stores hold only for the finished bytes.
        Reseal(out);
        return out;
    }

  private:
    // A new string gets the current table size as its index, which is the place push_back then
    // gives it. A repeated one keeps its first index and adds nothing.
    void Intern(const std::string& s) {
        if (index_.try_emplace(s, uint32_t(strings_.size())).second) strings_.push_back(s);
    }

    // Must reach every key and string value that Write will meet, because Write looks them up with
    // at(), which throws for a missing one.
    void CollectStrings(const json& value) {
        if (value.is_string()) Intern(value.get_ref<const std::string&>());
        if (value.is_array()) {
            for (const json& element : value) CollectStrings(element);
        }
        if (value.is_object()) {
            for (const auto& [key, member] : value.items()) {
                Intern(key);
                CollectStrings(member);
            }
        }
    }

    void Write(const json& value, std::string& out) {
        switch (value.type()) {
            case json::value_t::null:
            case json::value_t::discarded:
            case json::value_t::binary:  // never in a parsed document
                out += char(Tag::Null);
                return;
            case json::value_t::boolean:
                out += char(value.get<bool>() ? Tag::True : Tag::False);
                return;
            case json::value_t::number_integer: {
                // Zigzag puts the sign in the lowest bit so that small negative numbers stay
                // short: 3 becomes 6 and -3 becomes 5, one byte each, where -3 as a plain uint64_t
                // would need ten. AssignTo undoes it.
                const auto v = value.get<json::number_integer_t>();
                out += char(Tag::Integer);
                AppendVarint(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
                return;
            }
            case json::value_t::number_unsigned:
                out += char(Tag::Unsigned);
                AppendVarint(out, value.get<json::number_unsigned_t>());
                return;
            case json::value_t::number_float: {
                const double v = value.get<double>();
                // A double is stored in four bytes only if it survives the trip through float bit
                // for bit: 0.5 does, 0.1 does not and keeps all eight. Comparing bits rather than
                // values also tells -0.0 from 0.0.
                const auto narrow = static_cast<float>(v);
                const double back = narrow;
                if (std::memcmp(&back, &v, sizeof v) == 0) {
                    out += char(Tag::Float32);
                    AppendNumber(out, narrow);
                } else {
                    out += char(Tag::Float64);
                    AppendNumber(out, v);
                }
                return;
            }
            case json::value_t::string:
                out += char(Tag::String);
                AppendVarint(out, index_.at(value.get_ref<const std::string&>()));
                return;
            case json::value_t::array:
            case json::value_t::object:
                WriteContainer(value, out);
                return;
        }
    }

    // Layout: tag, child count, four-byte length, then the children, each with its key's index in
    // front if this is an object. The list [1, 2] of unsigned numbers takes 1 + 1 + 4 + 2 + 2 = 10
    // bytes.
    void WriteContainer(const json& value, std::string& out) {
        const bool isObject = value.is_object();
        out += char(isObject ? Tag::Object : Tag::List);
        AppendVarint(out, value.size());
        const size_t lengthAt = out.size();
        // Holds the place of the length, which is known only once the children are written. A
        // fixed four bytes lets it be filled in without moving them.
        AppendU32(out, 0);
        for (const auto& [key, member] : value.items()) {
            if (isObject) AppendVarint(out, index_.at(key));
            Write(member, out);
        }
        // Counts the children's bytes only, not the four of the length itself; Document::End and
        // CheckValue rely on that. For [1, 2] it is 4.
        PutU32(out, lengthAt, uint32_t(out.size() - lengthAt - 4));
    }

    std::vector<std::string> strings_;
    std::unordered_map<std::string, uint32_t> index_;
};

std::string At(uint32_t offset) {
    return "the value at byte " + std::to_string(offset);
}

}  // namespace

std::string Encode(const json& document) {
    return Encoder().Run(document);
}

// Makes the header agree with the bytes again, so it must follow any change to them. The string
// must already hold a whole header. The checksum covers what comes after the header, not the
// header's own fields.
void Reseal(std::string& bytes) {
    PutU32(bytes, kSizeAt, uint32_t(bytes.size()));
    const uint64_t checksum = Checksum(std::string_view(bytes).substr(kHeaderSize));
    std::memcpy(bytes.data() + kChecksumAt, &checksum, sizeof checksum);
}

// Only the last extension is replaced, and the folder stays the same.
std::filesystem::path BinaryPathFor(const std::filesystem::path& jsonFile) {
    std::filesystem::path binary = jsonFile;
    binary.replace_extension(kExtension);
    return binary;
}

// ---- reading -----------------------------------------------------------------------------

uint32_t Document::U32(size_t at) const {
    // memcpy because these offsets need not be aligned for a uint32_t.
    uint32_t v;
    std::memcpy(&v, bytes_.data() + at, sizeof v);
    return v;
}

// Moves `at` past the number. It has no limit of its own: CheckValue has already seen that the
// number ends within ten bytes and inside its container.
uint64_t Document::Varint(uint32_t& at) const {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = uint8_t(bytes_[at++]);
        v |= uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return v;
    }
}

// The view points into bytes_, so it holds only as long as the document lives and keeps these
// bytes. The index must be below stringCount_, which CheckValue makes sure of for keys and values.
std::string_view Document::String(uint64_t index) const {
    const size_t entry = kHeaderSize + 8 * size_t(index);
    return std::string_view(bytes_).substr(U32(entry), U32(entry + 4));
}

// Finds where a value stops without visiting its children, which is what makes stepping over a
// large subtree cheap. Null, False and True are the tag alone and fall to the default.
uint32_t Document::End(uint32_t offset) const {
    uint32_t at = offset + 1;
    switch (Tag(uint8_t(bytes_[offset]))) {
        case Tag::Integer:
        case Tag::Unsigned:
        case Tag::String:
            Varint(at);
            return at;
        case Tag::Float64:
            return at + 8;
        case Tag::Float32:
            return at + 4;
        case Tag::List:
        case Tag::Object:
            Varint(at);
            // `at` stands on the length here: its four bytes and the children's bytes follow.
            return at + 4 + U32(at);
        default:
            return at;
    }
}

bool Document::Read(const std::filesystem::path& file, Problem& problem,
                    json_document::FileCap cap) {
    std::string bytes;
    if (!json_document::ReadCapped(file, bytes, problem, cap)) return false;
    return Open(std::move(bytes), problem);
}

// Takes over the bytes and keeps them only if the whole check passes; otherwise they are dropped,
// so no unchecked content stays to be read.
bool Document::Open(std::string bytes, Problem& problem) {
    bytes_ = std::move(bytes);
    if (Check(problem)) return true;
    bytes_.clear();
    return false;
}

// The order matters, as each test makes the next one's reads possible: the mark, then a whole
// header, then the version before any field whose meaning depends on it, then size and checksum,
// and only then the strings and values.
bool Document::Check(Problem& problem) {
    auto fail = [&](std::string what) {
        problem = {"", "not a usable binary scene: " + std::move(what)};
        return false;
    };
    const size_t size = bytes_.size();
    if (size < sizeof kMagic || std::memcmp(bytes_.data(), kMagic, sizeof kMagic) != 0) {
        return fail("it does not start with the binary scene mark (bad magic)");
    }
    if (size < kHeaderSize) {
        return fail("the file ends inside its header (" + std::to_string(size) + " bytes)");
    }
    if (const uint32_t version = U32(kVersionAt); version != kVersion) {
        return fail("version " + std::to_string(version) + ", and this build reads version " +
                    std::to_string(kVersion) + " (rebuild the content)");
    }
    if (const uint32_t declared = U32(kSizeAt); declared != size) {
        return fail("the header says " + std::to_string(declared) + " bytes, the file has " +
                    std::to_string(size) + (declared > size ? " (truncated)" : ""));
    }
    uint64_t checksum;
    std::memcpy(&checksum, bytes_.data() + kChecksumAt, sizeof checksum);
    if (Checksum(std::string_view(bytes_).substr(kHeaderSize)) != checksum) {
        return fail("its checksum does not match its contents (the file is damaged)");
    }
    stringCount_ = U32(kStringCountAt);
    // Dividing the room by the entry size keeps the test free of overflow, and once it holds, the
    // table entries below can be read.
    if (stringCount_ > (size - kHeaderSize) / 8) {
        return fail("its string table of " + std::to_string(stringCount_) +
                    " entries does not fit in the file");
    }
    const size_t stringsEnd = kHeaderSize + 8 * size_t(stringCount_);
    for (uint32_t i = 0; i < stringCount_; ++i) {
        const size_t offset = U32(kHeaderSize + 8 * size_t(i));
        const size_t length = U32(kHeaderSize + 8 * size_t(i) + 4);
        // The offset is tested before size - offset is formed, so that cannot wrap. An empty
        // string at the very end of the file is allowed.
        if (offset < stringsEnd || offset > size || length > size - offset) {
            return fail("string " + std::to_string(i) + " lies outside the file");
        }
    }
    root_ = U32(kRootAt);
    // The tag byte has to exist, so unlike a string the root may not start at the end.
    if (root_ < stringsEnd || root_ >= size) return fail("its root value lies outside the file");
    uint32_t end = 0;
    if (!CheckValue(root_, uint32_t(size), 0, end, problem)) {
        problem.what = "not a usable binary scene: " + problem.what;
        return false;
    }
    // The tree must use up the file exactly, just as each container must use up its length.
    if (end != size) return fail("it has bytes after its root value");
    return true;
}

// Checks the value at `offset`, which must end by `limit`, and its children; `end` is where it
// ends.
bool Document::CheckValue(uint32_t offset, uint32_t limit, int depth, uint32_t& end,
                          Problem& problem) const {
    auto fail = [&](const std::string& what) {
        problem = {"", At(offset) + " " + what};
        return false;
    };
    // Also the way a container with too large a count ends: the next child would start at the
    // container's end and is refused there.
    if (offset >= limit) return fail("lies outside its container");
    uint32_t at = offset + 1;
    // A varint of at most ten bytes, all before `limit`.
    auto varint = [&](uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            if (at >= limit) return false;
            const auto byte = uint8_t(bytes_[at++]);
            v |= uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    };
    auto fixed = [&](uint32_t bytes) {
        // `at` never goes beyond `limit`, so the difference cannot wrap, while at + bytes might.
        if (bytes > limit - at) return false;
        at += bytes;
        return true;
    };
    const auto tag = Tag(uint8_t(bytes_[offset]));
    uint64_t v = 0;
    switch (tag) {
        case Tag::Null:
        case Tag::False:
        case Tag::True:
            end = at;
            return true;
        case Tag::Integer:
        case Tag::Unsigned:
            if (!varint(v)) return fail("has a number that runs outside its container");
            end = at;
            return true;
        case Tag::Float64:
        case Tag::Float32:
            if (!fixed(tag == Tag::Float64 ? 8 : 4)) return fail("ends outside its container");
            end = at;
            return true;
        case Tag::String:
            if (!varint(v)) return fail("ends outside its container");
            if (v >= stringCount_) return fail("names a string that does not exist");
            end = at;
            return true;
        case Tag::List:
        case Tag::Object:
            break;
        default:
            return fail("has an unknown kind (" + std::to_string(int(tag)) + ")");
    }
    // Bounds the recursion here and in later walks. The root has depth 0, so 200 nested containers
    // pass and the next one is refused; plain values have returned above and may sit one level
    // deeper.
    if (depth >= kMaxDepth) return fail("is nested more than 200 levels deep");
    uint64_t count = 0;
    if (!varint(count) || !fixed(4)) return fail("ends outside its container");
    // fixed(4) has just moved past the length, hence at - 4. The children must then fit between
    // `at` and `close`, and `close` must fit within the parent.
    const uint32_t length = U32(at - 4);
    if (length > limit - at) return fail("has a length that runs outside its container");
    const uint32_t close = at + length;
    std::string_view previousKey;
    // A huge count cannot keep this loop going, since every round uses at least one byte before
    // `close` or fails.
    for (uint64_t i = 0; i < count; ++i) {
        if (tag == Tag::Object) {
            const uint32_t keyAt = at;
            uint64_t key = 0;
            // The varint lambda sees `limit` by reference, so narrowing it for one call holds the
            // key inside this object and not merely inside the parent.
            const uint32_t saved = limit;
            limit = close;
            const bool read = varint(key);
            limit = saved;
            if (!read || key >= stringCount_) {
                // Makes the message name the key's own position instead of the object's.
                offset = keyAt;
                return fail("is a key that names no string");
            }
            const std::string_view name = String(key);
            // Strictly rising keys rule out duplicates and match the order in which a json object
            // iterates. AssignTo depends on this when it walks both side by side.
            if (i > 0 && !(previousKey < name)) return fail("has keys out of order or twice");
            previousKey = name;
        }
        uint32_t next = 0;
        if (!CheckValue(at, close, depth + 1, next, problem)) return false;
        at = next;
    }
    if (at != close) return fail("has a length that does not match its elements");
    end = close;
    return true;
}

// The tag is read once and kept. The document is not owned and must outlive the value.
Value::Value(const Document* document, uint32_t offset)
    : document_(document), offset_(offset), tag_(Tag(uint8_t(document->bytes_[offset]))) {}

std::string_view Value::Text() const {
    uint32_t at = offset_ + 1;
    return document_->String(document_->Varint(at));
}

// Returns the offset of the first child, or of the first key in an object: past the tag, the count
// and the four-byte length. A plain value reports no children.
uint32_t Value::FirstChild(uint32_t& count) const {
    count = 0;
    if (!is_array() && !is_object()) return offset_;
    uint32_t at = offset_ + 1;
    count = uint32_t(document_->Varint(at));
    return at + 4;
}

size_t Value::size() const {
    uint32_t count = 0;
    FirstChild(count);
    return count;
}

// Walks the members from the front and stops at the first match, so the cost grows with the key's
// position. A plain value has no members and gives an empty result.
std::optional<Value> Value::Member(std::string_view key) const {
    std::optional<Value> found;
    uint32_t count = 0;
    uint32_t at = FirstChild(count);
    for (uint32_t i = 0; i < count && !found; ++i) {
        const std::string_view name = document_->String(document_->Varint(at));
        if (name == key) found = Value(document_, at);
        // Steps over the member's whole subtree to the next key.
        at = document_->End(at);
    }
    return found;
}

// Gives `into` this value while keeping the storage it already has where the shapes agree, so
// filling the same json again with a similar scene saves allocations. The old content does not
// affect the result.
void Value::AssignTo(json& into) const {
    uint32_t at = offset_ + 1;
    switch (tag_) {
        case Tag::Null:
            into = nullptr;
            return;
        case Tag::False:
        case Tag::True:
            into = Bool();
            return;
        case Tag::Integer: {
            const uint64_t z = document_->Varint(at);
            // Undoes the zigzag: 5 gives 2 ^ -1 = -3, and 6 gives 3 ^ 0 = 3.
            into = json::number_integer_t(int64_t(z >> 1) ^ -int64_t(z & 1));
            return;
        }
        case Tag::Unsigned:
            into = json::number_unsigned_t(document_->Varint(at));
            return;
        case Tag::Float64: {
            double v;
            std::memcpy(&v, document_->bytes_.data() + at, sizeof v);
            into = v;
            return;
        }
        case Tag::Float32: {
            float v;
            std::memcpy(&v, document_->bytes_.data() + at, sizeof v);
            into = double(v);
            return;
        }
        case Tag::String:
            // Assigning into the existing string can reuse its buffer.
            if (into.is_string()) {
                into.get_ref<std::string&>().assign(Text());
            } else {
                into = std::string(Text());
            }
            return;
        case Tag::List: {
            if (!into.is_array()) into = json::array();
            auto& list = into.get_ref<json::array_t&>();
            // Elements that remain keep their old content, which each AssignTo below overwrites;
            // new ones start as null.
            list.resize(size());
            ForEachElement([&](size_t i, const Value& element) { element.AssignTo(list[i]); });
            return;
        }
        case Tag::Object: {
            // Equal sizes come first, so the iterator below cannot run past the end while the keys
            // are compared pair by pair.
            bool sameKeys = into.is_object() && into.size() == size();
            if (sameKeys) {
                auto it = into.begin();
                ForEachMember([&](std::string_view key, const Value&) {
                    sameKeys = sameKeys && it.key() == key;
                    ++it;
                });
            }
            if (!sameKeys) {
                // With other keys the object starts afresh, each key holding null until the walk
                // below fills it.
                into = json::object();
                ForEachMember(
                    [&](std::string_view key, const Value&) { into[std::string(key)] = nullptr; });
            }
            // Both sides are in ascending key order with the same keys, so stepping them together
            // pairs each member with its place without a lookup.
            auto it = into.begin();
            ForEachMember([&](std::string_view, const Value& member) {
                member.AssignTo(*it);
                ++it;
            });
            return;
        }
    }
}

// Starts from null, so there is nothing to reuse and the whole tree is built new.
json Value::ToJson() const {
    json out;
    AssignTo(out);
    return out;
}

}  // namespace engine::binary_scene

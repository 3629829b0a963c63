#pragma once
// The compact binary form of a scene document, which the content build writes beside a built
// scene's JSON ("game.json" and "game.bscene") so that the game starts without parsing text.
// The JSON stays the readable source of the content and the only form of hand-written scenes;
// a binary scene holds exactly the document the JSON holds, and loads to exactly the same
// scene (see scene_file.hpp).
//
// Layout (little-endian):
//   header   magic "BRVKSCN" 0x1A, version (u32), file size (u32), checksum (u64: FNV-1a over
//            the words of every byte after the header), string count (u32), root value offset (u32)
//   strings  per string: offset (u32) and length (u32) of its bytes, then the bytes; each key
//            and text of the document is stored once
//   values   a tag byte, then: nothing (null, false, true); a whole number as a LEB128 varint
//            (zigzag for a negative one); a number with a fraction as an f64, or an f32 when
//            that holds the same double exactly; a text as its string's index (varint); a
//            list as its count (varint), the byte length of its elements (u32) and the
//            elements; an object the same with a key (string index, varint) before each
//            value, keys in sorted order. The lengths let a reader step over a whole list.
// The values are checked in one pass when the file is opened: a file that fails any check (its
// size, magic, version, checksum, a length or index out of range, a tag unknown, too deep) is
// refused with a message naming what is wrong, and nothing is read from it after that.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/scene/json_document.hpp"

namespace engine::binary_scene {

inline constexpr uint32_t kVersion = 1;
inline constexpr std::string_view kExtension = ".bscene";
inline constexpr size_t kHeaderSize = 32;

enum class Tag : uint8_t {
    Null,
    False,
    True,
    Integer,   // below zero: zigzag varint
    Unsigned,  // varint
    Float64,
    Float32,
    String,
    List,
    Object
};

// The binary form of a parsed document.
std::string Encode(const nlohmann::json& document);
// Writes the size and checksum of `bytes` as they now are into their header (of at least
// kHeaderSize bytes), for a tool or test that patches a file.
void Reseal(std::string& bytes);

class Document;

// A value inside an open Document: a view that reads the file's bytes in place.
class Value {
  public:
    Tag tag() const { return tag_; }
    bool is_null() const { return tag_ == Tag::Null; }
    bool is_boolean() const { return tag_ == Tag::False || tag_ == Tag::True; }
    bool is_string() const { return tag_ == Tag::String; }
    bool is_array() const { return tag_ == Tag::List; }
    bool is_object() const { return tag_ == Tag::Object; }
    bool Bool() const { return tag_ == Tag::True; }
    std::string_view Text() const;
    // Elements of a list, members of an object.
    size_t size() const;
    // fn(index, element) for each element of a list, in order.
    template <class Fn>
    void ForEachElement(Fn&& fn) const;
    // fn(key, value) for each member of an object, in key order.
    template <class Fn>
    void ForEachMember(Fn&& fn) const;
    std::optional<Value> Member(std::string_view key) const;

    // The value as a JSON value, written over `into` so that its storage (texts, lists, the
    // members of an object with the same keys) is reused where the shapes match.
    void AssignTo(nlohmann::json& into) const;
    nlohmann::json ToJson() const;

  private:
    friend class Document;
    Value(const Document* document, uint32_t offset);
    // Where the children of a container start, and how many there are.
    uint32_t FirstChild(uint32_t& count) const;

    const Document* document_;
    uint32_t offset_;
    Tag tag_;
};

class Document {
  public:
    // Reads and checks a whole file of at most `cap.bytes`; false with `problem` filled.
    bool Read(const std::filesystem::path& file, json_document::Problem& problem,
              json_document::FileCap cap);
    // Checks bytes already in memory.
    bool Open(std::string bytes, json_document::Problem& problem);
    Value Root() const { return Value(this, root_); }

  private:
    friend class Value;
    bool Check(json_document::Problem& problem);
    bool CheckValue(uint32_t offset, uint32_t limit, int depth, uint32_t& end,
                    json_document::Problem& problem) const;
    uint32_t U32(size_t at) const;
    // A varint at `at` (checked when the file was opened); `at` moves past it.
    uint64_t Varint(uint32_t& at) const;
    // Where the value at `offset` ends.
    uint32_t End(uint32_t offset) const;
    std::string_view String(uint64_t index) const;

    std::string bytes_;
    uint32_t stringCount_ = 0;
    uint32_t root_ = 0;
};

template <class Fn>
void Value::ForEachElement(Fn&& fn) const {
    uint32_t count = 0;
    uint32_t at = FirstChild(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Value element(document_, at);
        fn(size_t(i), element);
        at = document_->End(at);
    }
}

template <class Fn>
void Value::ForEachMember(Fn&& fn) const {
    uint32_t count = 0;
    uint32_t at = FirstChild(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view key = document_->String(document_->Varint(at));
        const Value member(document_, at);
        fn(key, member);
        at = document_->End(at);
    }
}

// "game.bscene" for "game.json".
std::filesystem::path BinaryPathFor(const std::filesystem::path& jsonFile);

}  // namespace engine::binary_scene

#pragma once
// The cross-promotion list: the publisher's other games, each with a preview video, store
// links and a relative chance of being shown. It is a data asset ("VideoList" in the content
// folder):
//
//   {"type": "CPVideoList", "fields": {"list": [
//     {"name": "Example Game A", "videoClip": "CrossPromo/Meadow", "weight": 2,
//      "iosUrl": "https://store.example.com/ios/a", "androidUrl":
//      "https://store.example.com/android/a"}
//   ]}}
//
// An entry must have a "name"; "weight" defaults to 1; a missing or null video or store link
// is allowed here and makes the button drop the entry with a warning. A store link is https
// or a phone's own store scheme ("market:" for Android, "itms-apps:" for iOS); a link of the
// other phone's scheme is kept, and the URL opener of this platform declines it with a log line.
// An entry with anything else wrong (not an object, no name, an unknown key, a value of the
// wrong type, a weight outside 0..kMaxWeight, a store link of another scheme) is dropped with
// a warning naming the file, the entry's index and the field ("VideoList.json:
// fields.list[2].weight: ..."), and the rest of the list is kept. Only a file that cannot be
// read as a whole (too large, not JSON, "list" not a list) loads nothing, with an error.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/field_codec.hpp"

namespace Kestavo {

// Weights are relative chances, so no list needs more range than this; the bound keeps the
// sum of any list's weights far from float overflow.
inline constexpr float kMaxWeight = 1e6f;

// Finite and within 0..kMaxWeight.
bool IsUsableWeight(float weight);

class VideoAndUrl {
  public:
    VideoAndUrl() = default;
    VideoAndUrl(std::string name, std::string videoClip, float weight, std::string iosUrl,
                std::string androidUrl);

    std::string name;
    // Clip name for the VideoPlayer (the content's videos/<name>.vclip); empty means none.
    std::string videoClip;
    float weight = 1;

    // The store link of the running platform: the iOS one on iOS, otherwise the Android one
    // (which also serves desktops, whose browser opens Play Store pages).
    std::string url() const;

  private:
    std::string iosUrl_;
    std::string androidUrl_;
};

class CPVideoList {
  public:
    std::vector<VideoAndUrl> list;

    int count() const { return static_cast<int>(list.size()); }
    VideoAndUrl& operator[](int i) { return list[static_cast<size_t>(i)]; }
    const VideoAndUrl& operator[](int i) const { return list[static_cast<size_t>(i)]; }
};

// The weighted pick: walking the entries in order, `r` (drawn from [0, sum of weights]) lands
// in the first entry whose weight exceeds what is left of it. When it lands in none (r equal
// to the sum, or every weight 0) the pick stays `previous`.
int PickByWeight(const std::vector<VideoAndUrl>& list, float r, int previous);

}  // namespace Kestavo

namespace engine {

// The asset's list: each entry that cannot be used is dropped with a warning, and the rest are
// kept in order.
template <>
struct FieldCodec<std::vector<Kestavo::VideoAndUrl>>
    : PlainCodec<std::vector<Kestavo::VideoAndUrl>> {
    static void Read(std::vector<Kestavo::VideoAndUrl>& out, const nlohmann::json& j,
                     FieldReader& reader);
};

// A scene field naming a CPVideoList asset, loaded through the current engine's Resources;
// null leaves it unset. A name that loads nothing is an error of the scene file.
template <>
struct FieldCodec<std::shared_ptr<Kestavo::CPVideoList>>
    : PlainCodec<std::shared_ptr<Kestavo::CPVideoList>> {
    static void Read(std::shared_ptr<Kestavo::CPVideoList>& out, const nlohmann::json& j,
                     FieldReader& reader);
};

}  // namespace engine

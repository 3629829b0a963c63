/*
 * Holds the weighted pick and the choice of store link, and reads list entries from JSON. The
 * entry reader takes the name first, because the helpers for the other fields quote it in the
 * FieldError they throw. Both readers write their target only on success or for an allowed null,
 * so a failed read leaves the earlier value in place. The second reader takes an asset name, not
 * inline entries, and loads the list through the current engine.
 */
#include "publisher/crosspromo/cp_video_list.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/platform/device.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/resources.hpp"

namespace Kestavo {

// Zero is usable: the entry stays in the list, but PickByWeight never lands on it, since what is
// left of r is never below 0.
bool IsUsableWeight(float weight) {
    return std::isfinite(weight) && weight >= 0 && weight <= kMaxWeight;
}

VideoAndUrl::VideoAndUrl(std::string name, std::string videoClip, float weight, std::string iosUrl,
                         std::string androidUrl)
    : name(std::move(name)),
      videoClip(std::move(videoClip)),
      weight(weight),
      iosUrl_(std::move(iosUrl)),
      androidUrl_(std::move(androidUrl)) {}

std::string VideoAndUrl::url() const {
    return engine::Device::Get().PlatformName() == "ios" ? iosUrl_ : androidUrl_;
}

// With weights 3, 2, 1 and r = 4.5, the first entry is passed and leaves 1.5, which is below 2, so
// index 1 is picked. Entry order does not change the chances, only the length of the walk.
// `previous` is returned unchecked, so the caller must pass an index that is valid for its own
// use.
int PickByWeight(const std::vector<VideoAndUrl>& list, float r, int previous) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (r < list[i].weight) return static_cast<int>(i);
        r -= list[i].weight;
    }
    return previous;
}

}  // namespace Kestavo

namespace engine {
namespace {

using json_document::Quote;
using nlohmann::json;

constexpr std::array<std::string_view, 5> kEntryKeys = {"name", "videoClip", "weight", "iosUrl",
                                                        "androidUrl"};

// Marked noreturn because callers carry on after a failed check as if the value were good; this
// must always throw.
[[noreturn]] void FailEntry(const std::string& name, std::string_view what) {
    throw FieldError("entry " + Quote(name) + ": " + std::string(what));
}

std::string ReadName(const json& entry) {
    const auto it = entry.find("name");
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        // There is no name to quote yet, so the message describes the entry itself.
        throw FieldError("an entry needs a non-empty \"name\" text, got " + DescribeJson(entry));
    }
    return it->get<std::string>();
}

// Absent and null both mean "none".
std::string ReadOptionalText(const json& entry, const std::string& name, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return "";
    if (!it->is_string()) {
        FailEntry(name,
                  "\"" + std::string(key) + "\" must be a text or null, got " + DescribeJson(*it));
    }
    return it->get<std::string>();
}

std::string ReadStoreLink(const json& entry, const std::string& name, const char* key) {
    std::string url = ReadOptionalText(entry, name, key);
    // An empty link skips the URL check, as a game may be missing from one store; the button later
    // drops the entry only where the running platform's link is the empty one.
    if (url.empty()) return url;
    if (const std::string why = WhyUrlCannotBeOpened(url); !why.empty()) {
        FailEntry(name, "\"" + std::string(key) + "\" " + Quote(url) +
                            " would be refused by the URL opener: " + why);
    }
    return url;
}

float ReadWeight(const json& entry, const std::string& name, FieldReader& reader) {
    const auto it = entry.find("weight");
    // Only an absent key gives the default of 1. Unlike the texts, a null is not taken as absent
    // and goes on to the float codec.
    if (it == entry.end()) return 1;
    float weight = 0;
    try {
        FieldCodec<float>::Read(weight, *it, reader);
    } catch (const FieldError& e) {
        // Thrown anew so that the codec's message also names the entry and the key.
        FailEntry(name, std::string("\"weight\": ") + e.what());
    }
    // Checked after conversion, on the float that will really be used; the message shows the value
    // as written in the file.
    if (!Kestavo::IsUsableWeight(weight)) {
        FailEntry(name, "\"weight\" must be from 0 to " +
                            std::to_string(long(Kestavo::kMaxWeight)) + ", got " +
                            DescribeJson(*it));
    }
    return weight;
}

}  // namespace

void FieldCodec<Kestavo::VideoAndUrl>::Read(Kestavo::VideoAndUrl& out, const json& j,
                                            FieldReader& reader) {
    if (!j.is_object()) {
        throw FieldError(
            "expected an entry {\"name\", \"videoClip\", \"weight\", \"iosUrl\", "
            "\"androidUrl\"}, got " +
            DescribeJson(j));
    }
    const std::string name = ReadName(j);
    // Refusing unknown keys catches misspellings: a "wieght" would otherwise be ignored and leave
    // the weight at 1.
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (std::string_view k : kEntryKeys) known = known || key == k;
        if (!known) {
            FailEntry(name, "unknown key " + Quote(key) +
                                " (name, videoClip, weight, iosUrl, androidUrl)");
        }
    }
    // Filled apart from `out` and moved over last, since each of the reads below can throw.
    Kestavo::VideoAndUrl entry;
    entry.name = name;
    entry.videoClip = ReadOptionalText(j, name, "videoClip");
    entry.weight = ReadWeight(j, name, reader);
    entry.iosUrl_ = ReadStoreLink(j, name, "iosUrl");
    entry.androidUrl_ = ReadStoreLink(j, name, "androidUrl");
    out = std::move(entry);
}

void FieldCodec<std::shared_ptr<Kestavo::CPVideoList>>::Read(
    std::shared_ptr<Kestavo::CPVideoList>& out, const json& j, FieldReader&) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) {
        throw FieldError("expected the name of a CPVideoList asset, got " + DescribeJson(j));
    }
    const std::string name = j.get<std::string>();
    // Tested first because the load below goes through Engine::Current().
    if (!Engine::HasCurrent()) throw FieldError("no engine to load the asset " + Quote(name));
    auto list = Engine::Current().GetService<Resources>().LoadAsset<Kestavo::CPVideoList>(name);
    if (!list) {
        throw FieldError("the CPVideoList asset " + Quote(name) +
                         " could not be loaded (see the message before this one)");
    }
    out = std::move(list);
}

}  // namespace engine

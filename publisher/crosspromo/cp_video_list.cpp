/*
 * Reads a weighted list of games from JSON and picks one entry by weight. The list codec hands the
 * array's elements to ReadEntry, whose helpers throw EntryProblem for a fault confined to one
 * entry; the codec turns that into a warning and goes on with the next element. A FieldError
 * instead leaves the codec and fails the whole field. The shared_ptr codec resolves an asset name
 * through the current engine, so one must exist before such a field is read.
 */
#include "publisher/crosspromo/cp_video_list.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/platform/device.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/resources.hpp"

namespace Kestavo {

// Both ends count as usable. A weight of 0 keeps an entry in the list but out of PickByWeight's
// reach for any r from 0 up.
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

// With weights 2, 1, 3 and r = 2.5, the first entry fails (2.5 < 2) and leaves r = 0.5; the second
// holds (0.5 < 1), so the result is 1.
int PickByWeight(const std::vector<VideoAndUrl>& list, float r, int previous) {
    for (size_t i = 0; i < list.size(); ++i) {
        // The comparison is strict so that r = 0 passes over a leading entry of weight 0.
        if (r < list[i].weight) return static_cast<int>(i);
        r -= list[i].weight;
    }
    // An empty list ends here too. `previous` is returned as given, without a check against the
    // list's size.
    return previous;
}

}  // namespace Kestavo

namespace engine {
namespace {

namespace jd = json_document;
using nlohmann::json;

// The keys ReadEntry accepts. A new field must be added here as well, or entries that use it are
// dropped as having an unknown key.
constexpr std::array<std::string_view, 5> kEntryKeys = {"name", "videoClip", "weight", "iosUrl",
                                                        "androidUrl"};

// What is wrong with one entry: the field it lies in (empty for the entry as a whole) and what.
struct EntryProblem {
    std::string field;
    std::string what;
};

[[noreturn]] void FailEntry(std::string field, const std::string& name, std::string_view what) {
    throw EntryProblem{std::move(field), "entry " + jd::Quote(name) + ": " + std::string(what)};
}

std::string ReadName(const json& entry) {
    const auto it = entry.find("name");
    // The order matters: get_ref throws on a value that is not a string, so the type is tested
    // first.
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        throw EntryProblem{"name",
                           "an entry needs a non-empty \"name\" text, got " + DescribeJson(entry)};
    }
    return it->get<std::string>();
}

// Absent and null both mean "none".
std::string ReadOptionalText(const json& entry, const std::string& name, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return "";
    if (!it->is_string()) FailEntry(key, name, "must be a text or null, got " + DescribeJson(*it));
    return it->get<std::string>();
}

std::string ReadStoreLink(const json& entry, const std::string& name, const char* key) {
    std::string url = ReadOptionalText(entry, name, key);
    // A link that is absent, null or empty is no fault, so it skips the scheme check.
    if (url.empty()) return url;
    if (const std::string why = WhyNotAStoreLink(url); !why.empty()) {
        FailEntry(key, name, jd::Quote(url) + " is not a store link the URL opener takes: " + why);
    }
    return url;
}

float ReadWeight(const json& entry, const std::string& name, FieldReader& reader) {
    const auto it = entry.find("weight");
    // Only an absent weight gets the default. Null is not treated as absent here, unlike in the
    // text fields, and goes to the float codec.
    if (it == entry.end()) return 1;
    float weight = 0;
    try {
        FieldCodec<float>::Read(weight, *it, reader);
    } catch (const FieldError& e) {
        // Rethrown as an EntryProblem because the list's Read catches nothing else: a FieldError
        // would cost the whole list instead of this entry.
        FailEntry("weight", name, e.what());
    }
    if (!Kestavo::IsUsableWeight(weight)) {
        FailEntry("weight", name,
                  "must be from 0 to " + std::to_string(long(Kestavo::kMaxWeight)) + ", got " +
                      DescribeJson(*it));
    }
    return weight;
}

// Throws EntryProblem.
Kestavo::VideoAndUrl ReadEntry(const json& j, FieldReader& reader) {
    if (!j.is_object()) {
        throw EntryProblem{"",
                           "expected an entry {\"name\", \"videoClip\", \"weight\", \"iosUrl\", "
                           "\"androidUrl\"}, got " +
                               DescribeJson(j)};
    }
    // Read before the other fields because their messages quote it.
    const std::string name = ReadName(j);
    for (const auto& [key, value] : j.items()) {
        if (std::find(kEntryKeys.begin(), kEntryKeys.end(), key) == kEntryKeys.end()) {
            FailEntry(key, name, "unknown key (name, videoClip, weight, iosUrl, androidUrl)");
        }
    }
    std::string videoClip = ReadOptionalText(j, name, "videoClip");
    const float weight = ReadWeight(j, name, reader);
    std::string iosUrl = ReadStoreLink(j, name, "iosUrl");
    std::string androidUrl = ReadStoreLink(j, name, "androidUrl");
    return Kestavo::VideoAndUrl(name, std::move(videoClip), weight, std::move(iosUrl),
                                std::move(androidUrl));
}

}  // namespace

void FieldCodec<std::vector<Kestavo::VideoAndUrl>>::Read(std::vector<Kestavo::VideoAndUrl>& out,
                                                         const json& j, FieldReader& reader) {
    if (!j.is_array()) throw FieldError("expected a list, got " + DescribeJson(j));
    std::vector<Kestavo::VideoAndUrl> entries;
    for (size_t i = 0; i < j.size(); ++i) {
        try {
            entries.push_back(ReadEntry(j[i], reader));
        } catch (const EntryProblem& problem) {
            // `i` counts the file's elements, not the kept entries: if element 0 was dropped, a
            // fault in element 1 is still reported at index 1.
            const std::string at = jd::IndexPath("", i);
            WarnAboutFieldValue(reader, problem.field.empty() ? at : jd::KeyPath(at, problem.field),
                                problem.what + "; the entry is dropped");
        }
    }
    // Assigned only at the end, so a thrown FieldError leaves `out` as it was. An empty array, or
    // one whose entries were all dropped, gives an empty list and no error.
    out = std::move(entries);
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
    if (!Engine::HasCurrent()) throw FieldError("no engine to load the asset " + jd::Quote(name));
    auto list = Engine::Current().GetService<Resources>().LoadAsset<Kestavo::CPVideoList>(name);
    if (!list) {
        throw FieldError("the CPVideoList asset " + jd::Quote(name) +
                         " could not be loaded (see the message before this one)");
    }
    out = std::move(list);
}

}  // namespace engine

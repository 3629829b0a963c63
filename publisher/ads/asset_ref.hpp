#pragma once
// A data asset chosen in scene data by its resource name:
//
//   "fields": {"adUnitIDs": "ads/AdUnitIDs.asset"}
//
// The asset is loaded through Resources while the scene is read. A name that does not load
// leaves the reference empty (Resources has logged why, naming the file), so the behaviour
// holding it can fall back or report; only a value that is not a name at all is a scene error.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/field_codec.hpp"
#include "engine/scene/resources.hpp"

namespace Kestavo {

template <class T>
struct AssetRef {
    std::string name;          // as the scene gave it; empty when none was given
    std::shared_ptr<T> asset;  // null when none was given or it did not load

    T* get() const { return asset.get(); }
    T* operator->() const { return asset.get(); }
    explicit operator bool() const { return asset != nullptr; }
};

}  // namespace Kestavo

namespace engine {

template <class T>
struct FieldCodec<Kestavo::AssetRef<T>> : PlainCodec<Kestavo::AssetRef<T>> {
    static void Read(Kestavo::AssetRef<T>& out, const nlohmann::json& j, FieldReader&) {
        if (j.is_null()) {
            out = {};
            return;
        }
        if (!j.is_string()) {
            throw FieldError("expected the resource name of a data asset (a text) or null, got " +
                             DescribeJson(j));
        }
        out.name = j.get<std::string>();
        out.asset = Engine::Current().GetService<Resources>().LoadAsset<T>(out.name);
    }
};

}  // namespace engine

// The two data assets the publisher layer loads by name: the ad unit identifiers
// ("AdUnitIDs.asset") and the cross-promotion list ("VideoList"). The first byte says which
// file the rest is; either loads through Resources or is refused with an error, and a loaded
// list keeps the weight rule the pick relies on.

#include <filesystem>
#include <memory>

#include "engine/bootstrap/engine_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/scene/resources.hpp"
#include "fuzz/fuzz_support.hpp"
#include "publisher/ads/ad_unit_id.hpp"
#include "publisher/crosspromo/cp_video_list.hpp"
#include "publisher/crosspromo/crosspromo_types.hpp"

namespace {

engine::Engine& FuzzEngine() {
    static engine::Engine* e = [] {
        fuzz::QuietLog();
        auto* made = new engine::Engine();
        engine::RegisterEngineTypes();
        Kestavo::RegisterCrossPromoTypes();
        Kestavo::RegisterAdUnitIDAsset();
        made->SetService<engine::Device>(std::make_unique<engine::FakeDevice>(*made));
        // Resources takes only a folder that exists as a root.
        std::filesystem::create_directories(fuzz::ScratchDir() / "assets");
        made->GetService<engine::Resources>().AddRoot(fuzz::ScratchDir() / "assets");
        return made;
    }();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    engine::Resources& resources = FuzzEngine().GetService<engine::Resources>();
    resources.ClearCache();
    std::error_code ignored;
    std::filesystem::remove(fuzz::ScratchDir() / "assets/AdUnitIDs.asset", ignored);
    std::filesystem::remove(fuzz::ScratchDir() / "assets/VideoList.json", ignored);
    const std::string_view bytes = fuzz::AsText(data + 1, size - 1);
    if (data[0] & 1) {
        fuzz::WriteScratchFile("assets/AdUnitIDs.asset", bytes);
        const auto ids = resources.LoadAsset<Kestavo::AdUnitID>(Kestavo::kAdUnitIDsResource);
        if (ids) (void)ids->interstitialAdUnitId();
    } else {
        fuzz::WriteScratchFile("assets/VideoList.json", bytes);
        const auto list = resources.LoadAsset<Kestavo::CPVideoList>("VideoList");
        if (list) {
            for (const Kestavo::VideoAndUrl& entry : list->list) {
                fuzz::Check(Kestavo::IsUsableWeight(entry.weight), "a loaded weight is unusable");
                (void)entry.url();
            }
            (void)Kestavo::PickByWeight(list->list, 0.5f, 0);
        }
    }
    return 0;
}

// Scene and template files, through the loader's public entry points with every type of the
// app registered (as the app loads them). The first byte says which the rest is. A file with
// any problem is refused with one error and leaves the scene as it was.

#include "app/app_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/fake_device.hpp"
#include "engine/scene/scene_file.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

engine::Engine& FuzzEngine() {
    static engine::Engine* e = [] {
        fuzz::QuietLog();
        auto* made = new engine::Engine();
        RegisterAppTypes();
        made->SetService<engine::Device>(std::make_unique<engine::FakeDevice>(*made));
        return made;
    }();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FuzzEngine();
    const bool isTemplate = data[0] & 1;
    const auto file = fuzz::WriteScratchFile(isTemplate ? "template.json" : "scene.json",
                                             fuzz::AsText(data + 1, size - 1));
    engine::Scene scene("fuzz");  // never live: nothing runs
    std::string error;
    if (isTemplate) {
        const engine::SceneObject* root = engine::LoadTemplateFile(file, scene, &error);
        fuzz::Check((root != nullptr) == error.empty(), "a template result and its error disagree");
        fuzz::Check(root != nullptr || scene.Roots().empty(), "a refused template left objects");
    } else {
        const bool loaded = engine::LoadSceneFile(file, scene, &error);
        fuzz::Check(loaded == error.empty(), "a scene result and its error disagree");
        fuzz::Check(loaded || scene.Roots().empty(), "a refused scene left objects");
    }
    return 0;
}

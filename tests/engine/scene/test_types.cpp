/*
 * Supplies the component and asset types that the scene tests fill from files, and the list in
 * which those components record what happens to them. Registration ties the strings used in files
 * to C++ members, so it has to run before a file naming them is loaded.
 */
#include "tests/engine/scene/test_types.hpp"

#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/material_library.hpp"

namespace engine::scene_test {

// Built on first use and returned by reference, so callers clear and extend the one shared list.
std::vector<std::string>& Moments() {
    static std::vector<std::string> moments;
    return moments;
}

void Probe::TakeFloat(float v) {
    // Stream formatting writes 2.5 as "2.5", where std::to_string would give "2.500000".
    std::ostringstream text;
    text << v;
    Record("TakeFloat(" + text.str() + ")");
}

// Listeners run last, so their lines follow the probe's own. The material is looked up only now,
// which shows whether it was defined before creation.
void Probe::OnCreate() {
    Record("create");
    if (!material.empty()) {
        const Material* found = Engine::Current().GetService<MaterialLibrary>().Find(material);
        Record("material " + material +
               (found ? " textured \"" + found->texture + "\"" : " missing"));
    }
    if (pingOnCreate) onPing.Raise();
}

namespace {

void Register() {
    RegisterComponent<Marker>("Marker").Field("value", &Marker::value);
    RegisterComponent<Probe>("Probe")
        .Field("label", &Probe::label)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("flag", &Probe::flag)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("steps", &Probe::steps)
        .Field("range", &Probe::range)
        .Field("buddy", &Probe::buddy)
        .Field("partner", &Probe::partner)
        .Field("marker", &Probe::marker)
        .Field("group", &Probe::group)
        .Field("pingOnCreate", &Probe::pingOnCreate)
        .Field("ease", &Probe::ease)
        .Field("material", &Probe::material)
        .SignalField("onPing", &Probe::onPing)
        .Operation("Ping", &Probe::Ping)
        .Operation("TakeBool", &Probe::TakeBool)
        .Operation("TakeInt", &Probe::TakeInt)
        .Operation("TakeFloat", &Probe::TakeFloat)
        .Operation("TakeText", &Probe::TakeText)
        .Operation("TakeObject", &Probe::TakeObject)
        .Operation("TakeProbe", &Probe::TakeProbe);
    // Files must use the string "AdUnitID", which differs in case from the class name.
    RegisterAsset<AdUnitId>("AdUnitID")
        .Field("android", &AdUnitId::android)
        .Field("ios", &AdUnitId::ios)
        .Field("refreshSeconds", &AdUnitId::refreshSeconds)
        .Field("placements", &AdUnitId::placements)
        .Field("accent", &AdUnitId::accent);
    RegisterAsset<StageTable>("StageTable")
        .Field("goals", &StageTable::goals)
        .Field("speed", &StageTable::speed)
        .Field("anchor", &StageTable::anchor);
}

}  // namespace

void RegisterTestTypes() {
    // The comma expression runs Register() on the first call only, though every fixture calls
    // this.
    static const bool registered = (Register(), true);
    (void)registered;
}

}  // namespace engine::scene_test

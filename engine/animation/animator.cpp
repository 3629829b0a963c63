/*
 * Turns named parameters into a current state and moves that state's playback forward. The codec
 * builds the declarations from JSON; the setters then go through Find and Store into slots_, which
 * runs parallel to them. Store stamps a number from raises_ on a bool turning true and on a
 * trigger being set, and Play stamps one on the latch, so SelectedState only has to pick the
 * highest. Advance folds fired triggers into the latch, selects the state, then moves time and
 * fade. Enabling rebinds the animator and lists it with AnimatorClock, which advances it in the
 * Tweens phase.
 */
#include "engine/animation/animator.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"

namespace engine {

std::string_view KindName(AnimatorParameterKind kind) {
    switch (kind) {
        case AnimatorParameterKind::Bool:
            return "bool";
        case AnimatorParameterKind::Float:
            return "float";
        case AnimatorParameterKind::Int:
            return "int";
        case AnimatorParameterKind::Trigger:
            return "trigger";
    }
    return "unknown";
}

namespace {
std::string WithArticle(AnimatorParameterKind kind) {
    return (kind == AnimatorParameterKind::Int ? "an " : "a ") + std::string(KindName(kind));
}
}  // namespace

// ---- reading declarations ---------------------------------------------------------------

namespace {

AnimatorParameterKind ReadKind(const nlohmann::json& j, const std::string& name) {
    if (!j.is_string()) {
        throw FieldError("parameter \"" + name + "\": \"kind\" must be a text, got " +
                         DescribeJson(j));
    }
    const std::string text = j.get<std::string>();
    // Matching against KindName keeps the accepted spellings and the ones in warnings the same.
    // The match is exact, so "Bool" is refused.
    for (auto kind : {AnimatorParameterKind::Bool, AnimatorParameterKind::Float,
                      AnimatorParameterKind::Int, AnimatorParameterKind::Trigger}) {
        if (text == KindName(kind)) return kind;
    }
    throw FieldError("parameter \"" + name + "\": unknown kind \"" + text +
                     "\" (bool, float, int or trigger)");
}

// The codec of the declared kind does the checking, and the result is then widened to the double
// that all kinds share.
double ReadDefault(const nlohmann::json& j, AnimatorParameterKind kind, const std::string& name,
                   FieldReader& reader) {
    const std::string where = "parameter \"" + name + "\": default ";
    try {
        switch (kind) {
            case AnimatorParameterKind::Bool:
            case AnimatorParameterKind::Trigger: {
                bool b = false;
                FieldCodec<bool>::Read(b, j, reader);
                return b ? 1.0 : 0.0;
            }
            case AnimatorParameterKind::Int: {
                int i = 0;
                FieldCodec<int>::Read(i, j, reader);
                return i;
            }
            case AnimatorParameterKind::Float: {
                float f = 0;
                FieldCodec<float>::Read(f, j, reader);
                return f;
            }
        }
    } catch (const FieldError& e) {
        // The codec's message knows nothing of the parameter, so its name is put in front before
        // the error goes on.
        throw FieldError(where + e.what());
    }
    return 0;
}

}  // namespace

void FieldCodec<AnimatorParameter>::Read(AnimatorParameter& out, const nlohmann::json& j,
                                         FieldReader& reader) {
    if (!j.is_object()) {
        throw FieldError("expected {\"name\", \"kind\", \"default\"}, got " + DescribeJson(j));
    }
    // The name is checked before anything else because the later messages quote it.
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
        throw FieldError("a parameter needs a non-empty \"name\" text, got " + DescribeJson(j));
    }
    // Filled on the side and moved out last, so a declaration that throws leaves `out` as it was.
    AnimatorParameter p;
    p.name = j["name"].get<std::string>();
    for (const auto& [key, value] : j.items()) {
        if (key != "name" && key != "kind" && key != "default") {
            throw FieldError("parameter \"" + p.name + "\": unknown key \"" + key + "\"");
        }
    }
    if (!j.contains("kind")) throw FieldError("parameter \"" + p.name + "\" has no \"kind\"");
    p.kind = ReadKind(j["kind"], p.name);
    if (j.contains("default")) p.defaultValue = ReadDefault(j["default"], p.kind, p.name, reader);
    out = std::move(p);
}

// ---- parameters ---------------------------------------------------------------------------

void Animator::Rebind() {
    // Warnings already given stay in warned_, so binding again does not repeat them.
    if (parameters.size() > 1) WarnDuplicates();  // most animators declare none or one
    latched_.clear();
    // The latch and the counter go back to 0 together with the slots, since raise numbers can only
    // be compared within one bind.
    latchedAt_ = 0;
    raises_ = 0;
    // Every enable comes here, thousands of times when a stage is switched: the lists and the
    // playback's names are refilled in place, keeping their memory from the last bind.
    const size_t count = parameters.size();
    slots_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // With IsRun and IsJump both true by default, they get 1 and 2, and Jump is selected. A
        // non-zero float uses up a number too, which leaves the order of the others unchanged.
        const double value = parameters[i].defaultValue;
        // Bools true by default count as raised in the order they are declared.
        slots_[i] = {value, value != 0 ? ++raises_ : 0};
    }
    // Playback starts in the default state even when a bool is true by default; the next Advance
    // then changes to that bool's state.
    playback_.state = defaultState;
    playback_.time = 0;
    playback_.previous.clear();
    playback_.previousTime = 0;
    playback_.weight = 1;
}

void Animator::OnEnable() {
    Rebind();
    // An animator disabled and enabled again between two clock passes is still listed. The flag
    // keeps it from being added twice and advanced twice a frame.
    if (!clocked_) Engine::Current().GetService<AnimatorClock>().Add(*this);
}

// ---- states -------------------------------------------------------------------------------

std::string_view Animator::StateOf(const AnimatorParameter& p) {
    // The result is a view into p.name and lasts only as long as that text. A bare "Is" names no
    // state and gives an empty view.
    const bool drivesState =
        p.kind == AnimatorParameterKind::Bool || p.kind == AnimatorParameterKind::Trigger;
    if (!drivesState || p.name.size() <= 2 || !p.name.starts_with("Is")) return {};
    return std::string_view(p.name).substr(2);
}

std::string Animator::CurrentState() const {
    return std::string(SelectedState());
}

// Starts from the latch and lets each true driving parameter with an equal or higher raise number
// take over. With the latch at 3, IsRun raised at 2 and IsJump at 4, the answer is Jump; once
// IsJump turns false it is the latched state again.
std::string_view Animator::SelectedState() const {
    std::string_view state = latched_;
    uint64_t at = latchedAt_;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string_view driven = StateOf(parameters[i]);
        if (driven.empty() || Value(static_cast<int>(i)) == 0) continue;
        // A parameter without a slot counts as raised at 0. The >= below still lets it beat an
        // unused latch, and among several such parameters the last declared wins.
        const uint64_t raised = i < slots_.size() ? slots_[i].raisedAt : 0;
        if (raised >= at) {
            state = driven;
            at = raised;
        }
    }
    // The default applies only when nothing was raised. Play with an empty text has a number above
    // 0, so it selects the empty name instead.
    return at == 0 && state.empty() ? std::string_view(defaultState) : state;
}

void Animator::Play(std::string state) {
    latched_ = std::move(state);
    // A fresh number outranks everything raised so far, while a bool that turns true later
    // outranks this in turn.
    latchedAt_ = ++raises_;
}

// Triggers must be taken in before the state is selected, and the state entered before time moves,
// so a newly entered state already gets this call's step.
void Animator::Advance(float seconds) {
    // Fired state triggers are used up here; the latest of them holds its state.
    for (size_t i = 0; i < parameters.size() && i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (parameters[i].kind != AnimatorParameterKind::Trigger || slot.value == 0) continue;
        const std::string_view driven = StateOf(parameters[i]);
        // A trigger that drives no state is left set for ConsumeTrigger or ResetTrigger.
        if (driven.empty()) continue;
        // The highest number wins whatever the order of declaration. If a trigger was set at 3 and
        // Play called at 4, Play's state stays, yet the trigger is still used up.
        if (slot.raisedAt > latchedAt_) {
            latched_ = driven;
            latchedAt_ = slot.raisedAt;
        }
        slot.value = 0;
    }
    // A view into the declarations, the latch or the default: no copy unless the state changed.
    const std::string_view state = SelectedState();
    // Only a different name restarts playback; raising the playing state again lets its time run
    // on. The view never points into playback_, so the swap cannot change the text it shows.
    if (state != playback_.state) {
        // Swapped, not moved: each name keeps a buffer for the next long one.
        std::swap(playback_.previous, playback_.state);
        // A change in the middle of a fade drops the oldest state at once: going from A to B and
        // then to C fades B into C.
        playback_.previousTime = playback_.time;
        playback_.state.assign(state);
        playback_.time = 0;
        playback_.weight = 0;
    }
    // A negative speed holds playback still, since time never runs backwards.
    const float step = std::max(seconds * speed, 0.0f);
    playback_.time += step;
    if (playback_.previous.empty()) return;
    playback_.previousTime += step;
    // With a crossfade of 0.15 and steps of 0.1, the weight is about 0.67 after the first call and
    // capped at 1 after the second. A length of 0 or less ends the fade in the call that began it.
    playback_.weight =
        crossfadeSeconds > 0 ? std::min(playback_.weight + step / crossfadeSeconds, 1.0f) : 1.0f;
    if (playback_.weight >= 1.0f) playback_.previous.clear();
}

// Does not look for an existing entry; the caller checks clocked_ first.
void AnimatorClock::Add(Animator& animator) {
    animator.clocked_ = true;
    animators_.emplace_back(&animator);
}

// The removal test also does the advancing. It runs exactly once per entry, so each listed
// animator moves one step per pass.
void AnimatorClock::OnPhase(Phase phase) {
    if (phase != Phase::Tweens) return;
    const float delta = engine_.clock().delta;
    // Animators that went away or were disabled leave the list; enabling lists them again.
    std::erase_if(animators_, [delta](const Ref<Animator>& ref) {
        Animator* animator = ref.Get();
        if (!animator) return true;
        if (!animator->IsActiveAndEnabled()) {
            // Without this reset OnEnable would take the animator as still listed, and it would
            // never advance again.
            animator->clocked_ = false;
            return true;
        }
        animator->Advance(delta);
        return false;
    });
}

// The first parameter of that name decides. If its kind is wrong, a later duplicate of the right
// kind is not looked for. The index holds only until `parameters` changes.
int Animator::Find(std::string_view name, AnimatorParameterKind kind) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        const AnimatorParameter& p = parameters[i];
        if (p.name != name) continue;
        if (p.kind == kind) return static_cast<int>(i);
        WarnOnce(name, "parameter \"" + std::string(name) + "\" is " + WithArticle(p.kind) +
                           ", not " + WithArticle(kind) + "; ignored");
        return -1;
    }
    WarnOnce(name, "no parameter \"" + std::string(name) + "\" is declared; ignored");
    return -1;
}

// Needs an index that is valid in `parameters`, such as one from Find.
double Animator::Value(int index) const {
    const auto i = static_cast<size_t>(index);
    return i < slots_.size() ? slots_[i].value : parameters[i].defaultValue;
}

// Missing slots up to the index are first filled with their defaults and raise number 0: with two
// slots, storing at index 4 adds slots 2, 3 and 4.
void Animator::Store(int index, double value) {
    const auto i = static_cast<size_t>(index);
    while (slots_.size() <= i) slots_.push_back({parameters[slots_.size()].defaultValue, 0});
    Slot& slot = slots_[i];
    // Must be worked out before the value is overwritten. A trigger counts as raised each time it
    // is set, a bool only on turning true, so calling SetBool with true every frame does not take
    // the state back from a later trigger.
    const bool raised =
        parameters[i].kind == AnimatorParameterKind::Trigger
            ? value != 0
            : parameters[i].kind == AnimatorParameterKind::Bool && value != 0 && slot.value == 0;
    if (raised) slot.raisedAt = ++raises_;
    slot.value = value;
}

void Animator::WarnOnce(std::string_view name, const std::string& text) const {
    // Keyed by name alone, so a name reported as a duplicate is not reported again for a wrong
    // kind.
    if (!warned_.emplace(name).second) return;
    Log::Warning("Animator on " + Object().Path() + ": " + text);
}

void Animator::WarnDuplicates() const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (parameters[k].name != parameters[i].name) continue;
            WarnOnce(parameters[i].name, "parameter \"" + parameters[i].name +
                                             "\" is declared more than once; the first counts");
            // One earlier match is enough to report this entry.
            break;
        }
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Find(name, AnimatorParameterKind::Bool); i >= 0) Store(i, value ? 1 : 0);
}

bool Animator::GetBool(std::string_view name) const {
    int i = Find(name, AnimatorParameterKind::Bool);
    return i >= 0 && Value(i) != 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = Find(name, AnimatorParameterKind::Float); i >= 0) Store(i, value);
}

float Animator::GetFloat(std::string_view name) const {
    int i = Find(name, AnimatorParameterKind::Float);
    // The double came from a float, so the cast back loses nothing.
    return i >= 0 ? static_cast<float>(Value(i)) : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (int i = Find(name, AnimatorParameterKind::Int); i >= 0) Store(i, value);
}

int Animator::GetInteger(std::string_view name) const {
    int i = Find(name, AnimatorParameterKind::Int);
    return i >= 0 ? static_cast<int>(Value(i)) : 0;
}

void Animator::SetTrigger(std::string_view name) {
    if (int i = Find(name, AnimatorParameterKind::Trigger); i >= 0) Store(i, 1);
}

void Animator::ResetTrigger(std::string_view name) {
    // Resetting before the next Advance keeps the trigger's state from being entered; after it,
    // the latch already holds that state.
    if (int i = Find(name, AnimatorParameterKind::Trigger); i >= 0) Store(i, 0);
}

bool Animator::IsTriggerSet(std::string_view name) const {
    int i = Find(name, AnimatorParameterKind::Trigger);
    // For a trigger that drives a state this is true only until the next Advance, which clears it.
    return i >= 0 && Value(i) != 0;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    int i = Find(name, AnimatorParameterKind::Trigger);
    // The check comes first so that a trigger that is not set reports false and nothing is stored.
    if (i < 0 || Value(i) == 0) return false;
    Store(i, 0);
    return true;
}

}  // namespace engine

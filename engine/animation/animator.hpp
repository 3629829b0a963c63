#pragma once
// Animation state of an object: named parameters the game sets (bools, floats, integers and
// triggers, declared in data with their defaults), the current state name and the playback
// speed. Clips and drawing come later; game code and tests read the state from here.
//
// Every enable (the object becoming active again after a deactivation, or the component being
// re-enabled) starts over from the default state and the declared defaults, as does Rebind().
// Values set while the animator is inactive are therefore dropped at activation.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/field_codec.hpp"

namespace engine {

enum class AnimatorParameterKind : uint8_t { Bool, Float, Int, Trigger };

// "bool", "float", "int" or "trigger".
std::string_view KindName(AnimatorParameterKind kind);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterKind kind = AnimatorParameterKind::Bool;
    // One number for every kind: exact for every int and float; for bools and triggers
    // anything but 0 is true / set.
    double defaultValue = 0;

    bool operator==(const AnimatorParameter&) const = default;
};

// Written as {"name": "Speed", "kind": "float", "default": 1.5}; "default" may be left out
// (false / 0) and must match the kind: true or false for bools and triggers, a whole number
// for ints.
template <>
struct FieldCodec<AnimatorParameter> : PlainCodec<AnimatorParameter> {
    static void Read(AnimatorParameter& out, const nlohmann::json& j, FieldReader&);
};

class Animator : public Component {
  public:
    std::vector<AnimatorParameter> parameters;
    std::string defaultState;
    float speed = 1;

    // An undeclared name, or one of another kind, is a mistake in the calling code: it is
    // logged once per name (with the object's path) and the call does nothing; getters then
    // answer false / 0.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    // A trigger stays set until it is consumed or reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    // True, and the trigger reset, if it was set.
    bool ConsumeTrigger(std::string_view name);

    const std::string& CurrentState() const { return state_ ? *state_ : defaultState; }
    void Play(std::string state) { state_ = std::move(state); }
    // Back to the default state and every parameter's default.
    void Rebind();

  protected:
    void OnEnable() override { Rebind(); }

  private:
    // The index of the declared parameter of that name and kind, or -1 after the warning.
    int Find(std::string_view name, AnimatorParameterKind kind) const;
    double Value(int index) const;
    void Store(int index, double value);
    void WarnOnce(std::string_view name, const std::string& text) const;
    void WarnDuplicates() const;

    // Parallel to `parameters`; shorter while parameters declared since the last Rebind still
    // read their defaults.
    std::vector<double> values_;
    std::optional<std::string> state_;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace engine

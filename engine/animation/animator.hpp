#pragma once
// Animation state of an object: named parameters the game sets (bools, floats, integers and
// triggers, declared in data with their defaults), the current state and its playback. Game
// code and tests read the state from here; the renderer samples the clip of the playing
// state's name from the object's mesh (clip_player.hpp).
//
// The states follow the parameters by name: a bool "Is" + S that is true, or a trigger
// "Is" + S that has fired, puts the animator in state S ("IsRun" -> "Run"); the one raised
// most recently wins (a bool when it turns true, a trigger when it is set, Play() when it is
// called), and with none raised the state is the default one. A fired trigger keeps its state
// until something else is raised. Parameters without the "Is" prefix drive no state.
//
// Playback advances once a frame by the scaled frame time times `speed` (AnimatorClock): the
// state's time runs from 0 when it is entered, and the state it left fades out over
// `crossfadeSeconds` of that playback time (so speed 0 freezes a fade as well as the clip).
//
// Every enable (the object becoming active again after a deactivation, or the component being
// re-enabled) starts over from the default state at time 0, with no fade, and the declared
// defaults, as does Rebind(). Values set while the animator is inactive are therefore dropped
// at activation.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"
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

// Where the playing clips stand; read by the renderer.
struct AnimatorPlayback {
    std::string state;
    float time = 0;  // seconds of playback since `state` was entered
    // The state being faded out of, empty when none, and its own playback time.
    std::string previous;
    float previousTime = 0;
    // Weight of `state` over `previous`: 0 just after a change, 1 once the fade is done.
    float weight = 1;
};

class Animator : public Component {
  public:
    std::vector<AnimatorParameter> parameters;
    std::string defaultState;
    float speed = 1;
    // Length of the blend from one state's clip to the next, in seconds of playback.
    float crossfadeSeconds = 0.15f;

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

    // The state the parameters select now (see the top of this file); playback enters it at
    // the next Advance.
    std::string CurrentState() const;
    // Goes to `state` as if a trigger for it had fired.
    void Play(std::string state);
    // Back to the default state and every parameter's default.
    void Rebind();

    // Takes in the fired state triggers, enters the current state if it changed (fading out
    // of the one playing) and moves playback on by `seconds` x speed. AnimatorClock calls it
    // once a frame with the scaled frame time.
    void Advance(float seconds);
    const AnimatorPlayback& Playback() const { return playback_; }

  protected:
    void OnEnable() override;

  private:
    // CurrentState() without the copy: a view into latched_, a parameter's name or
    // defaultState.
    std::string_view SelectedState() const;
    // The index of the declared parameter of that name and kind, or -1 after the warning.
    int Find(std::string_view name, AnimatorParameterKind kind) const;
    double Value(int index) const;
    void Store(int index, double value);
    void WarnOnce(std::string_view name, const std::string& text) const;
    void WarnDuplicates() const;

    // The state a bool or trigger parameter drives, or empty.
    static std::string_view StateOf(const AnimatorParameter& p);

    struct Slot {
        double value = 0;
        // When the bool last turned true or the trigger was last set, counted in raises since
        // the last Rebind.
        uint64_t raisedAt = 0;
    };
    // Parallel to `parameters` (one list, so a first enable allocates once); shorter while
    // parameters declared since the last Rebind still read their defaults.
    std::vector<Slot> slots_;
    uint64_t raises_ = 0;
    // The state a fired trigger or Play() chose, and when; empty when none.
    std::string latched_;
    uint64_t latchedAt_ = 0;
    AnimatorPlayback playback_;
    bool clocked_ = false;  // listed in the AnimatorClock
    mutable std::set<std::string, std::less<>> warned_;

    friend class AnimatorClock;
};

// Advances every enabled Animator once a frame, after the behaviours' frame moment, by the
// scaled frame time (so time scale 0, as while an interstitial is up, stops every clip).
// Made by the first animator that is enabled.
class AnimatorClock : public System {
  public:
    explicit AnimatorClock(Engine& engine) : engine_(engine) {}
    void OnPhase(Phase phase) override;
    void Add(Animator& animator);

  private:
    Engine& engine_;
    std::vector<Ref<Animator>> animators_;
};

}  // namespace engine

#pragma once
// The publisher's access reporter, and the one place the game gets its custom user id from.
//
//   Kestavo::RegisterPelloraStartupHook();        // once, in the app, before the engine starts
//   std::string id = Kestavo::Pellora::CustomUserID();   // as stored; made as 32 hex digits
//
// The start-up hook builds the reporter before the first scene loads: it asks for the device
// identity and the install referrer and, once both are ready, posts today's access report if
// none was delivered yet this UTC day (see accessor.hpp). Reading CustomUserID before the hook
// has run starts the reporter at that moment; the hook then starts it over. The state belongs
// to the current engine, so every engine (every test) starts with none.

#include <memory>
#include <string>

#include "engine/core/statics.hpp"

namespace Kestavo {

class Identifier;
class Referrer;
class Accessor;

class Pellora {
  public:
    // The start-up hook's work.
    static void AfterSceneLoad();
    static std::string CustomUserID();

  private:
    static void initialize();
    static void OnIdentifierReady();
    static void OnReferrerReady();
    static void TryToSetAccessReady();
    static bool IsReadyToAccess();
    static void OnAccessReady();

    static engine::GameStatic<std::shared_ptr<Identifier>> identifier;
    static engine::GameStatic<std::shared_ptr<Referrer>> referrer;
    static engine::GameStatic<std::shared_ptr<Accessor>> accessor;
};

// The name the hook is registered under with engine::AddStartupHook.
inline constexpr const char* kPelloraStartupHook = "Kestavo.Pellora";

// Registers Pellora::AfterSceneLoad as a start-up hook; registering again changes nothing.
void RegisterPelloraStartupHook();

}  // namespace Kestavo

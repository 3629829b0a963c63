/*
 * Builds an identifier, a referrer and an accessor, and calls the accessor when the first two both
 * report ready. Both ready callbacks end in the same check, so the answers may come in either
 * order. AfterSceneLoad always builds a new set, while CustomUserID does so only when no
 * identifier exists yet.
 */
#include "publisher/access/pellora.hpp"

#include "engine/log/log.hpp"
#include "publisher/access/accessor.hpp"
#include "publisher/access/identifier.hpp"
#include "publisher/access/referrer.hpp"

namespace Kestavo {

engine::GameStatic<std::shared_ptr<Identifier>> Pellora::identifier{nullptr};
engine::GameStatic<std::shared_ptr<Referrer>> Pellora::referrer{nullptr};
engine::GameStatic<std::shared_ptr<Accessor>> Pellora::accessor{nullptr};

void Pellora::AfterSceneLoad() {
    initialize();
}

std::string Pellora::CustomUserID() {
    if (!identifier.Get()) initialize();
    return identifier.Get()->CustomUser();
}

void Pellora::initialize() {
    engine::Log::Info("[PELLORA] INIT");
    // The old objects go first, so an answer still on its way to them is dropped.
    accessor = nullptr;
    identifier = std::make_shared<Identifier>(OnIdentifierReady);
    referrer = std::make_shared<Referrer>(OnReferrerReady);
    // Must exist before the initialize calls below: Referrer reports ready from inside its own,
    // and OnAccessReady then looks for the accessor.
    accessor = std::make_shared<Accessor>(*identifier.Get(), *referrer.Get());
    // Keep the objects alive through the calls below even if a callback starts over.
    const std::shared_ptr<Identifier> keepIdentifier = identifier;
    const std::shared_ptr<Referrer> keepReferrer = referrer;
    keepIdentifier->initialize();
    keepReferrer->initialize();
}

void Pellora::OnIdentifierReady() {
    TryToSetAccessReady();
}

void Pellora::OnReferrerReady() {
    TryToSetAccessReady();
}

void Pellora::TryToSetAccessReady() {
    if (IsReadyToAccess()) OnAccessReady();
}

bool Pellora::IsReadyToAccess() {
    return identifier.Get() && referrer.Get() && identifier.Get()->IsIdentifierReady() &&
           referrer.Get()->IsReferrerReady();
}

void Pellora::OnAccessReady() {
    // The local copy keeps the accessor alive during Access even if initialize replaces the static
    // meanwhile.
    if (const std::shared_ptr<Accessor> current = accessor) current->Access();
}

void RegisterPelloraStartupHook() {
    engine::AddStartupHook(kPelloraStartupHook, [] { Pellora::AfterSceneLoad(); });
}

}  // namespace Kestavo

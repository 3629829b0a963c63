#pragma once
// Background buildings, one per statue in statue order, switched by how many statues are
// finished: a `Gold` container shows one building per finished statue, a `Back` container
// hides as many placeholders. Evaluated before the first frame and at every next stage.

#include "engine/core/behaviour.hpp"
#include "engine/core/report_once.hpp"

class BGManager : public engine::Behaviour {
  public:
    enum class Type { Back = 0, Gold = 1 };

    Type myType = Type::Back;  // scene value

    void OnOffStageBuilding();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    bool KnownType() const { return myType == Type::Back || myType == Type::Gold; }

    engine::ReportOnce report_{*this};
};

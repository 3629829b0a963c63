#pragma once
// Colour themes: entry k of every table belongs to theme k. Stages with layout index 0, 1
// and 2 use themes 0, 1 and 2; later stages a random theme, never the one applied last.

#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"

class ColorManager : public engine::Behaviour {
  public:
    static constexpr int kThemeCount = 3;

    std::vector<engine::Rgba8> main;
    std::vector<engine::Rgba8> main_Emission;
    std::vector<engine::Rgba8> plane;
    std::vector<engine::Rgba8> plane_Emission;
    std::vector<engine::Rgba8> side;
    std::vector<engine::Rgba8> side_Emission;
    std::vector<engine::Rgba8> fogCol;
    std::vector<std::string> skyMats;  // material names, one per theme
    std::vector<std::string> mats;     // the three re-coloured materials: main, plane, side
    engine::Ref<engine::Camera> mainCam;
    int lastNum = -1;
    int randomNum = -1;

    void SetBGColor();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    void Apply(int theme);

    // Every table has an entry per theme and there are the three materials (checked at
    // creation); otherwise no theme is applied.
    bool themesComplete_ = false;
    engine::ReportOnce report_{*this};
};

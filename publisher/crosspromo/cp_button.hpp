#pragma once
// The cross-promotion button: it plays the preview of one of the publisher's other games,
// picked at random by weight, and a tap opens that game's store page. A new game is picked
// each time the button is enabled and each time the application gets focus back; the pick
// stays put in between, so a tap always leads to the game on screen.
//
// Scene layout: the button's object holds the VideoPlayer (listed before CPButton, so that
// the player is already enabled when the button's enabled moment plays it) and CPButton; the
// Button that takes the taps is on that object or one of its children.
//
// At creation the list (the "VideoList" asset unless the scene names one) is cleaned in place:
// entries without a store link for this platform or without a video are dropped with a
// warning, and the rest are ordered heaviest first. An empty list removes the whole button.

#include <cstdint>
#include <memory>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/video/video_player.hpp"
#include "publisher/crosspromo/cp_video_list.hpp"

namespace Kestavo {

class CPButton : public engine::Behaviour {
  public:
    // Set in the scene, else the player on this object.
    engine::Ref<engine::VideoPlayer> _vp;
    // Set in the scene (by asset name) or in code, else the "VideoList" asset. Shared with
    // every other user of the asset, and cleaned in place at creation.
    std::shared_ptr<CPVideoList> _videoList;

    // The entry on screen, and the one a tap opens.
    int32_t MediaIndex() const { return _mediaIndex; }

    // Picks an entry by weight and plays its video.
    void shuffleVideo();
    void stopPlayback();
    // Opens the store page of the entry on screen through the platform's safe URL opener.
    void linkToStore();

  protected:
    void OnCreate() override;
    void OnEnable() override { shuffleVideo(); }
    void OnDisable() override { stopPlayback(); }
    void OnFocus(bool focused) override;

  private:
    void DropUnusableEntries();
    void ListenToButton();
    bool HasEntry(int index) const;

    int32_t _mediaIndex = 0;
};

}  // namespace Kestavo

/*
 * Picks a cross-promotion entry by weight, plays its clip and opens its store page on a tap.
 * OnCreate settles the list and the player, drops unusable entries, sorts the rest and connects
 * the button. After that shuffleVideo sets _mediaIndex, which linkToStore reads, so the tap
 * follows the latest pick. _mediaIndex is a position in the list, so reordering or erasing entries
 * after a pick would make it point to another game.
 */
#include "publisher/crosspromo/cp_button.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/platform/device.hpp"
#include "engine/scene/resources.hpp"
#include "engine/settings/utf8.hpp"
#include "engine/ui/button.hpp"

namespace Kestavo {

void CPButton::OnCreate() {
    if (!_videoList) {
        _videoList =
            engine::Engine::Current().GetService<engine::Resources>().LoadAsset<CPVideoList>(
                "VideoList");
    }
    // A player set in the scene wins over the one on this object. Having none is not fatal: picks
    // and taps still work without a preview.
    if (!_vp) _vp = Object().GetComponent<engine::VideoPlayer>();
    if (!_vp) {
        engine::Log::Warning("CPButton on " + engine::EscapeForLog(Object().Path(), 200) +
                             ": no VideoPlayer set or on this object; no preview will play");
    }
    if (_videoList) {
        // Must come before the sort: a NaN weight compares false with everything and would break
        // the ordering std::stable_sort relies on.
        DropUnusableEntries();
        // Stable, on a strict ordering: entries of equal weight keep the asset's order.
        std::stable_sort(
            _videoList->list.begin(), _videoList->list.end(),
            [](const VideoAndUrl& a, const VideoAndUrl& b) { return a.weight > b.weight; });
    }
    // Covers both a list that did not load and one that the cleaning above left empty.
    if (!_videoList || _videoList->count() == 0) {
        engine::Log::Error("No CP video and url found!");
        engine::Destroy(&Object());
        return;
    }
    ListenToButton();
}

void CPButton::DropUnusableEntries() {
    std::vector<VideoAndUrl>& list = _videoList->list;
    // Walks from the back so that erasing entry i shifts only entries already checked. The test
    // i-- > 0 stops an unsigned index from wrapping and does nothing for an empty list.
    for (size_t i = list.size(); i-- > 0;) {
        const VideoAndUrl& entry = list[i];
        // The name comes from the asset file; a control character in it must not reach the log.
        const std::string name = engine::EscapeForLog(entry.name, 200);
        if (entry.url().empty() || entry.videoClip.empty()) {
            engine::Log::Warning("Removing " + name +
                                 " because it does not contain store url or video");
        } else if (!IsUsableWeight(entry.weight)) {
            // Only a list built in code gets here: the asset loader drops such entries.
            engine::Log::Warning("Removing " + name + " because its weight " +
                                 std::to_string(entry.weight) + " is not a number from 0 to " +
                                 std::to_string(long(kMaxWeight)));
        } else {
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CPButton::ListenToButton() {
    engine::Button* button = Object().GetComponentInChildren<engine::Button>();
    if (!button) {
        engine::Log::Warning("CPButton on " + engine::EscapeForLog(Object().Path(), 200) +
                             ": no Button on this object or its children; taps will not open "
                             "the store");
        return;
    }
    // Connected once, at creation; the handler looks up the current entry at each tap, so a new
    // pick needs no new connection.
    button->onClick.Add(this, &CPButton::linkToStore);
}

// With three entries, indexes 0 to 2 pass. Callers check here before indexing because code outside
// can replace or shorten the public list.
bool CPButton::HasEntry(int index) const {
    return _videoList && index >= 0 && index < _videoList->count();
}

void CPButton::shuffleVideo() {
    if (!_videoList || _videoList->count() == 0) return;
    float total = 0;
    // The weights need not add up to 1: for weights 3 and 1 the draw is made over a range of 4.
    for (const VideoAndUrl& entry : _videoList->list) total += entry.weight;
    const float r = engine::SharedRandom().Range(0.0f, total);
    // The list may have been shortened in code since the last pick.
    const int previous = HasEntry(_mediaIndex) ? _mediaIndex : 0;
    _mediaIndex = PickByWeight(_videoList->list, r, previous);
    // The pick is already stored, so without a player a tap still opens the chosen game's page.
    if (!_vp) return;
    _vp->clip = (*_videoList)[_mediaIndex].videoClip;
    _vp->Play();
}

void CPButton::stopPlayback() {
    if (_vp) _vp->Stop();
}

void CPButton::linkToStore() {
    if (!HasEntry(_mediaIndex)) return;
    engine::Device::Get().OpenUrl((*_videoList)[_mediaIndex].url());
}

// Regaining focus makes a fresh pick instead of resuming the stopped clip, so the game on offer
// may change.
void CPButton::OnFocus(bool focused) {
    if (focused) {
        shuffleVideo();
    } else {
        stopPlayback();
    }
}

}  // namespace Kestavo

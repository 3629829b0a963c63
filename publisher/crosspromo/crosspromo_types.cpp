/*
 * Registers the video list as an asset and the button as a component, under the names that content
 * files use.
 */
#include "publisher/crosspromo/crosspromo_types.hpp"

#include "engine/core/registry.hpp"
#include "publisher/crosspromo/cp_button.hpp"
#include "publisher/crosspromo/cp_video_list.hpp"

namespace Kestavo {

void RegisterCrossPromoTypes() {
    // The entries inside "list" are read by the VideoAndUrl codec, which checks each one.
    engine::RegisterAsset<CPVideoList>("CPVideoList").Field("list", &CPVideoList::list);
    engine::RegisterComponent<CPButton>("CPButton")
        .Field("_vp", &CPButton::_vp)
        .Field("_videoList", &CPButton::_videoList)
        .Operation("shuffleVideo", &CPButton::shuffleVideo)
        .Operation("stopPlayback", &CPButton::stopPlayback)
        .Operation("linkToStore", &CPButton::linkToStore);
}

}  // namespace Kestavo

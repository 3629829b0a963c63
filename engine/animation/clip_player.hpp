#pragma once
// Turns an Animator's playback into the joint matrices a mesh is drawn with: the clip named
// like the playing state, blended with the clip of the state being faded out of at the
// playback's weight. A state whose name no clip of the mesh has holds the rest pose (said
// once per mesh and state), so a state the model does not animate yet still draws.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/animation/clip.hpp"

namespace engine {

class ClipPlayer {
  public:
    // Fills `skin` with one matrix per joint (world x inverse bind, in the mesh's space) for
    // `playback` on the skeleton and clips of the mesh called `meshName`.
    void SkinMatrices(const AnimatorPlayback& playback, std::span<const SkeletonJoint> skeleton,
                      const std::vector<AnimationClip>& clips, std::string_view meshName,
                      std::vector<Mat4>& skin);

  private:
    // The state's poses at `time`: its clip's, or the rest poses.
    std::vector<JointPose> StatePoses(std::string_view state, float time,
                                      std::span<const SkeletonJoint> skeleton,
                                      const std::vector<AnimationClip>& clips,
                                      std::string_view meshName);

    std::set<std::string, std::less<>> reported_;
};

}  // namespace engine

/*
 * Computes skin matrices from a playback record in three steps: sample the playing state, blend in
 * the state being left while a fade runs, then turn the joint poses into matrices. The only thing
 * kept between calls is the set of missing clips already logged.
 */
#include "engine/animation/clip_player.hpp"

#include "engine/animation/clip_sampler.hpp"
#include "engine/log/log.hpp"

namespace engine {

std::vector<JointPose> ClipPlayer::StatePoses(std::string_view state, float time,
                                              std::span<const SkeletonJoint> skeleton,
                                              const std::vector<AnimationClip>& clips,
                                              std::string_view meshName) {
    if (const AnimationClip* clip = FindClip(clips, state))
        return SampleClip(*clip, skeleton, time);
    // The line break keeps the pairs apart: mesh "ab" with state "c" must not share a key with
    // mesh "a" and state "bc".
    std::string key = std::string(meshName) + "\n" + std::string(state);
    if (reported_.insert(std::move(key)).second) {
        Log::Info("Animation: mesh \"" + std::string(meshName) + "\" has no clip \"" +
                  std::string(state) + "\"; that state holds the rest pose");
    }
    return RestPoses(skeleton);
}

void ClipPlayer::SkinMatrices(const AnimatorPlayback& playback,
                              std::span<const SkeletonJoint> skeleton,
                              const std::vector<AnimationClip>& clips, std::string_view meshName,
                              std::vector<Mat4>& skin) {
    std::vector<JointPose> poses =
        StatePoses(playback.state, playback.time, skeleton, clips, meshName);
    if (!playback.previous.empty() && playback.weight < 1.0f) {
        const std::vector<JointPose> from =
            StatePoses(playback.previous, playback.previousTime, skeleton, clips, meshName);
        poses = Crossfade(from, poses, playback.weight);
    }
    // The qualifier is needed because the member of the same name hides the free function.
    skin = engine::SkinMatrices(skeleton, JointWorldMatrices(skeleton, poses));
}

}  // namespace engine

#pragma once
// Renders a sound source into samples: each note's oscillator, pitch sweep, envelope and
// filter, mixed; then faded at both ends and scaled to the source's peak. Deterministic: the
// same source gives the same samples, bit for bit.

#include <cstdint>
#include <vector>

#include "tools/sfxbuild/sound_source.hpp"

namespace sfxbuild {

// The mix, before fading and scaling, one float per sample.
std::vector<double> Mix(const SoundSource& sound);
// Fades in and out over `fade` seconds (a half cosine, so the ends start and stop at zero) and
// scales so that the loudest sample is `peak` of full scale. An all-silent mix stays silent.
std::vector<std::int16_t> Finish(std::vector<double> mix, const SoundSource& sound);

}  // namespace sfxbuild

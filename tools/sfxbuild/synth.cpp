#include "tools/sfxbuild/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sfxbuild {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Softens the jump of a square or saw wave over one sample either side, which keeps the
// harmonics above the Nyquist frequency from folding back as harsh tones (PolyBLEP).
double Blep(double phase, double step) {
    if (phase < step) {
        const double t = phase / step;
        return t + t - t * t - 1;
    }
    if (phase > 1 - step) {
        const double t = (phase - 1) / step;
        return t * t + t + t + 1;
    }
    return 0;
}

// White noise from a 32-bit xorshift: the same seed, the same noise.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483647.5 - 1;
    }

  private:
    std::uint32_t state_;
};

// One oscillator's value at `phase` (0 to 1) advancing by `step` a sample.
double Oscillator(Wave wave, double phase, double step, double duty) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Square: {
            // Less than half high would leave a constant offset: taken out, so every wave
            // swings about zero.
            double v = (phase < duty ? 1 : -1) - (2 * duty - 1);
            v += Blep(phase, step);
            v -= Blep(std::fmod(phase + 1 - duty, 1.0), step);
            return v;
        }
        case Wave::Triangle:
            return 1 - 4 * std::fabs(phase - 0.5);
        case Wave::Saw:
            return 2 * phase - 1 - Blep(phase, step);
        case Wave::Noise:
            return 0;
    }
    return 0;
}

// Attack to full, decay to the sustain level, and a release that takes whatever level there
// is down to zero over the note's last `release` seconds.
double EnvelopeAt(const Envelope& e, double t, double length) {
    double level = e.sustain;
    if (t < e.attack) {
        level = t / e.attack;
    } else if (t < e.attack + e.decay) {
        level = 1 - (1 - e.sustain) * (t - e.attack) / e.decay;
    }
    const double left = length - t;
    if (e.release > 0 && left < e.release) level *= std::max(0.0, left / e.release);
    return level;
}

// A second-order filter (the audio cookbook's biquads), its coefficients worked out again each
// sample so that the cutoff can sweep.
class Biquad {
  public:
    double Run(double x, const Filter& f, double cutoff, int sampleRate) {
        const double w = kTwoPi * cutoff / sampleRate;
        const double alpha = std::sin(w) / (2 * f.q);
        const double c = std::cos(w);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (f.type) {
            case FilterType::Lowpass:
                b0 = b2 = (1 - c) / 2;
                b1 = 1 - c;
                break;
            case FilterType::Highpass:
                b0 = b2 = (1 + c) / 2;
                b1 = -(1 + c);
                break;
            case FilterType::Bandpass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
        }
        const double a0 = 1 + alpha;
        const double a1 = -2 * c;
        const double a2 = 1 - alpha;
        const double y = (b0 * x + b1 * x1_ + b2 * x2_ - a1 * y1_ - a2 * y2_) / a0;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

void AddNote(const Note& n, int sampleRate, std::vector<double>& mix) {
    const auto first = static_cast<std::size_t>(std::llround(n.start * sampleRate));
    const auto count = static_cast<std::size_t>(std::llround(n.length * sampleRate));
    Noise noise(n.seed);
    Biquad filter;
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double progress = t / n.length;
        const double step = n.frequency * std::exp2(n.sweep * progress / 12) / sampleRate;
        double v = n.wave == Wave::Noise ? noise.Next() : Oscillator(n.wave, phase, step, n.duty);
        phase += step;
        phase -= std::floor(phase);
        if (n.filter) {
            const double cutoff =
                n.filter->cutoff * std::pow(n.filter->cutoffEnd / n.filter->cutoff, progress);
            v = filter.Run(v, *n.filter, cutoff, sampleRate);
        }
        mix[first + i] += v * n.gain * EnvelopeAt(n.envelope, t, n.length);
    }
}

}  // namespace

std::vector<double> Mix(const SoundSource& sound) {
    std::vector<double> mix(
        static_cast<std::size_t>(std::llround(sound.seconds * sound.sampleRate)), 0.0);
    for (const Note& n : sound.notes) AddNote(n, sound.sampleRate, mix);
    return mix;
}

std::vector<std::int16_t> Finish(std::vector<double> mix, const SoundSource& sound) {
    const std::size_t fade = std::min(
        mix.size() / 2, static_cast<std::size_t>(std::llround(sound.fade * sound.sampleRate)));
    for (std::size_t i = 0; i < fade; ++i) {
        // From 0 at the outermost sample to nearly 1 where the fade meets the sound.
        const double g = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / fade);
        mix[i] *= g;
        mix[mix.size() - 1 - i] *= g;
    }
    double loudest = 0;
    for (double v : mix) loudest = std::max(loudest, std::fabs(v));
    const double scale = loudest > 0 ? sound.peak * 32767 / loudest : 0;
    std::vector<std::int16_t> out;
    out.reserve(mix.size());
    for (double v : mix) out.push_back(static_cast<std::int16_t>(std::lround(v * scale)));
    return out;
}

}  // namespace sfxbuild

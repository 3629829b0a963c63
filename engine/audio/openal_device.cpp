/*
 * Owns one OpenAL device and its context, opened either on the default output or as a loopback
 * device. Both open functions fill a local object step by step, and on failure close what was
 * opened, set the reason and return it empty. Moving hands the two pointers over, so exactly one
 * object closes them.
 */
#include "engine/audio/openal_device.hpp"

#include <utility>

#include <AL/al.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define BROVIK_OPENAL_LOOPBACK 1
#else
// Emscripten's OpenAL (the web build's) has no extension header and no loopback device.
#define BROVIK_OPENAL_LOOPBACK 0
#endif

namespace engine {

namespace {

#if BROVIK_OPENAL_LOOPBACK
// The loopback functions are an extension: looked up rather than linked, so that an OpenAL
// without them still builds and runs (and says so).
struct LoopbackFunctions {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;

    bool Found() const { return open && supported && render; }
};

// Any function not found stays null, which makes Found false, so a partly supported extension
// counts as absent.
LoopbackFunctions FindLoopback() {
    LoopbackFunctions f;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return f;
    f.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    f.supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    f.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return f;
}
#else
// Found is always false here, so OpenLoopback returns with its message before it needs the
// extension.
struct LoopbackFunctions {
    bool Found() const { return false; }
};
LoopbackFunctions FindLoopback() {
    return {};
}
#endif

}  // namespace

OpenAlDevice::~OpenAlDevice() {
    Close();
}

// The other object is left with null pointers, so its destructor closes nothing.
OpenAlDevice::OpenAlDevice(OpenAlDevice&& other) noexcept
    : device_(std::exchange(other.device_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      loopback_(other.loopback_),
      sampleRate_(other.sampleRate_) {}

OpenAlDevice& OpenAlDevice::operator=(OpenAlDevice&& other) noexcept {
    if (this != &other) {
        // The device held so far must be closed before its pointers are overwritten, or it would
        // leak.
        Close();
        device_ = std::exchange(other.device_, nullptr);
        context_ = std::exchange(other.context_, nullptr);
        loopback_ = other.loopback_;
        sampleRate_ = other.sampleRate_;
    }
    return *this;
}

// The context goes before the device it was made on. Nulling both pointers makes a second call do
// nothing.
void OpenAlDevice::Close() {
    if (context_) {
        // OpenAL does not destroy a current context, so it is released first; another device's
        // current context is left alone.
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
}

OpenAlDevice OpenAlDevice::OpenDefault(std::string& why) {
    OpenAlDevice d;
    d.device_ = alcOpenDevice(nullptr);
    if (!d.device_) {
        why = "the default output device cannot be opened";
        return d;
    }
    d.context_ = alcCreateContext(d.device_, nullptr);
    if (!d.context_ || !alcMakeContextCurrent(d.context_)) {
        why = "the default output device gives no context";
        d.Close();
        return d;
    }
    ALCint rate = 0;
    // The rate is the one the device chose, since no attributes asked for a particular one.
    alcGetIntegerv(d.device_, ALC_FREQUENCY, 1, &rate);
    d.sampleRate_ = rate;
    return d;
}

OpenAlDevice OpenAlDevice::OpenLoopback(int sampleRate, std::string& why) {
    OpenAlDevice d;
    const LoopbackFunctions loopback = FindLoopback();
    if (!loopback.Found()) {
        why = "this OpenAL has no ALC_SOFT_loopback";
        return d;
    }
#if BROVIK_OPENAL_LOOPBACK
    d.device_ = loopback.open(nullptr);
    // The format is checked before the context is created, because the attributes below ask for
    // exactly this format.
    if (!d.device_ || !loopback.supported(d.device_, sampleRate, ALC_MONO_SOFT, ALC_FLOAT_SOFT)) {
        why = "the loopback device cannot mix mono float samples at " + std::to_string(sampleRate) +
              " Hz";
        d.Close();
        return d;
    }
    // Pairs of key and value, ended by a single 0.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 0};
    d.context_ = alcCreateContext(d.device_, attributes);
    if (!d.context_ || !alcMakeContextCurrent(d.context_)) {
        why = "the loopback device gives no context";
        d.Close();
        return d;
    }
    d.loopback_ = true;
    d.sampleRate_ = sampleRate;
#else
    (void)sampleRate;
#endif
    return d;
}

void OpenAlDevice::RenderMono(std::span<float> out) {
    // An empty device, a default output or an empty span leaves the buffer as it was.
    if (!loopback_ || !device_ || out.empty()) return;
#if BROVIK_OPENAL_LOOPBACK
    static const LoopbackFunctions loopback = FindLoopback();
    // The count is in sample frames; with one channel, a frame is one float, so out.size() fits.
    loopback.render(device_, out.data(), static_cast<ALCsizei>(out.size()));
#endif
}

}  // namespace engine

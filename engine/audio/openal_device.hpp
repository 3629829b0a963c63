#pragma once
// An OpenAL device with its context, made current while this object owns it. Either the
// system's default output, or a loopback device (ALC_SOFT_loopback) that plays nowhere and
// whose mix is rendered into memory on request: tests hear exactly what a speaker would.

#include <span>
#include <string>

#include <AL/alc.h>

namespace engine {

class OpenAlDevice {
  public:
    // No device: an output given one stays silent.
    OpenAlDevice() = default;
    ~OpenAlDevice();
    OpenAlDevice(OpenAlDevice&& other) noexcept;
    OpenAlDevice& operator=(OpenAlDevice&& other) noexcept;
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    // The default output device; without one, an empty device with `why` saying what failed.
    static OpenAlDevice OpenDefault(std::string& why);
    // A loopback device mixing mono float samples at `sampleRate`.
    static OpenAlDevice OpenLoopback(int sampleRate, std::string& why);

    bool IsOpen() const { return context_ != nullptr; }
    bool IsLoopback() const { return loopback_; }
    int SampleRate() const { return sampleRate_; }
    // Mixes the next out.size() samples of a loopback device; does nothing on another one.
    void RenderMono(std::span<float> out);

  private:
    void Close();

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int sampleRate_ = 0;
};

}  // namespace engine

// The WAV reader: any bytes parse or are refused with an error, and a sound that parses is
// written canonically to bytes that parse to the same sound.

#include "engine/audio/wav_file.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    engine::PcmSound sound;
    std::string error;
    if (!engine::ParseWav(fuzz::AsText(data, size), sound, error)) {
        fuzz::Check(!error.empty(), "a refused WAV file has no error");
        return 0;
    }
    fuzz::Check(sound.bytes.size() % static_cast<size_t>(sound.BytesPerFrame()) == 0,
                "the samples end in a partial frame");
    engine::PcmSound again;
    fuzz::Check(engine::ParseWav(engine::EncodeWav(sound), again, error),
                "a parsed sound does not parse once written");
    fuzz::Check(again.channels == sound.channels && again.sampleRate == sound.sampleRate &&
                    again.bitsPerSample == sound.bitsPerSample && again.bytes == sound.bytes,
                "a sound changes through a round trip");
    return 0;
}

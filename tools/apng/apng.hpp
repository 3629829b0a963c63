#pragma once
// An animated PNG from PNG frames of one size: the frames' compressed image data is copied as
// it is (the first frame's as the image a viewer without animation shows), so nothing is
// decoded or compressed again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace apng {

// `frames`: the PNG files' bytes in order, `names` to say which one is at fault. False with
// `error` naming the frame when one is not a PNG, is damaged, or differs from the first in
// size or kind of pixels.
bool Assemble(const std::vector<std::string>& frames, const std::vector<std::string>& names,
              int framesPerSecond, std::string& out, std::string& error);

// The same from decoded frames (RGB, rows from the top) drawn in at most 256 colours: one
// palette for the whole animation, made of the colours the frames use most. Indexed pixels
// compress far better than the frames' own RGB where a texture's grain fills the picture.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
bool AssembleIndexed(const std::vector<RgbFrame>& frames, int framesPerSecond, std::string& out,
                     std::string& error);

}  // namespace apng

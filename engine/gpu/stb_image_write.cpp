// The one place stb_image_write's implementation is compiled. Its code is not ours and is not
// held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "engine/gpu/stb_image_write.hpp"
#pragma GCC diagnostic pop

#pragma once
// stb_image_write (Debian libstb-dev) as the engine uses it: its implementation is compiled
// once, in stb_image_write.cpp, so the same source builds for the web, where the prebuilt
// library does not exist.

#include <stb/stb_image_write.h>

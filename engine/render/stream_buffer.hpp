#pragma once
// A GL buffer refilled every frame (instances, interface vertices).

#include <cstddef>

#include "engine/gpu/gl.hpp"

namespace engine {

// Copies `bytes` of `data` to the start of `buffer` (left bound to GL_ARRAY_BUFFER), growing
// its store to twice the need when it is too small, so that a growing scene settles quickly
// and later frames only copy. `capacity` is the store's size in bytes.
inline void StreamToBuffer(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace engine

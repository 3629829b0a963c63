#pragma once
// The one GL the engine speaks: OpenGL ES 3.0 with GLSL ES 3.00 ("#version 300 es"), which
// is also WebGL 2. Features beyond it (compute, geometry shaders, desktop-only formats) are
// not used anywhere, so every shader and call here runs in a browser later.

#include <GLES3/gl3.h>

#include <string>
#include <string_view>

namespace engine::gl {

inline constexpr const char* kShaderVersion = "#version 300 es\n";

// "GL_INVALID_OPERATION" and the like.
std::string_view ErrorName(GLenum error);

// Drains the GL error queue. True when it was empty; otherwise `error` says which errors
// came up after `pass` ("GL_INVALID_VALUE after the shadow pass").
bool NoErrorsAfter(std::string_view pass, std::string& error);

// Compiles and links a program from GLSL ES 3.00 bodies (the version line is added). Zero,
// with `error` holding the stage that failed and the driver's log, when it does not build.
GLuint BuildProgram(std::string_view name, std::string_view vertexBody,
                    std::string_view fragmentBody, std::string& error);

}  // namespace engine::gl

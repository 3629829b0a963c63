/*
 * Names GL errors and builds shader programs from source text. BuildProgram puts both bodies
 * through CompileStage, links the two shaders and hands the caller a program to own; NoErrorsAfter
 * reads back the errors GL has queued. Failures come back as text in `error`, which is left
 * untouched on success. Apart from ErrorName, the functions need a current GL context.
 */
#include "engine/gpu/gl.hpp"

#include <vector>

namespace engine::gl {

std::string_view ErrorName(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "an unknown GL error";
    }
}

// GL keeps an error until it is read, so one left over from earlier calls is reported under this
// `pass` too. Two queued errors read as "GL_INVALID_ENUM, GL_INVALID_OPERATION after the letterbox
// pass".
bool NoErrorsAfter(std::string_view pass, std::string& error) {
    std::string names;
    // A lost context repeats its error for ever; a handful is all there is to say.
    for (int i = 0; i < 8; ++i) {
        GLenum code = glGetError();
        if (code == GL_NO_ERROR) break;
        if (!names.empty()) names += ", ";
        names += ErrorName(code);
    }
    if (names.empty()) return true;
    error = names + " after " + std::string(pass);
    return false;
}

namespace {

// A shader's or a program's info log, through the matching pair of GL queries.
std::string InfoLog(GLuint object, void (*getValue)(GLuint, GLenum, GLint*),
                    void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    GLint length = 0;
    getValue(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing zero and is 0 when there is no log; the single zeroed char
    // then still forms an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1));
    getLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

GLuint CompileStage(GLenum stage, std::string_view name, std::string_view body,
                    std::string& error) {
    const std::string source = std::string(kShaderVersion) + std::string(body);
    const char* text = source.c_str();
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    error = "shader program \"" + std::string(name) + "\": the " +
            (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GLuint BuildProgram(std::string_view name, std::string_view vertexBody,
                    std::string_view fragmentBody, std::string& error) {
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, name, vertexBody, error);
    if (!vertex) return 0;
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, name, fragmentBody, error);
    if (!fragment) {
        // The vertex shader is not attached to a program yet, so it has to be deleted by hand.
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps what it needs; the shader objects can go now.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    error = "shader program \"" + std::string(name) +
            "\" does not link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    // The info log belongs to the program, so it is read before this.
    glDeleteProgram(program);
    return 0;
}

}  // namespace engine::gl

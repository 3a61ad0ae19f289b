/*
 * Compiles a vertex and a fragment source, links them into one GL program and returns the driver's
 * log as an error text when a step fails. Build() sends both sources through Compile(), which
 * returns 0 and fills the log on failure. The class has no destructor of its own, so the owner
 * calls Destroy() while the GL context is still current, and also before building again, because
 * Build() overwrites the held id.
 */
#include "render/ShaderProgram.h"

#include <vector>

namespace platform {

namespace {

GLuint Compile(const GlFunctions& gl, GLenum stage, const char* source, std::string& log) {
    GLuint shader = gl.CreateShader(stage);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so a driver that reports length 0 still yields an empty, terminated
    // string.
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    log = text.data();
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

bool ShaderProgram::Build(const GlFunctions& gl, const char* name, const char* vertexSource,
                          const char* fragmentSource, std::string& error) {
    std::string log;
    GLuint vs = Compile(gl, GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) {
        error = std::string("shader ") + name + " (vertex) does not compile: " + log;
        return false;
    }
    GLuint fs = Compile(gl, GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        // No program owns the vertex shader yet, so it is released here.
        gl.DeleteShader(vs);
        error = std::string("shader ") + name + " (fragment) does not compile: " + log;
        return false;
    }
    program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    gl.DeleteShader(vs);  // the program keeps them alive while attached
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return true;
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1), '\0');
    gl.GetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    error = std::string("shader ") + name + " does not link: " + text.data();
    // Resets the id too, so Id() is 0 after a failed link.
    Destroy(gl);
    return false;
}

void ShaderProgram::Destroy(const GlFunctions& gl) {
    if (program) gl.DeleteProgram(program);
    program = 0;
}

}  // namespace platform

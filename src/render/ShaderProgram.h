#pragma once
#include <string>

#include "render/GlFunctions.h"

namespace platform {

// A linked GLSL ES 3.00 program. Attribute slots come from layout qualifiers in the sources.
class ShaderProgram {
public:
    // False and the compiler's log (with the stage named) on failure.
    bool Build(const GlFunctions& gl, const char* name, const char* vertexSource, const char* fragmentSource,
               std::string& error);
    void Destroy(const GlFunctions& gl);

    GLuint Id() const { return program; }
    GLint Uniform(const GlFunctions& gl, const char* uniformName) const {
        return gl.GetUniformLocation(program, uniformName);
    }

private:
    GLuint program = 0;
};

}  // namespace platform

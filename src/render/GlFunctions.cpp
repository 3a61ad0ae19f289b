/*
 * Resolves the GL entry points into the function-pointer members of GlFunctions. Load walks a
 * fixed list and hands each member, with its GL name, to LoadOne, which stores what the loader
 * returns and records the name if that is null. The walk doesn't stop at a failure, so one call
 * reports every absent name. The renderer can use the table only after Load has returned true.
 */
#include "render/GlFunctions.h"

namespace platform {

namespace {

// Fn is deduced from the member passed in, so each pointer gets its own signature without a cast
// at the call site. The compiler can't check the name against that signature: a wrong string still
// builds and would later call one GL function through another's type.
template <class Fn>
void LoadOne(GlProcLoader loader, Fn& fn, const char* name, std::vector<std::string>& missing) {
    // The loader hands back an untyped void*, so a cast is needed before the address can be
    // called. The loader itself is called unchecked and must not be null.
    fn = reinterpret_cast<Fn>(loader(name));
    // The member stays null here, so calling it is undefined behaviour until a later Load finds
    // it.
    if (!fn) missing.push_back(name);
}

}  // namespace

// Calling this again overwrites every member, even a good pointer with null if the new lookup
// fails. With SDL's loader, a GL context should exist and be current first.
bool GlFunctions::Load(GlProcLoader loader, std::vector<std::string>& missing) {
    // Drops names left by an earlier call; otherwise the final empty check would fail even when
    // everything resolved now.
    missing.clear();
    // Member and string must name the same function on every line below.
    LoadOne(loader, ActiveTexture, "glActiveTexture", missing);
    LoadOne(loader, AttachShader, "glAttachShader", missing);
    LoadOne(loader, BindAttribLocation, "glBindAttribLocation", missing);
    LoadOne(loader, BindBuffer, "glBindBuffer", missing);
    LoadOne(loader, BindFramebuffer, "glBindFramebuffer", missing);
    LoadOne(loader, BindTexture, "glBindTexture", missing);
    LoadOne(loader, BindVertexArray, "glBindVertexArray", missing);
    LoadOne(loader, BlendFunc, "glBlendFunc", missing);
    LoadOne(loader, BlendFuncSeparate, "glBlendFuncSeparate", missing);
    LoadOne(loader, BufferData, "glBufferData", missing);
    LoadOne(loader, BufferSubData, "glBufferSubData", missing);
    LoadOne(loader, Clear, "glClear", missing);
    LoadOne(loader, ClearColor, "glClearColor", missing);
    LoadOne(loader, ClearDepthf, "glClearDepthf", missing);
    LoadOne(loader, ColorMask, "glColorMask", missing);
    LoadOne(loader, CompileShader, "glCompileShader", missing);
    LoadOne(loader, CreateProgram, "glCreateProgram", missing);
    LoadOne(loader, CreateShader, "glCreateShader", missing);
    LoadOne(loader, CullFace, "glCullFace", missing);
    LoadOne(loader, DeleteBuffers, "glDeleteBuffers", missing);
    LoadOne(loader, DeleteProgram, "glDeleteProgram", missing);
    LoadOne(loader, DeleteShader, "glDeleteShader", missing);
    LoadOne(loader, DeleteTextures, "glDeleteTextures", missing);
    LoadOne(loader, DeleteVertexArrays, "glDeleteVertexArrays", missing);
    LoadOne(loader, DepthFunc, "glDepthFunc", missing);
    LoadOne(loader, DepthMask, "glDepthMask", missing);
    LoadOne(loader, Disable, "glDisable", missing);
    LoadOne(loader, DrawArrays, "glDrawArrays", missing);
    LoadOne(loader, DrawArraysInstanced, "glDrawArraysInstanced", missing);
    LoadOne(loader, DrawElements, "glDrawElements", missing);
    LoadOne(loader, DrawElementsInstanced, "glDrawElementsInstanced", missing);
    LoadOne(loader, Enable, "glEnable", missing);
    LoadOne(loader, EnableVertexAttribArray, "glEnableVertexAttribArray", missing);
    LoadOne(loader, Finish, "glFinish", missing);
    LoadOne(loader, FrontFace, "glFrontFace", missing);
    LoadOne(loader, GenBuffers, "glGenBuffers", missing);
    LoadOne(loader, GenTextures, "glGenTextures", missing);
    LoadOne(loader, GenVertexArrays, "glGenVertexArrays", missing);
    LoadOne(loader, GetError, "glGetError", missing);
    LoadOne(loader, GetIntegerv, "glGetIntegerv", missing);
    LoadOne(loader, GetProgramInfoLog, "glGetProgramInfoLog", missing);
    LoadOne(loader, GetProgramiv, "glGetProgramiv", missing);
    LoadOne(loader, GetShaderInfoLog, "glGetShaderInfoLog", missing);
    LoadOne(loader, GetShaderiv, "glGetShaderiv", missing);
    LoadOne(loader, GetString, "glGetString", missing);
    LoadOne(loader, GetUniformLocation, "glGetUniformLocation", missing);
    LoadOne(loader, LinkProgram, "glLinkProgram", missing);
    LoadOne(loader, PixelStorei, "glPixelStorei", missing);
    LoadOne(loader, PolygonOffset, "glPolygonOffset", missing);
    LoadOne(loader, ReadPixels, "glReadPixels", missing);
    LoadOne(loader, ShaderSource, "glShaderSource", missing);
    LoadOne(loader, TexImage2D, "glTexImage2D", missing);
    LoadOne(loader, TexImage3D, "glTexImage3D", missing);
    LoadOne(loader, TexParameteri, "glTexParameteri", missing);
    LoadOne(loader, TexSubImage2D, "glTexSubImage2D", missing);
    LoadOne(loader, TexSubImage3D, "glTexSubImage3D", missing);
    LoadOne(loader, Uniform1f, "glUniform1f", missing);
    LoadOne(loader, Uniform1i, "glUniform1i", missing);
    LoadOne(loader, Uniform3fv, "glUniform3fv", missing);
    LoadOne(loader, Uniform4fv, "glUniform4fv", missing);
    LoadOne(loader, UniformMatrix4fv, "glUniformMatrix4fv", missing);
    LoadOne(loader, UseProgram, "glUseProgram", missing);
    LoadOne(loader, VertexAttribDivisor, "glVertexAttribDivisor", missing);
    LoadOne(loader, VertexAttribPointer, "glVertexAttribPointer", missing);
    LoadOne(loader, Viewport, "glViewport", missing);
    // A single absent name makes the whole load fail, though the pointers that were found remain
    // set.
    return missing.empty();
}

}  // namespace platform

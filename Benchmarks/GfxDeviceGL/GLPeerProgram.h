#pragma once

// The program of the hand-written OpenGL peers: GLSL of the vertex attributes "position" (0),
// "colour" (1) and "uv" (2), compiled and linked; a failure stops the benchmark.

#include <GL/glew.h>

#include <cstdlib>

inline GLuint CompilePeerShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
        abort();
    return shader;
}

inline GLuint LinkPeerProgram(const char* vertex, const char* fragment)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, CompilePeerShader(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, CompilePeerShader(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "colour");
    glBindAttribLocation(program, 2, "uv");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
        abort();
    return program;
}

#pragma once
// The hand-written GL peers' shader build: one GLSL text holding both stages, each compiled with
// its stage's define after the first line (the #version), as the engine's GLSL programs are.
#include <GL/glew.h>

#include <string>

inline GLuint CompileGlslByHand(const std::string& text)
{
    const size_t lineEnd = text.find('\n') + 1;
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const char* defines[2] = {"#define VERTEX\n", "#define FRAGMENT\n"};
    const GLuint program = glCreateProgram();
    for (int s = 0; s < 2; ++s)
    {
        const std::string head = text.substr(0, lineEnd) + defines[s];
        const std::string body = text.substr(lineEnd);
        const char* parts[2] = {head.c_str(), body.c_str()};
        const GLuint stage = glCreateShader(kinds[s]);
        glShaderSource(stage, 2, parts, nullptr);
        glCompileShader(stage);
        glAttachShader(program, stage);
    }
    glLinkProgram(program);
    return program;
}

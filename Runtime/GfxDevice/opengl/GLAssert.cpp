/*
 * Turns OpenGL errors and driver messages into log lines. A caller can poll the pending error with
 * CheckErrorGL, which logs it as an assert, or initDebugOutputGL registers a callback for the
 * driver's own messages. The callback forwards to DebugOutputGL, which words the enums through the
 * name functions and prints to the console. Both ways need a current context.
 */
#include "Runtime/GfxDevice/opengl/GLAssert.h"

#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <cstdio>
#include <string>

namespace
{
// Known codes return literals; an unknown one is formatted into buffer, so the result may last no
// longer than the caller's buffer.
const char* ErrorTextGL(GLenum error, char* buffer, size_t size)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "invalid enum";
        case GL_INVALID_VALUE: return "invalid value";
        case GL_INVALID_OPERATION: return "invalid operation";
        case GL_STACK_OVERFLOW: return "stack overflow";
        case GL_STACK_UNDERFLOW: return "stack underflow";
        case GL_OUT_OF_MEMORY: return "out of memory";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
        default: snprintf(buffer, size, "unknown error 0x%x", error); return buffer;
    }
}

// An unlisted value gives an empty string and not null, because the result goes straight into a
// %s.
const char* SourceNameGL(GLenum source)
{
    switch (source)
    {
        case GL_DEBUG_SOURCE_API_ARB: return "OpenGL";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM_ARB: return "Windows";
        case GL_DEBUG_SOURCE_SHADER_COMPILER_ARB: return "Shader Compiler";
        case GL_DEBUG_SOURCE_THIRD_PARTY_ARB: return "Third Party";
        case GL_DEBUG_SOURCE_APPLICATION_ARB: return "Application";
        case GL_DEBUG_SOURCE_OTHER_ARB: return "Other";
        default: return "";
    }
}

const char* TypeNameGL(GLenum type)
{
    switch (type)
    {
        case GL_DEBUG_TYPE_ERROR_ARB: return "error";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_ARB: return "deprecated behavior";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_ARB: return "undefined behavior";
        case GL_DEBUG_TYPE_PORTABILITY_ARB: return "portability";
        case GL_DEBUG_TYPE_PERFORMANCE_ARB: return "performance";
        case GL_DEBUG_TYPE_OTHER_ARB: return "message";
        case GL_DEBUG_TYPE_MARKER: return "marker";
        case GL_DEBUG_TYPE_PUSH_GROUP: return "push group";
        case GL_DEBUG_TYPE_POP_GROUP: return "pop group";
        default: return "";
    }
}

const char* SeverityNameGL(GLenum severity)
{
    switch (severity)
    {
        case GL_DEBUG_SEVERITY_HIGH_ARB: return "high";
        case GL_DEBUG_SEVERITY_MEDIUM_ARB: return "medium";
        case GL_DEBUG_SEVERITY_LOW_ARB: return "low";
        case GL_DEBUG_SEVERITY_NOTIFICATION: return "notification";
        default: return "";
    }
}

void GLAPIENTRY DebugOutputCallbackGL(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                      const GLchar* message, const void* userParam)
{
    DebugOutputGL(source, type, id, severity, length, message, userParam);
}
} // namespace

void CheckErrorGL(const char* prefix, const char* file, long line)
{
    // glGetError also clears the flag it returns, so checking twice does not report one error
    // twice.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    // The longest text is 16 characters, 8 hex digits and the terminator: 25 bytes.
    char buffer[32];
    const char* text = ErrorTextGL(error, buffer, sizeof(buffer));
    std::string message;
    if (prefix != nullptr)
    {
        message = prefix;
        message += ": ";
    }
    message += text;
    DebugStringToFile(message.c_str(), 0, file, (int)line, kLogModeAssert);
}

void initDebugOutputGL()
{
    // The entry points are tested as well as the extension, since calling a null one would crash.
    if (!QueryExtensionGL("GL_ARB_debug_output") || glDebugMessageCallbackARB == nullptr ||
        glDebugMessageControlARB == nullptr)
        return;
    // Synchronous output runs the callback on the calling thread before the GL call returns, so
    // its call stack shows the call concerned.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
    // Don't-care filters with no id list turn on every source, type and severity, including
    // messages that are off by default.
    glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallbackARB(DebugOutputCallbackGL, nullptr);
}

void DebugOutputGL(unsigned source, unsigned type, unsigned id, unsigned severity, int, const char* message,
                   const void*)
{
    // A high-severity API error with id 7 prints as "GLDebug: OpenGL: error(high) 7: " and the
    // driver's text.
    printf_console("GLDebug: %s: %s(%s) %d: %s\n", SourceNameGL(source), TypeNameGL(type),
                   SeverityNameGL(severity), (int)id, message != nullptr ? message : "");
}

#pragma once

// What the canvas and sprite benchmarks share: the OpenGL device drawing into an offscreen colour
// target, the classes and shader context the UI draws with, a 2 x 2 green texture on both sides,
// and the peers' program (positions through a projection, texture times vertex colour).

#include "Benchmarks/GfxDeviceGL/GLPeerProgram.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/UI/UIModule.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdlib>

void InstallShaderClasses();

namespace UIBenchmark
{
template <class T> T& Produce()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// The device on Mesa's software rasteriser drawing into a width x height colour target; aborts
// when either cannot be made.
inline void MakeDeviceAndTarget(int width, int height)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
    GLuint colour = 0, framebuffer = 0;
    glGenRenderbuffersEXT(1, &colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
        abort();
    gDefaultFBOGL = framebuffer;
}

// The shader, texture and UI classes with whatever installExtra adds, registered and initialised,
// and the shared pass context.
inline void InitializeClasses(void (*installExtra)())
{
    BaseObjectManager::StaticInitialize();
    if (installExtra != nullptr)
        installExtra();
    InstallShaderClasses();
    InstallTexture2DClass();
    InstallUIModule();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    Glintwork::InstallShaderDeviceHooks();
    keywords::Cleanup();
    Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
}

inline Texture2D& MakeGreenTexture()
{
    Texture2D& texture = Produce<Texture2D>();
    texture.Reset();
    texture.InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 0);
    for (int i = 0; i < 4; ++i)
    {
        UInt8* p = texture.GetRawImageData() + i * 4;
        p[0] = 0;
        p[1] = 200;
        p[2] = 0;
        p[3] = 255;
    }
    texture.Apply(false, false);
    return texture;
}

// Attributes 0 position, 1 colour, 2 uv; uniforms "projection" and "tex".
inline GLuint LinkPeerTextureProgram()
{
    const char* vertex =
        "#version 120\n"
        "attribute vec3 position; attribute vec4 colour; attribute vec2 uv;\n"
        "uniform mat4 projection; varying vec4 c; varying vec2 t;\n"
        "void main() { c = colour; t = uv; gl_Position = projection * vec4(position, 1.0); }\n";
    const char* fragment = "#version 120\n"
                           "uniform sampler2D tex; varying vec4 c; varying vec2 t;\n"
                           "void main() { gl_FragColor = texture2D(tex, t) * c; }\n";
    return LinkPeerProgram(vertex, fragment);
}

inline GLuint MakePeerGreenTexture()
{
    const UInt8 green[16] = {0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    return texture;
}

// The peer program with its projection and texture, blended over the target without depth.
inline void BeginPeerDraw(GLuint program, const float* projection, GLuint texture)
{
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
}

// The bound buffers' vertices (a float position at 0, byte colour and float uv at the offsets),
// indexCount 16-bit indices of triangles.
inline void DrawPeerTriangles(size_t stride, size_t colourOffset, size_t uvOffset, size_t indexCount)
{
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)0);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, (const void*)colourOffset);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)uvOffset);
    glDrawElements(GL_TRIANGLES, (GLsizei)indexCount, GL_UNSIGNED_SHORT, nullptr);
}

// Unbinds what the peer bound and waits for the frame.
inline void EndPeerDraw()
{
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glFinish();
}
} // namespace UIBenchmark

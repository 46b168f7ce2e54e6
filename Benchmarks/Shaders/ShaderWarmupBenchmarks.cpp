// ShaderWarmup: three of the sample game's shaders (the tint shader with its fixed-function
// fallback, the lit shader's forward-base variants and its shadow-caster, deferred and vertex-lit
// passes, and the GUI blit shader) loaded from their texts and warmed up by WarmupAllShaders on the
// OpenGL device, beside the same GLSL sources compiled and linked by hand with glCompileShader and
// glLinkProgram and drawn once each. Loading compiles each program's first variant and the warm-up
// the others, so both are timed (the parse is a small part: see ParseShader300); the destruction is
// not. The engine's extra work is the parse, the variant walk, the pass set-up and the program's
// uniform and attribute queries. Goal: at most 1.1 times the peer.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "tools/SampleGame/GUIShaders.h"
#include "tools/SampleGame/SampleShaders.h"
#include "Benchmarks/Shaders/ShaderBenchDevice.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const kWarmupShaderTexts[] = {kSampleTintShader, kSampleLitShader, kGUITextureBlitShader};

std::vector<Shader*> ParseWarmupShaders()
{
    std::vector<Shader*> shaders;
    for (const char* text : kWarmupShaderTexts)
    {
        Shader* shader = ORVEX_NEW(Shader, kMemShader)(kMemShader, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(shader);
        if (!shader->SetScript(text))
            abort();
        shaders.push_back(shader);
    }
    return shaders;
}

void DestroyWarmupShaders(std::vector<Shader*>& shaders)
{
    for (Shader* shader : shaders)
        DestroySingleObject(shader);
    shaders.clear();
}

struct WarmupBenchFixture
{
    GfxDeviceGL* device = nullptr;
    // The GLSL text of every program variant of the shaders, as the device receives it.
    std::vector<std::string> glsl;
    GLuint rawVertexBuffer = 0;

    WarmupBenchFixture()
    {
        device = StartShaderBenchDevice();

        // The GLSL texts as the device receives them, read from the shader texts themselves (a
        // compiled variant drops its text, and loading compiles the first variant of each program).
        for (const char* text : kWarmupShaderTexts)
        {
            const std::string shaderText = text;
            for (size_t at = shaderText.find("\"!!GLSL"); at != std::string::npos;
                 at = shaderText.find("\"!!GLSL", at + 1))
            {
                const size_t start = at + 7, end = shaderText.find('"', start);
                if (end == std::string::npos)
                    abort();
                glsl.push_back(shaderText.substr(start, end - start));
            }
        }
        if (glsl.empty())
            abort();

        const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
        glGenBuffers(1, &rawVertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, rawVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
};

WarmupBenchFixture& GetWarmupBenchFixture()
{
    static WarmupBenchFixture* fixture = new WarmupBenchFixture();
    return *fixture;
}

void BM_ShaderWarmupOrvex(benchmark::State& state)
{
    GetWarmupBenchFixture();
    for (auto _ : state)
    {
        std::vector<Shader*> shaders = ParseWarmupShaders();
        WarmupAllShaders();
        glFinish();
        state.PauseTiming();
        DestroyWarmupShaders(shaders);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShaderWarmupOrvex)->Name("ShaderWarmup/Orvex")->Unit(benchmark::kMillisecond);

GLuint CompileWarmupStage(GLenum kind, const char* define, const std::string& source)
{
    // The version line stays first; the stage's define follows it.
    const size_t lineEnd = source.compare(0, 8, "#version") == 0 ? source.find('\n') + 1 : 0;
    const std::string head = source.substr(0, lineEnd) + define;
    const std::string body = source.substr(lineEnd);
    const char* parts[2] = {head.c_str(), body.c_str()};
    const GLuint stage = glCreateShader(kind);
    glShaderSource(stage, 2, parts, nullptr);
    glCompileShader(stage);
    GLint ok = 0;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    if (!ok)
        abort();
    return stage;
}

void BM_ShaderWarmupRawGL(benchmark::State& state)
{
    WarmupBenchFixture& fixture = GetWarmupBenchFixture();
    std::vector<GLuint> objects;
    for (auto _ : state)
    {
        glBindBuffer(GL_ARRAY_BUFFER, fixture.rawVertexBuffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        for (const std::string& source : fixture.glsl)
        {
            const GLuint vertex = CompileWarmupStage(GL_VERTEX_SHADER, "#define VERTEX\n", source);
            const GLuint fragment = CompileWarmupStage(GL_FRAGMENT_SHADER, "#define FRAGMENT\n", source);
            const GLuint program = glCreateProgram();
            glAttachShader(program, vertex);
            glAttachShader(program, fragment);
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok)
                abort();
            glUseProgram(program);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            objects.insert(objects.end(), {vertex, fragment, program});
        }
        glUseProgram(0);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
        state.PauseTiming();
        for (size_t i = 0; i < objects.size(); i += 3)
        {
            glDeleteShader(objects[i]);
            glDeleteShader(objects[i + 1]);
            glDeleteProgram(objects[i + 2]);
        }
        objects.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShaderWarmupRawGL)->Name("ShaderWarmup/RawGL")->Unit(benchmark::kMillisecond);
} // namespace

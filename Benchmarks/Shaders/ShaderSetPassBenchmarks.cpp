// Shader::SetPass of a GLSL pass reading 8 vector uniforms, over 100 materials taken in turn on a
// 16 x 16 viewport of the OpenGL device, beside a hand-written loop issuing the same glUseProgram,
// glUniform4fv and state calls. The variant cache, the lookups and the prebuilt state blocks are
// the floor of pass application. Goal: at most 2.0 times the peer.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Benchmarks/Shaders/ShaderBenchDevice.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Both sides walk the materials in the same order, and material m owns entries m * 8 to m * 8 + 7
// of the flat value array.
const int kSetPassMaterials = 100;
const int kSetPassUniforms = 8;

// Builds one text for both stages, split by the VERTEX and FRAGMENT defines. Each uniform goes
// into the sum that moves gl_Position, because a linker may drop an unused uniform, whose location
// would then be -1 and whose uploads GL would ignore. The 0.0001 factor keeps the shift small: for
// material 99 the x sum is 8 * 99 = 792, a shift of 0.0792.
std::string SetPassGlsl()
{
    std::string uniforms, sum = "vec4(0.0)";
    for (int i = 0; i < kSetPassUniforms; ++i)
    {
        uniforms += "uniform vec4 _V" + std::to_string(i) + ";\n";
        sum += " + _V" + std::to_string(i);
    }
    return "#version 120\n#ifdef VERTEX\n" + uniforms + "void main() { gl_Position = gl_Vertex + 0.0001 * (" +
           sum + "); }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
}

struct SetPassBenchFixture
{
    GfxDeviceGL* device = nullptr;
    Shader* shader = nullptr;
    std::vector<Glintwork::PropertySheet*> sheets;
    GLuint rawProgram = 0;
    GLint rawLocations[kSetPassUniforms] = {};
    // Flat copy of the values put in the sheets, eight per material in uniform order, so both
    // sides upload the same numbers.
    std::vector<Vector4f> rawValues;

    SetPassBenchFixture()
    {
        // Comes before the rest, since the GL calls below need a current context.
        device = StartShaderBenchDevice();

        std::string properties;
        for (int i = 0; i < kSetPassUniforms; ++i)
            properties += " _V" + std::to_string(i) + " (\"V\", Vector) = (0,0,0,0)";
        // The GLSL sits inside a quoted string, so it must hold no double quote itself. ZWrite Off
        // and Cull Back have their counterparts in the depth mask and cull calls of the raw loop.
        const std::string text =
            "Shader \"Bench/SetPass\" { Properties {" + properties +
            " } SubShader { Pass { ZWrite Off Cull Back Program \"vp\" { SubProgram { \"!!GLSL" +
            SetPassGlsl() + "\" } } } } }";
        shader = ORVEX_NEW(Shader, kMemShader)(kMemShader, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(shader);
        if (!shader->SetScript(text))
            abort();
        for (int m = 0; m < kSetPassMaterials; ++m)
        {
            Glintwork::PropertySheet* sheet = shader->MakeProperties();
            for (int i = 0; i < kSetPassUniforms; ++i)
            {
                Glintwork::FastPropertyName name;
                name.Init(("_V" + std::to_string(i)).c_str());
                // The x component changes with the material, so consecutive passes never carry
                // equal vectors. Material 3, uniform 2 gives (3, 2, 0.5, 1), stored at
                // rawValues[26].
                const Vector4f value((float)m, (float)i, 0.5f, 1.0f);
                sheet->SetVector(name, value);
                rawValues.push_back(value);
            }
            sheets.push_back(sheet);
        }

        // The peer: the same program compiled by hand.
        const std::string source = SetPassGlsl();
        // GLSL wants the version directive first, so the stage define is spliced in just after
        // that line. "#version 120" and its newline take 13 characters, hence lineEnd is 13.
        const size_t lineEnd = source.find('\n') + 1;
        const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
        const char* defines[2] = {"#define VERTEX\n", "#define FRAGMENT\n"};
        rawProgram = glCreateProgram();
        for (int s = 0; s < 2; ++s)
        {
            const std::string head = source.substr(0, lineEnd) + defines[s];
            const std::string body = source.substr(lineEnd);
            const char* parts[2] = {head.c_str(), body.c_str()};
            const GLuint stage = glCreateShader(kinds[s]);
            glShaderSource(stage, 2, parts, nullptr);
            glCompileShader(stage);
            glAttachShader(rawProgram, stage);
        }
        glLinkProgram(rawProgram);
        // Locations exist only once the program is linked.
        for (int i = 0; i < kSetPassUniforms; ++i)
            rawLocations[i] = glGetUniformLocation(rawProgram, ("_V" + std::to_string(i)).c_str());
    }
};

// Built on first use and shared by both benchmarks, so the set-up falls outside their timed loops.
// It is never deleted, so no destructor runs at exit.
SetPassBenchFixture& GetSetPassBenchFixture()
{
    static SetPassBenchFixture* fixture = new SetPassBenchFixture();
    return *fixture;
}

void BM_ShaderSetPass(benchmark::State& state)
{
    SetPassBenchFixture& fixture = GetSetPassBenchFixture();
    const Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    for (auto _ : state)
        for (int m = 0; m < kSetPassMaterials; ++m)
            benchmark::DoNotOptimize(fixture.shader->SetPass(0, 0, 0, fixture.sheets[(size_t)m], context));
    // Runs after the timed loop has ended: it drains the queued commands so they don't spill into
    // the next benchmark, and the figure stays the CPU cost of issuing the calls.
    glFinish();
    state.SetItemsProcessed(state.iterations() * kSetPassMaterials);
}
BENCHMARK(BM_ShaderSetPass)->Name("SetPass100/Orvex");

void BM_RawGLSetPass(benchmark::State& state)
{
    SetPassBenchFixture& fixture = GetSetPassBenchFixture();
    for (auto _ : state)
        for (int m = 0; m < kSetPassMaterials; ++m)
        {
            glUseProgram(fixture.rawProgram);
            for (int i = 0; i < kSetPassUniforms; ++i)
                glUniform4fv(fixture.rawLocations[i], 1,
                             &fixture.rawValues[(size_t)(m * kSetPassUniforms + i)].x);
            // Repeated for each material even though the values never change, so the peer filters
            // no redundant state.
            glDisable(GL_BLEND);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
    glFinish();
    state.SetItemsProcessed(state.iterations() * kSetPassMaterials);
}
BENCHMARK(BM_RawGLSetPass)->Name("SetPass100/RawGL");
} // namespace

// ParseShader of a 300-line shader text (4 passes with state blocks, 16 GLSL variants) on the
// device without graphics (renderer 4: programs are taken as they are, only the first variant of
// each program is "compiled"), beside compiling and linking the same 16 GLSL programs with raw
// OpenGL calls on Mesa's software rasteriser. The front end must stay a small part of a shader's
// first compile. Goal: at most 0.05 times the peer.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Glintwork;

// 4 passes of 4 variants give the 16 programs that both benchmarks work on.
const int kParseBenchPasses = 4;
const int kParseBenchVariantsPerPass = 4;

// Applying does nothing, as the benchmark only builds shaders and never draws with them.
class ParseBenchGpuProgram : public GpuProgram
{
  public:
    void ApplyGpuProgram(const GpuProgramParameters&, const UInt8*) override {}
};

// Renderer 4: every program text is taken without compiling it.
class ParseBenchDevice : public RecordingGfxDevice
{
  public:
    ParseBenchDevice() { m_Renderer = kGfxRendererNull; }
    // Any combination of stages is taken.
    TextureCombinersHandle CreateTextureCombiners(int, const Glintwork::TextureBinding*, const Glintwork::PropertySheet*,
                                                  bool, bool) override
    {
        // The handle carries the device's own address, so there is nothing allocated and
        // DeleteTextureCombiners only has to reset it.
        return TextureCombinersHandle(this);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override { combiners.Reset(); }
    GpuProgram* CreateGpuProgram(const std::string&, CreateGpuProgramOutput&) override
    {
        return new ParseBenchGpuProgram();
    }
};

// The tint's name carries pass and variant, such as _Tint2_3, so no two of the 16 sources are
// equal. Both stages share one text behind VERTEX and FRAGMENT, and the version line has to stay
// first because ParseBenchCompile splits the text after it.
std::string ParseBenchGlsl(int pass, int variant)
{
    const std::string tint = "_Tint" + std::to_string(pass) + "_" + std::to_string(variant);
    return "#version 120\n"
           "#ifdef VERTEX\n"
           "uniform vec4 _Scale;\n"
           "varying vec4 color;\n"
           "void main() { color = gl_Color * _Scale; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform vec4 " + tint + ";\n"
           "varying vec4 color;\n"
           "void main() { gl_FragColor = color * " + tint + "; }\n"
           "#endif\n";
}

// The text has to remain valid for ParseShader, since a failed build ends the benchmark with an
// error. Property names used in the passes, such as _Amount in Offset, refer to the Properties
// block written first.
std::string ParseBenchShaderText()
{
    std::string text = "Shader \"Bench/Large\" {\nProperties {\n";
    for (int i = 0; i < 4; ++i)
        text += "  _Color" + std::to_string(i) + " (\"Colour " + std::to_string(i) + "\", Color) = (1, 0.5, 0.25, 1)\n";
    text += "  _MainTex (\"Base\", 2D) = \"white\" {}\n  _Amount (\"Amount\", Range(0, 1)) = 0.5\n}\n";
    text += "SubShader {\n  Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n  LOD 200\n";
    for (int pass = 0; pass < kParseBenchPasses; ++pass)
    {
        text += "  Pass {\n    Name \"Pass" + std::to_string(pass) + "\"\n"
                "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
                "    Blend SrcAlpha OneMinusSrcAlpha\n    ZWrite Off\n    ZTest LEqual\n    Cull Back\n"
                "    ColorMask RGB\n    Offset [_Amount], 1\n"
                "    Stencil { Ref 2 Comp Equal Pass Replace }\n"
                "    Fog { Mode Off }\n"
                "    Program \"vp\" {\n";
        for (int variant = 0; variant < kParseBenchVariantsPerPass; ++variant)
        {
            // The vector names must match the uniforms ParseBenchGlsl declares, so both build the
            // tint's name from the same pass and variant. The GLSL goes inside a quoted string and
            // therefore must not contain a double quote.
            text += "      SubProgram \"opengl \" { Keywords { \"BENCH_" + std::to_string(variant) + "\" }\n"
                    "        Bind \"vertex\" Vertex Bind \"color\" Color Vector 0 [_Scale] Vector 1 [_Tint" + std::to_string(pass) + "_" +
                    std::to_string(variant) + "]\n"
                    "        \"!!GLSL" + ParseBenchGlsl(pass, variant) + "\" }\n";
        }
        // The fragment program holds only the GLSL marker, because the fragment stage is already
        // part of the text in the vertex program.
        text += "    }\n    Program \"fp\" {\n      SubProgram \"opengl \" {\n        \"!!GLSL\"\n      }\n    }\n  }\n";
    }
    text += "}\nFallback Off\n}\n";
    return text;
}

struct ParseBenchFixture
{
    GfxDeviceGL* glDevice = nullptr;
    ParseBenchDevice* device = nullptr;
    std::string text;
    std::vector<std::string> glsl;

    ParseBenchFixture()
    {
        // These must be set before the OpenGL device is created, as Mesa reads them while starting
        // up. With the shader cache off, repeated compiles of the same source are not answered
        // from disk. The last argument, 0, keeps a value already set in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // The OpenGL device only provides the context of the raw calls; the shaders are built
        // on the device without graphics.
        glDevice = CreateGLGfxDevice();
        if (glDevice == nullptr)
            abort();
        device = ORVEX_NEW(ParseBenchDevice, kMemGfxDevice)();
        // From here the device without graphics is the current one, so the hooks and the pass
        // context installed below are set up with it in place.
        SetGfxDevice(device);
        device->OnCreate();
        InstallShaderDeviceHooks();
        ShaderPassContextStaticInitialize();
        text = ParseBenchShaderText();
        // The same function with the same arguments produced the programs inside the shader text,
        // so the raw OpenGL side compiles exactly those sources.
        for (int pass = 0; pass < kParseBenchPasses; ++pass)
            for (int variant = 0; variant < kParseBenchVariantsPerPass; ++variant)
                glsl.push_back(ParseBenchGlsl(pass, variant));
    }
};

ParseBenchFixture& GetParseBenchFixture()
{
    // Created on the first call and never deleted, so both benchmarks share one pair of devices
    // and no destructor runs at exit.
    static ParseBenchFixture* fixture = new ParseBenchFixture();
    return *fixture;
}

// Returns a shader the caller must delete. The compile status is not queried here; a source that
// fails to compile shows up later as a program that does not link.
GLuint ParseBenchCompile(GLenum kind, const std::string& define, const std::string& source)
{
    // The version line stays first; the stage's define follows it.
    const size_t lineEnd = source.find('\n') + 1;
    // GLSL wants #version ahead of other directives, so the define cannot simply be put in front.
    // For "#version 120" the newline is at 12 and the split at 13. A text without a newline would
    // split at 0, since npos + 1 wraps to 0.
    const std::string head = source.substr(0, lineEnd) + "#define " + define + "\n";
    const std::string body = source.substr(lineEnd);
    const char* parts[2] = {head.c_str(), body.c_str()};
    const GLuint shader = glCreateShader(kind);
    // The null length array makes OpenGL read each part up to its terminating zero. It copies the
    // text during the call, so the local strings may go afterwards.
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    return shader;
}

void BM_ParseShaderFrontEnd(benchmark::State& state)
{
    ParseBenchFixture& fixture = GetParseBenchFixture();
    for (auto _ : state)
    {
        // Errors and dependencies start empty in each iteration, so nothing carries over from one
        // parse to the next.
        ShaderErrors errors;
        std::vector<PPtr<Shader>> dependencies;
        ParserShader* parsed = nullptr;
        IntShader* shader = ParseShader(fixture.text.data(), fixture.text.size(), dependencies, false, &parsed, errors,
                                        kGfxRendererNull, nullptr);
        if (shader == nullptr)
        {
            // The fixed text covers a failure that recorded no error, where begin() would have
            // nothing to point to. The break is required: SkipWithError does not leave the loop by
            // itself.
            state.SkipWithError(errors.GetErrors().empty() ? "the benchmark shader did not build"
                                                           : errors.GetErrors().begin()->message.c_str());
            break;
        }
        // Both results belong to the caller, and releasing them counts towards the measured time.
        delete parsed;
        ORVEX_DELETE(shader, kMemShader);
    }
    state.counters["lines"] = (double)std::count(fixture.text.begin(), fixture.text.end(), '\n');
}
BENCHMARK(BM_ParseShaderFrontEnd)->Name("ParseShader300/Orvex")->Unit(benchmark::kMillisecond);

void BM_RawGLCompileAndLink(benchmark::State& state)
{
    // Fetching the fixture first matters here: it creates the OpenGL context that the raw calls
    // below need.
    ParseBenchFixture& fixture = GetParseBenchFixture();
    for (auto _ : state)
    {
        GLint linked = 0;
        for (const std::string& source : fixture.glsl)
        {
            const GLuint vertex = ParseBenchCompile(GL_VERTEX_SHADER, "VERTEX", source);
            const GLuint fragment = ParseBenchCompile(GL_FRAGMENT_SHADER, "FRAGMENT", source);
            const GLuint program = glCreateProgram();
            glAttachShader(program, vertex);
            glAttachShader(program, fragment);
            glLinkProgram(program);
            GLint status = 0;
            // Asking for the status also makes the driver finish the link, which it may otherwise
            // put off beyond the timed work. A linked program adds 1, so a full round adds up to
            // 16.
            glGetProgramiv(program, GL_LINK_STATUS, &status);
            linked += status;
            // Deleting the program detaches its shaders, so the two deletions after it free them
            // at once.
            glDeleteProgram(program);
            glDeleteShader(vertex);
            glDeleteShader(fragment);
        }
        if (linked != (GLint)fixture.glsl.size())
        {
            state.SkipWithError("a GLSL program did not link");
            break;
        }
    }
}
BENCHMARK(BM_RawGLCompileAndLink)->Name("ParseShader300/RawGLCompile")->Unit(benchmark::kMillisecond);
} // namespace

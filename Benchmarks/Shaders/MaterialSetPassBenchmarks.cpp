// 10,000 Material::SetPass calls of one GLSL pass (8 vector uniforms) on the threaded client over
// the OpenGL device: replaying the recorded pass beside the same calls with recording refused, so
// that every call applies the pass in full. Main-thread time; the replay compares four keyword
// words and the fog mode and calls the display list, with no lookup and no state-block work.
// Goal: at most 0.5 times the full application.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

void RegisterClass_Shader();
void RegisterClass_Material();

namespace
{
const int kMaterialSetPassCalls = 10000;
const int kMaterialSetPassUniforms = 8;

struct MaterialSetPassFixture
{
    GfxDevice* device = nullptr;
    Orvex::Material* material = nullptr;

    MaterialSetPassFixture()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        BaseObjectManager::StaticInitialize();
        InstallShaderClasses();
        RegisterClass_Shader();
        RegisterClass_Material();
        Object::InitializeAllClasses();
        MakeMasterGLContext();
        device = CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded);
        if (device == nullptr)
            abort();
        SetGfxDevice(device);
        Glintwork::InstallShaderDeviceHooks();
        Glintwork::ShaderPassContextStaticInitialize();
        device->SetViewport(RectT<int>(0, 0, 16, 16));

        std::string properties, uniforms, sum = "vec4(0.0)";
        for (int i = 0; i < kMaterialSetPassUniforms; ++i)
        {
            const std::string name = "_V" + std::to_string(i);
            properties += " " + name + " (\"V\", Vector) = (" + std::to_string(i) + ",0.5,0,1)";
            uniforms += "uniform vec4 " + name + ";\n";
            sum += " + " + name;
        }
        const std::string glsl = "#version 120\n#ifdef VERTEX\n" + uniforms +
                                 "void main() { gl_Position = gl_Vertex + 0.0001 * (" + sum +
                                 "); }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); "
                                 "}\n#endif\n";
        const std::string text = "Shader \"Bench/MaterialSetPass\" { Properties {" + properties +
                                 " } SubShader { Pass { ZWrite Off Cull Back Program \"vp\" { SubProgram { "
                                 "\"!!GLSL" +
                                 glsl + "\" } } } } }";
        material = Orvex::Material::CreateMaterial(text.c_str(), 0);
        if (material == nullptr || !material->GetShader()->IsSupported())
            abort();
    }
};

MaterialSetPassFixture& GetMaterialSetPassFixture()
{
    static MaterialSetPassFixture* fixture = new MaterialSetPassFixture();
    return *fixture;
}

void RunMaterialSetPass(benchmark::State& state, bool allowRecording)
{
    MaterialSetPassFixture& fixture = GetMaterialSetPassFixture();
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    for (auto _ : state)
    {
        for (int i = 0; i < kMaterialSetPassCalls; ++i)
            benchmark::DoNotOptimize(fixture.material->SetPass(0, context, 0, allowRecording));
        // The worker catches up outside the timed part, so both runs time the main thread alone.
        state.PauseTiming();
        fixture.device->FinishRendering();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMaterialSetPassCalls);
}

void BM_MaterialSetPassReplay(benchmark::State& state)
{
    RunMaterialSetPass(state, true);
}
BENCHMARK(BM_MaterialSetPassReplay)->Name("MaterialSetPass10000/OrvexReplay");

void BM_MaterialSetPassDirect(benchmark::State& state)
{
    RunMaterialSetPass(state, false);
}
BENCHMARK(BM_MaterialSetPassDirect)->Name("MaterialSetPass10000/Direct");
} // namespace

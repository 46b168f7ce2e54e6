// The realtime GI atlas upload: a 1024 x 1024 RGBA32 atlas the kit wrote into (one texel changed,
// the texture flagged) uploaded by the runtime manager's per-frame pass, beside one glTexSubImage2D
// of the same 4 MiB into a texture of the same size and format. Both wait for the driver.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Graphics/LightmapSettings.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdlib>
#include <vector>

// Builds one OpenGL device, a lightmap mapping with a single system on a single atlas, and a plain
// texture of the same size, then times an upload to each. Both benchmarks share this fixture,
// which is made on first use and kept until the process ends. Each iteration flips one bit of the
// pixels in main memory, uploads and waits for GL to finish. The engine side must also flag the
// atlas, because its upload pass is expected to report that something was sent.
void InstallGIClasses();

namespace
{
const int kAtlasSide = 1024;

struct GIAtlasUploadFixture
{
    GfxDeviceGL* device = nullptr;
    LightmapSettings* settings = nullptr;
    Geo::GeoGuid system;
    UInt8* atlas = nullptr;
    GLuint rawTexture = 0;
    std::vector<UInt8> rawPixels;

    // An early return leaves atlas null and rawTexture zero. The benchmarks test those two fields
    // and skip with an error, so any new failure path has to leave them that way.
    GIAtlasUploadFixture()
    {
        // The last argument 0 keeps a value already in the environment, so the caller can still
        // choose another driver. Both variables must be set before the device is created, since
        // the GL library reads them while it starts up.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        InstallGIClasses(); // the lightmap settings among the registered classes
        InitializeCameraBenchmarkEngine();
        device = CreateGLGfxDevice();
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        settings = dynamic_cast<LightmapSettings*>(
            Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        if (settings == nullptr)
            return;
        settings->Reset();
        settings->m_GISettings.m_EnableRealtimeLightmaps = true;
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        EnlightenSceneMapping mapping;
        EnlightenSystemInformation info;
        // Atlas index 0 here and first system 0 below tie the one system and the one atlas to each
        // other.
        info.atlasIndex = 0;
        info.inputSystemHash.hashData.bytes[0] = 0xA0;
        info.radiositySystemHash.hashData.bytes[0] = 0xC0;
        mapping.m_Systems.push_back(info);
        EnlightenSystemAtlasInformation atlasInfo;
        atlasInfo.atlasSize = kAtlasSide;
        atlasInfo.firstSystemId = 0;
        atlasInfo.atlasHash.hashData.bytes[0] = 1;
        mapping.m_SystemAtlases.push_back(atlasInfo);
        // The tables are built once both lists are filled and before the mapping is handed to the
        // settings.
        mapping.BuildRemapTables();
        settings->SetEnlightenSceneMapping(mapping);
        if (!EnlightenRuntimeManager::IsAvailable())
            EnlightenRuntimeManager::InitializeClass();
        // The identifier comes from the same input hash that was put in the mapping; with another
        // hash the manager would be asked for a system the mapping does not list.
        system = Hash128ToGuid(info.inputSystemHash);
        // The pointer is kept and written through in each iteration, so the benchmark relies on
        // the atlas memory staying where it is across uploads.
        atlas = EnlightenRuntimeManager::Get().GetSystemTexturePointer(system, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE,
                                                                      kAtlasSide, kAtlasSide);
        // The first upload makes the device texture; the frames after it update it.
        EnlightenRuntimeManager::Get().UploadChangedAtlases();

        rawPixels.assign((size_t)kAtlasSide * kAtlasSide * 4, 0);
        glGenTextures(1, &rawTexture);
        glBindTexture(GL_TEXTURE_2D, rawTexture);
        // The default minifying filter expects mipmaps. A linear filter and a top level of 0 make
        // the texture complete with its single level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSide, kAtlasSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rawPixels.data());
        // Waits for the set-up work, so that it does not spill into the first timed iteration.
        glFinish();
    }
};

GIAtlasUploadFixture& GetGIAtlasUploadFixture()
{
    static GIAtlasUploadFixture* fixture = new GIAtlasUploadFixture();
    return *fixture;
}

void BM_GIAtlasUpload1024Orvex(benchmark::State& state)
{
    GIAtlasUploadFixture& fixture = GetGIAtlasUploadFixture();
    if (fixture.atlas == nullptr)
    {
        state.SkipWithError("no atlas (no OpenGL device or no lightmap settings)");
        return;
    }
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    size_t texel = 0;
    for (auto _ : state)
    {
        fixture.atlas[texel] ^= 1;
        // The index counts bytes, not pixels. The step 4099 is odd and the size is 2^22, so every
        // byte is visited before one repeats: 0, 4099, 8198 and so on, wrapping at step 1024 to
        // 4197376 - 4194304 = 3072.
        texel = (texel + 4099) % ((size_t)kAtlasSide * kAtlasSide * 4);
        // The byte was changed through a raw pointer, so this flag is what announces the change to
        // the manager.
        runtime.MarkSystemTextureUpdate(fixture.system, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE);
        if (!runtime.UploadChangedAtlases())
            state.SkipWithError("the flagged atlas was not uploaded");
        glFinish();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kAtlasSide * kAtlasSide * 4);
}
BENCHMARK(BM_GIAtlasUpload1024Orvex)->Name("GIAtlasUpload1024/Orvex")->Unit(benchmark::kMicrosecond);

void BM_GIAtlasUpload1024TexSubImage(benchmark::State& state)
{
    GIAtlasUploadFixture& fixture = GetGIAtlasUploadFixture();
    // glGenTextures never hands out the name 0, so zero means the fixture stopped before making
    // the texture.
    if (fixture.rawTexture == 0)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    size_t texel = 0;
    for (auto _ : state)
    {
        fixture.rawPixels[texel] ^= 1;
        texel = (texel + 4099) % fixture.rawPixels.size();
        // The texture is bound again in each iteration because the engine's uploads share this
        // context and may leave another one bound.
        glBindTexture(GL_TEXTURE_2D, fixture.rawTexture);
        // A row is 4096 bytes, a multiple of every alignment GL accepts, so this setting does not
        // alter the layout of the rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasSide, kAtlasSide, GL_RGBA, GL_UNSIGNED_BYTE,
                        fixture.rawPixels.data());
        glFinish();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kAtlasSide * kAtlasSide * 4);
}
BENCHMARK(BM_GIAtlasUpload1024TexSubImage)->Name("GIAtlasUpload1024/glTexSubImage2D")->Unit(benchmark::kMicrosecond);
} // namespace

// 2D texture uploads and their device copies beside the plain calls: UploadTexture of a 1024 x
// 1024 RGBA32 texture with its 11 levels on the OpenGL device beside glTexImage2D of the same
// levels; CreateScaledAndPaddedData of a 1000 x 1000 RGBA32 texture on a device without
// non-power-of-two support (a 1024 x 1024 rescaled and a padded copy) beside libstb's resizer
// scaling to 1024 x 1024 with the triangle filter.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <stb_image_resize.h>

#include <cstdlib>
#include <random>

// A lazily built fixture brings up the object system and an OpenGL device, then fills two textures
// with random bytes from a fixed seed. The upload pair reads one texture's mip chain and the
// scaling pair reads the other texture's pixels, so both sides of a pair work on equal input. Each
// benchmark fetches the fixture before its timed loop, which keeps setup out of the measurements
// and ensures that the device exists before GL is called. The scaling run also changes the global
// graphics caps and puts them back when it ends.
void RegisterClass_Texture2D();

namespace
{
const int kUploadSize = 1024;
const int kScaleSource = 1000;
// The smallest power of two that holds 1000.
const int kScaleTarget = 1024;

struct Texture2DBenchFixture
{
    GfxDeviceGL* device = nullptr;
    Texture2D* upload = nullptr;
    Texture2D* npot = nullptr;
    GLuint rawTexture = 0;
    // Output of the stb resize, 1024 * 1024 * 4 = 4,194,304 bytes, allocated once so that the loop
    // does not pay for it.
    std::vector<UInt8> scaled;

    Texture2DBenchFixture()
        : scaled((size_t)kScaleTarget * kScaleTarget * 4)
    {
        // The last argument 0 keeps a value the caller has already set. Both variables have to be
        // in place before the device is created, because the GL library reads them while it starts
        // up.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        BaseObjectManager::StaticInitialize();
        InstallTexture2DClass();
        RegisterClass_Texture2D();
        Object::InitializeAllClasses();
        device = CreateGLGfxDevice();
        if (device == nullptr)
            abort();
        SetGfxDevice(device);

        // One generator feeds both textures in turn, so swapping the two NewTexture calls would
        // change the contents of both.
        std::mt19937 random(5);
        upload = NewTexture(kUploadSize, 1, random);
        // 1024 halves ten times to reach 1, which with the base makes 11 levels. The raw GL loop
        // counts on exactly that number, so any other chain stops the run here.
        if (upload->CountMipmaps() != 11)
            abort();
        glGenTextures(1, &rawTexture);
        npot = NewTexture(kScaleSource, 0, random);
    }
    static Texture2D* NewTexture(int size, int options, std::mt19937& random)
    {
        Texture2D* texture = ORVEX_NEW(Texture2D, kMemTexture)(kMemTexture, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        if (!texture->InitTexture(size, size, kTexFormatRGBA32, options, 1, 0))
            abort();
        UInt8* pixels = texture->GetRawImageData();
        for (int i = 0; i < texture->GetSharedTextureData()->GetImageSize(); ++i)
            pixels[i] = (UInt8)random();
        return texture;
    }
};

Texture2DBenchFixture& GetTexture2DBenchFixture()
{
    // Built on the first call and never deleted, so no device or texture teardown runs at exit.
    static Texture2DBenchFixture* fixture = new Texture2DBenchFixture();
    return *fixture;
}

// Each iteration makes the device texture anew, as a first upload does.
void BM_UploadTextureOrvex(benchmark::State& state)
{
    Texture2DBenchFixture& fixture = GetTexture2DBenchFixture();
    for (auto _ : state)
    {
        fixture.upload->UploadTexture(true);
        // GL may queue the work and return early; waiting here puts the whole upload inside the
        // timed iteration.
        glFinish();
    }
}

void BM_UploadTextureRawGL(benchmark::State& state)
{
    Texture2DBenchFixture& fixture = GetTexture2DBenchFixture();
    const UInt8* chain = fixture.upload->GetSharedTextureData()->GetData();
    for (auto _ : state)
    {
        glBindTexture(GL_TEXTURE_2D, fixture.rawTexture);
        // Pixel store state belongs to the context and outlives a call, so it is set here instead
        // of relying on what the device's own upload left behind.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const UInt8* level = chain;
        for (int l = 0, side = kUploadSize; l < 11; ++l, side /= 2)
        {
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            // Levels lie one after another without gaps. Level 0 takes 4,194,304 bytes, level 1
            // starts there and takes 1,048,576, and the last takes 4, for 5,592,404 in all.
            level += (size_t)side * side * 4;
        }
        glFinish();
    }
}

void BM_ScaledAndPaddedOrvex(benchmark::State& state)
{
    Texture2DBenchFixture& fixture = GetTexture2DBenchFixture();
    // The caps are a process-wide global, so the full struct is copied and restored after the
    // loop; otherwise later benchmarks would run with the changed value.
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.npot = 0;
    for (auto _ : state)
    {
        SharedTextureData* scaled = nullptr;
        SharedTextureData* padded = nullptr;
        fixture.npot->CreateScaledAndPaddedData(&scaled, &padded);
        benchmark::DoNotOptimize(scaled->GetData());
        // The references to both results are dropped in each iteration, so the time covers
        // releasing them as well as making them.
        scaled->Release();
        padded->Release();
    }
    gGraphicsCaps = saved;
}

void BM_ScaledAndPaddedStb(benchmark::State& state)
{
    Texture2DBenchFixture& fixture = GetTexture2DBenchFixture();
    const UInt8* source = fixture.npot->GetSharedTextureData()->GetData();
    for (auto _ : state)
    {
        // Rows are tightly packed, 4000 bytes in and 4096 out. Channel 3 is named as alpha and no
        // premultiplied flag is given, so stb weights the colours by alpha while filtering.
        stbir_resize_uint8_generic(source, kScaleSource, kScaleSource, kScaleSource * 4, fixture.scaled.data(),
                                   kScaleTarget, kScaleTarget, kScaleTarget * 4, 4, 3, 0, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_UploadTextureOrvex)->Name("UploadTextureRGBA32_1024/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadTextureRawGL)->Name("UploadTextureRGBA32_1024/RawGL")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledAndPaddedOrvex)->Name("ScaledAndPaddedRGBA32_1000/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaledAndPaddedStb)->Name("ScaledAndPaddedRGBA32_1000/StbResize")->Unit(benchmark::kMillisecond);
} // namespace

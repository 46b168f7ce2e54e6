// Volume texture uploads beside the plain calls: UploadTexture of a 64 x 64 x 64 ARGB32 volume with
// its 7 levels on the OpenGL device beside glTexImage3D of the same levels.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdlib>
#include <random>

// One lazily built fixture creates an OpenGL device and a volume texture filled with random bytes
// from a fixed seed, and both benchmarks upload that same mip chain. The first goes through the
// engine's texture class, while the second walks the chain by hand and passes each level to GL.
// The fixture has to be fetched before any GL call, since building it is what creates the device.
void RegisterClass_Texture3D();

namespace
{
const int kVolumeSize = 64;
// 64 halves six times to reach 1, so the base and its reductions make 7 levels. The constructor
// aborts if the texture reports another count, because the raw loop would then walk the chain
// wrongly.
const int kVolumeLevels = 7;

struct Texture3DBenchFixture
{
    GfxDeviceGL* device = nullptr;
    Texture3D* volume = nullptr;
    GLuint rawTexture = 0;

    Texture3DBenchFixture()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        BaseObjectManager::StaticInitialize();
        InstallTexture3DClass();
        RegisterClass_Texture3D();
        Object::InitializeAllClasses();
        device = CreateGLGfxDevice();
        // The caps are read only once device creation has succeeded; the null test comes first and
        // short-circuits.
        if (device == nullptr || !gGraphicsCaps.has3DTexture)
            abort();
        SetGfxDevice(device);

        volume = ORVEX_NEW(Texture3D, kMemTexture)(kMemTexture, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(volume);
        volume->Reset();
        if (!volume->InitTexture(kVolumeSize, kVolumeSize, kVolumeSize, kTexFormatARGB32, true) ||
            volume->CountMipmaps() != kVolumeLevels)
            abort();
        std::mt19937 random(7);
        UInt8* pixels = volume->GetImageDataPointer();
        for (size_t i = 0; i < volume->GetImageDataSize(); ++i)
            pixels[i] = (UInt8)random();
        glGenTextures(1, &rawTexture);
    }
};

Texture3DBenchFixture& GetTexture3DBenchFixture()
{
    static Texture3DBenchFixture* fixture = new Texture3DBenchFixture();
    return *fixture;
}

// Each iteration makes the device texture anew, as a first upload does.
void BM_Texture3DUploadOrvex(benchmark::State& state)
{
    Texture3DBenchFixture& fixture = GetTexture3DBenchFixture();
    for (auto _ : state)
    {
        fixture.volume->UploadTexture(true);
        // Waits for GL to complete the upload, so that the iteration times more than the queueing
        // of commands.
        glFinish();
    }
}

// The device's layout of ARGB32: BGRA words of 8-bit channels.
void BM_Texture3DUploadRawGL(benchmark::State& state)
{
    Texture3DBenchFixture& fixture = GetTexture3DBenchFixture();
    const UInt8* chain = fixture.volume->GetImageDataPointer();
    for (auto _ : state)
    {
        glBindTexture(GL_TEXTURE_3D, fixture.rawTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const UInt8* level = chain;
        for (int l = 0, side = kVolumeSize; l < kVolumeLevels; ++l, side /= 2)
        {
            // With this packed type, blue sits in the top byte of each 32-bit word and alpha in
            // the lowest, so on a little-endian machine the bytes in memory run A, R, G, B.
            glTexImage3D(GL_TEXTURE_3D, l, GL_RGBA8, side, side, side, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8,
                         level);
            // All three sides halve, so each level is an eighth of the one before: 1,048,576
            // bytes, then 131,072, down to 4 for the single last voxel. The chain holds 1,198,372
            // bytes.
            level += (size_t)side * side * side * 4;
        }
        glFinish();
    }
}

BENCHMARK(BM_Texture3DUploadOrvex)->Name("Texture3DUpload/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Texture3DUploadRawGL)->Name("Texture3DUpload/RawGL")->Unit(benchmark::kMicrosecond);
} // namespace

// libFuzzer target over PNG and JPEG bytes as scripts hand them to LoadImage: the first byte picks
// the compression asked for (none, DXT, dithered DXT), whether the texture already has pixels
// (of a shape that may or may not match the picture's) and whether the CPU copy is dropped after
// the upload; the rest is decoded into the texture over a recording device. With
// ORVEX_LOADIMAGE_FUZZER_SEEDS set to a folder, the initialiser writes the seeds there through the
// engine's own PNG and JPEG writers and exits.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void CreateLoadImageFuzzerDevice()
{
    GfxDevice* device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    device->OnCreate();
}

// A 5 x 3 RGBA picture, as a PNG and as a JPEG, each for a fresh texture and for one with pixels.
void WriteSeeds(const std::string& folder)
{
    std::vector<UInt8> pixels(5 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (UInt8)(i * 37);
    const ImageReference image(5, 3, 5 * 4, kTexFormatRGBA32, pixels.data());
    dynamic_array<UInt8> png(kMemTempAlloc), jpeg(kMemTempAlloc);
    if (!ConvertImageToPNGBuffer(image, png) || !ConvertImageToJPGBuffer(image, jpeg, 75))
        abort();
    WriteFuzzSeed(folder, "png", 0x00, png);
    WriteFuzzSeed(folder, "png-over-pixels-dxt", 0x15, png);
    WriteFuzzSeed(folder, "jpeg", 0x00, jpeg);
    WriteFuzzSeed(folder, "jpeg-over-pixels-unreadable", 0x2C, jpeg);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjectModel(InstallTexture2DClass);
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.hasS3TCCompression = true;
    CreateLoadImageFuzzerDevice();
    WriteFuzzSeedsWhenAsked("ORVEX_LOADIMAGE_FUZZER_SEEDS", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const UInt8 mode = data[0];
    const LoadImageCompression compression = (LoadImageCompression)((mode & 3) % 3);
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    // Pixels of their own: 5 x 3 (the seeds' shape) or 4 x 4, in a format the load may keep.
    if (mode & 4)
        texture->InitTexture(mode & 8 ? 4 : 5, mode & 8 ? 4 : 3, mode & 16 ? kTexFormatDXT5 : kTexFormatRGB24, 0,
                             1, 0);
    LoadMemoryBufferIntoTexture(*texture, data + 1, size - 1, compression, (mode & 32) != 0);
    UnloadObject(texture);
    // The recording device keeps a line per call: a fresh one per input keeps memory flat.
    DestroyGfxDevice();
    CreateLoadImageFuzzerDevice();
    return 0;
}

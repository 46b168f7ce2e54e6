/*
 * Picks a multisample count that fits a share of video memory, and tells array parameters from
 * plain ones by size or name.
 */
#include "Runtime/GfxDevice/GfxDeviceUtils.h"

#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

int ChooseSuitableFSAALevel(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                            int depthBytesPerPixel, int samples)
{
    if (!gGraphicsCaps.hasMultiSample)
        return 0;
    const long long videoKB = (long long)(gGraphicsCaps.videoMemoryMB * 1024.0f);
    const long long limit = std::min(std::min(videoKB - 16384, 262144LL), (long long)(videoKB * 0.5));
    // With 128 MB the limit is 65536 KB. At 1920x1080 with 4 bytes for each buffer, 8 samples need
    // 137700 KB and 4 need 72900, so 2, at 40500, is returned.
    for (;;)
    {
        const long long perPixel =
            (long long)std::max(samples, 1) * (backBytesPerPixel + depthBytesPerPixel) + frontBytesPerPixel;
        const long long sizeKB = (long long)width * height * perPixel / 1024;
        if (sizeKB < limit)
            break;
        if (samples > 3)
        {
            samples /= 2;
            continue;
        }
        // From 3 samples down, one last halving ends the search without another size check.
        samples /= 2;
        break;
    }
    return samples == 1 ? 0 : samples;
}

bool IsShaderParameterArray(const char* name, unsigned int nameLength, int arraySize, bool* isArrayName)
{
    // Four characters at least, so that something stands before the "[0]".
    const bool arrayName = nameLength >= 4 && strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (isArrayName != nullptr)
        *isArrayName = arrayName;
    return arraySize > 1 || arrayName;
}

#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"

#include <memory>

RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream)
{
    SInt32 size[2] = {0, 0};
    if (stream.Read(size, 4, 2) != 2 || size[0] < 0 || size[1] < 0)
        return nullptr;
    const UInt64 bytes = (UInt64)size[0] * (UInt64)size[1] * 4;
    if (bytes > stream.BytesLeft())
        return nullptr;
    std::unique_ptr<RadiosityNormalTexture> texture(new RadiosityNormalTexture());
    texture->width = size[0];
    texture->height = size[1];
    texture->texels.resize((size_t)bytes);
    if (bytes > 0 && stream.Read(texture->texels.data(), 1, (size_t)bytes) != bytes)
        return nullptr;
    return texture.release();
}

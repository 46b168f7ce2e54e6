/*
 * Makes, loads, saves and frees normal textures whose header and texels share one aligned block,
 * so a single free releases both. Reading goes through CreateRadiosityNormalTexture, so the size
 * check and the zero fill hold for loaded textures too; the caller owns the result.
 */
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"

#include <cstring>

namespace
{
const UInt64 kHeaderBytes = 16;
}

RadiosityNormalTexture* CreateRadiosityNormalTexture(SInt32 width, SInt32 height)
{
    if (width < 0 || height < 0)
        return nullptr;
    const UInt64 bytes = (UInt64)width * (UInt64)height * 4;
    // The sum with the header must still fit size_t. The product itself cannot wrap: two sides of
    // 2^31 - 1 give just under 2^64 bytes.
    if (bytes > (UInt64)SIZE_MAX - kHeaderBytes)
        return nullptr;
    void* block = Geo::AlignedMalloc((size_t)(bytes + kHeaderBytes), 16);
    if (block == nullptr)
        return nullptr;
    RadiosityNormalTexture* texture = static_cast<RadiosityNormalTexture*>(block);
    texture->width = width;
    texture->height = height;
    texture->data = static_cast<UInt8*>(block) + kHeaderBytes;
    memset(texture->data, 0, (size_t)bytes);
    return texture;
}

RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream)
{
    SInt32 width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1 || width < 0 || height < 0)
        return nullptr;
    // The texels must be in the stream before the block is allocated for them.
    const UInt64 count = (UInt64)width * (UInt64)height;
    if (count > stream.BytesLeft() / 4)
        return nullptr;
    RadiosityNormalTexture* texture = CreateRadiosityNormalTexture(width, height);
    if (texture == nullptr)
        return nullptr;
    // A 0 by 5 texture is valid: its count is 0, so no texels are read and the bare header is
    // returned.
    if (count > 0 && stream.Read(texture->data, 4, (size_t)count) != count)
    {
        DeleteRadiosityNormalTexture(texture);
        return nullptr;
    }
    return texture;
}

bool WriteRadiosityNormalTexture(const RadiosityNormalTexture* texture, Geo::IGeoStream& stream)
{
    if (texture == nullptr || stream.Write(&texture->width, 4, 1) != 1 || stream.Write(&texture->height, 4, 1) != 1)
        return false;
    const UInt64 count = texture->GetTexelCount();
    return count == 0 || stream.Write(texture->data, 4, (size_t)count) == count;
}

void DeleteRadiosityNormalTexture(RadiosityNormalTexture* texture)
{
    Geo::AlignedFree(texture);
}

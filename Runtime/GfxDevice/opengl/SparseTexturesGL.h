#pragma once

// Sparse 2D textures over GL_ARB_sparse_texture: storage whose memory is committed tile by tile.
// The records belong to the thread that owns the real device. No OpenGL header here.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Rect.h"

// Answers the tile size in width and height: 1 x 1 (after a log line) for Alpha 8 or a size that
// is not a multiple of the driver's page size, in which case no storage is made.
RectT<int> CreateSparseTextureGL(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                 TextureColorSpace colorSpace);
// Commits the tile's page of a sparse level and uploads data into it; null data releases the tile
// of a sparse level. The mip tail stays committed. Nothing for a texture without a record.
void UploadSparseTextureTileGL(TextureID texture, int tileX, int tileY, int mip, const unsigned char* data);
// Forgets the texture's record, if any.
void DeleteSparseTextureGL(TextureID texture);

// The OpenGL entry points the sparse path calls, replaceable so that the tile logic can run
// against a driver without the extension.
struct SparseTextureFunctionsGL
{
    void (*pixelStorei)(unsigned name, int value);
    void (*texParameteri)(unsigned target, unsigned name, int value);
    void (*getInternalformativ)(unsigned target, unsigned internalFormat, unsigned name, int count, int* values);
    void (*texStorage2D)(unsigned target, int levels, unsigned internalFormat, int width, int height);
    void (*getTexParameteriv)(unsigned target, unsigned name, int* values);
    void (*texPageCommitment)(unsigned target, int level, int x, int y, int z, int width, int height, int depth,
                              unsigned char commit);
    void (*texSubImage2D)(unsigned target, int level, int x, int y, int width, int height, unsigned format,
                          unsigned type, const void* pixels);
};
// Installs a table; null restores the driver's.
void SetSparseTextureFunctionsGL(const SparseTextureFunctionsGL* functions);

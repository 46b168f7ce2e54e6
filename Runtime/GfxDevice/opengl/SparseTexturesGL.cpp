/*
 * Creates sparse 2D textures and commits or releases their memory one tile at a time.
 * CreateSparseTextureGL checks format and size, allocates storage, commits the mip tail and
 * records the layout; UploadSparseTextureTileGL works from that record and ignores textures
 * without one. The OpenGL calls made here go through the replaceable table s_GL, while binding
 * goes through the real device.
 */
#include "Runtime/GfxDevice/opengl/SparseTexturesGL.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace
{
// Layout kept from creation so that later uploads need no driver queries. Width and height are
// those of level 0.
struct SparseTextureInfoGL
{
    int width;
    int height;
    int tileWidth;
    int tileHeight;
    int sparseLevels; // levels from this one on form the mip tail, committed whole
    // The client pixel format and type passed to texSubImage2D, not the internal format of the
    // storage.
    int format;
    int type;
};

std::map<TextureID, SparseTextureInfoGL> s_SparseTexturesGL; // owned by the real device's thread

// GLEW entry points are pointers filled in when GLEW is initialised. Wrapping them in lambdas
// reads each pointer at call time, so this table can be built before a context exists.
const SparseTextureFunctionsGL kDriverFunctions = {
    [](unsigned name, int value) { glPixelStorei(name, value); },
    [](unsigned target, unsigned name, int value) { glTexParameteri(target, name, value); },
    [](unsigned target, unsigned internalFormat, unsigned name, int count, int* values) {
        glGetInternalformativ(target, internalFormat, name, count, values);
    },
    [](unsigned target, int levels, unsigned internalFormat, int width, int height) {
        glTexStorage2D(target, levels, internalFormat, width, height);
    },
    [](unsigned target, unsigned name, int* values) { glGetTexParameteriv(target, name, values); },
    [](unsigned target, int level, int x, int y, int z, int width, int height, int depth, unsigned char commit) {
        glTexPageCommitmentARB(target, level, x, y, z, width, height, depth, commit);
    },
    [](unsigned target, int level, int x, int y, int width, int height, unsigned format, unsigned type,
       const void* pixels) { glTexSubImage2D(target, level, x, y, width, height, format, type, pixels); },
};
SparseTextureFunctionsGL s_GL = kDriverFunctions;

// The table's calls name just the GL_TEXTURE_2D target and act on whatever is bound there, so this
// must run before them.
void BindOnUnit0(TextureID texture)
{
    GetRealGfxDevice().SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, std::numeric_limits<float>::infinity());
}

void InitializeSparseTexturesGL() {}
void DestroySparseTexturesGL()
{
    s_SparseTexturesGL.clear();
}
RegisterRuntimeInitializeAndCleanup s_SparseTexturesGLCallbacks(InitializeSparseTexturesGL, DestroySparseTexturesGL);
} // namespace

void SetSparseTextureFunctionsGL(const SparseTextureFunctionsGL* functions)
{
    // The table is copied, so the caller's need not outlive the call, though the functions it
    // points to must.
    s_GL = functions != nullptr ? *functions : kDriverFunctions;
}

RectT<int> CreateSparseTextureGL(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                 TextureColorSpace colorSpace)
{
    const RectT<int> noTiles(0, 0, 1, 1);
    // Dropping the old record first means a creation that fails leaves none behind, and later tile
    // uploads do nothing.
    DeleteSparseTextureGL(texture);
    TextureIdMapGL_QueryOrCreate(texture);
    BindOnUnit0(texture);

    if (format == kTexFormatAlpha8)
    {
        ErrorString("Sparse textures on OpenGL can't use Alpha8 format");
        return noTiles;
    }
    int internalFormat = 0, pixelFormat = 0, pixelType = 0;
    const bool sRGB = colorSpace == kTexColorSpaceSRGB || colorSpace == kTexColorSpaceSRGBXenon;
    // A format without an uncompressed equivalent also answers 1 x 1, with no log line from here.
    if (!GetUncompressedTextureFormatGL(format, sRGB, &internalFormat, &pixelFormat, &pixelType))
        return noTiles;

    int tileWidth = 1, tileHeight = 1;
    s_GL.getInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tileWidth);
    s_GL.getInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &tileHeight);
    // A driver answering nothing usable would make every size a multiple below.
    if (tileWidth <= 0 || tileHeight <= 0 || width % tileWidth != 0 || height % tileHeight != 0)
    {
        char message[256];
        snprintf(message, sizeof(message),
                 "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                 "trying to create texture of size %ix%i",
                 tileWidth, tileHeight, width, height);
        ErrorString(message);
        return noTiles;
    }

    // Row length 0 and alignment 1 make OpenGL read uploaded rows as tightly packed.
    s_GL.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    s_GL.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The sparse flag must be set before texStorage2D, which allocates immutable storage.
    s_GL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_ARB, 1);
    s_GL.texStorage2D(GL_TEXTURE_2D, mipCount, internalFormat, width, height);
    int sparseLevels = 0;
    s_GL.getTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &sparseLevels);
    // Keeps the level within 0 to 31, so the shifts below stay defined for a 32-bit int.
    sparseLevels = std::max(0, std::min(sparseLevels, 31));
    if (sparseLevels < mipCount)
    {
        const int level = sparseLevels;
        // Committing the first tail level commits the whole tail. For a 1024 x 1024 texture with 4
        // sparse levels this is level 4, of size 64 x 64.
        s_GL.texPageCommitment(GL_TEXTURE_2D, level, 0, 0, 0, std::max(1, width >> level),
                               std::max(1, height >> level), 1, GL_TRUE);
    }
    s_SparseTexturesGL[texture] = {width, height, tileWidth, tileHeight, sparseLevels, pixelFormat, pixelType};
    return RectT<int>(0, 0, tileWidth, tileHeight);
}

void UploadSparseTextureTileGL(TextureID texture, int tileX, int tileY, int mip, const unsigned char* data)
{
    auto it = s_SparseTexturesGL.find(texture);
    if (it == s_SparseTexturesGL.end())
        return;
    // Levels past 31 would shift the size out of range; no texture has them.
    if (mip < 0 || mip > 31)
        return;
    const SparseTextureInfoGL& info = it->second;
    BindOnUnit0(texture);
    const bool sparseLevel = mip < info.sparseLevels;
    // Tile indices become texel offsets: tile (2, 1) with 128 x 128 tiles starts at x 256, y 128.
    const int x = tileX * info.tileWidth;
    const int y = tileY * info.tileHeight;
    if (data != nullptr)
    {
        // Committed before the upload, since writes to an uncommitted page are discarded.
        if (sparseLevel)
            s_GL.texPageCommitment(GL_TEXTURE_2D, mip, x, y, 0, info.tileWidth, info.tileHeight, 1, GL_TRUE);
        const int levelWidth = std::max(1, info.width >> mip);
        const int levelHeight = std::max(1, info.height >> mip);
        // A level smaller than a tile uploads only its own size: level 4 of a 1024-wide texture is
        // 64 texels wide, not 128.
        s_GL.texSubImage2D(GL_TEXTURE_2D, mip, x, y, std::min(levelWidth, info.tileWidth),
                           std::min(levelHeight, info.tileHeight), info.format, info.type, data);
    }
    else if (sparseLevel)
        s_GL.texPageCommitment(GL_TEXTURE_2D, mip, x, y, 0, info.tileWidth, info.tileHeight, 1, GL_FALSE);
}

void DeleteSparseTextureGL(TextureID texture)
{
    s_SparseTexturesGL.erase(texture);
}

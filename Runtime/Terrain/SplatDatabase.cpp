/*
 * Stores how strongly each terrain layer shows at each point, four layers to a texture, and bakes
 * all layers into one base map. Changing the layers or a resolution bakes at once, while
 * SetAlphamaps just marks the map dirty for RecalculateBasemapIfDirty. During a load,
 * AwakeFromLoadThreaded may bake a map that is not yet registered as an object. AwakeFromLoad then
 * repairs the weight textures on the main thread and either uploads that map or bakes one itself.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

namespace
{
// The two resolution setters clamp to this range; Init stores what it is given.
const int kMinResolution = 16;
const int kMaxResolution = 2048;

int ClampResolution(int resolution)
{
    return std::min(kMaxResolution, std::max(kMinResolution, resolution));
}

size_t NeededAlphamaps(size_t layers)
{
    // Rounds up: 4 layers need 1 texture, 5 need 2, and 0 need none.
    return (layers + 3) / 4;
}

// Loaded on demand unless only loaded objects may be looked at (the loading thread).
Texture2D* ResolveTexture(const PPtr<Texture2D>& reference, bool allowLoad)
{
    const int id = reference.GetInstanceID();
    if (id == 0)
        return nullptr;
    // The cast gives null for an object of another type, so callers handle that case like a
    // missing texture.
    Object* object = allowLoad ? (Object*)PPtr<Object>(id) : Object::IDToPointerThreadSafe(id);
    return dynamic_cast<Texture2D*>(object);
}

UInt8 ToByte(float c)
{
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128. A NaN ends up as 0, because
    // std::max keeps its first argument when the comparison fails.
    return (UInt8)(std::min(1.0f, std::max(0.0f, c)) * 255.0f + 0.5f);
}

// A 16.16 step; 0 for a size of 0 or a step that is not finite.
int FixedStep(double value)
{
    // Converting a double outside the range of int is undefined, so magnitudes that large give 0
    // as well.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0)
        return 0;
    return (int)value;
}
} // namespace

SplatDatabase::~SplatDatabase()
{
    MainThreadCleanup();
}

void SplatDatabase::Init(int alphamapResolution, int baseMapResolution)
{
    m_AlphamapResolution = alphamapResolution;
    m_BaseMapResolution = baseMapResolution;
}

void ClearAlphaMap(Texture2D* texture, const ColorRGBAf& color)
{
    ImageReference image;
    if (texture == nullptr || !texture->GetWriteImageReference(&image, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    // The format's byte order: alpha, red, green, blue.
    const UInt8 bytes[4] = {ToByte(color.a), ToByte(color.r), ToByte(color.g), ToByte(color.b)};
    // The starting fill of the first weight texture, red 1 and the rest 0, is written as the bytes
    // 0, 255, 0, 0.
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        // Rows are addressed by the image's own row size, which need not be four times the width.
        UInt8* row = image.GetImageData() + (size_t)y * image.GetRowBytes();
        for (int x = 0; x < image.GetWidth(); ++x)
            memcpy(row + (size_t)x * 4, bytes, 4);
    }
    texture->UpdateImageData();
}

Texture2D* SplatDatabase::AllocateAlphamap(const ColorRGBAf& fill)
{
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
    texture->SetWrapMode(kTexWrapClamp);
    ClearAlphaMap(texture, fill);
    // The number is the list length at the time of the call, so SetSplatPrototypes, which appends
    // after allocating, begins with "SplatAlpha 0".
    texture->SetName(Format("SplatAlpha %u", (unsigned)m_AlphaTextures.size()).c_str());
    return texture;
}

Texture2D* SplatDatabase::ResolveAlphamap(size_t index, bool allowLoad) const
{
    return index < m_AlphaTextures.size() ? ResolveTexture(m_AlphaTextures[index], allowLoad) : nullptr;
}

Texture2D* SplatDatabase::GetAlphaTexture(int index)
{
    return index >= 0 ? ResolveAlphamap((size_t)index, true) : nullptr;
}

// Weights belong to a layer's index, not to its prototype: reordering the prototypes leaves the
// weights where they are. Existing textures keep their contents, and just the shortfall is
// allocated.
void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& splats)
{
    const size_t needed = NeededAlphamaps(splats.size());
    while (m_AlphaTextures.size() < needed)
    {
        const bool first = m_AlphaTextures.empty();
        // Red of the first texture is layer 0, so a terrain that gets its first layers shows layer
        // 0 everywhere.
        Texture2D* texture = AllocateAlphamap(first ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures.push_back(PPtr<Texture2D>(texture));
    }
    // Going from 5 layers to 4 lowers the need from 2 textures to 1, and the second is destroyed
    // before its entry is dropped.
    for (size_t i = needed; i < m_AlphaTextures.size(); ++i)
        if (Texture2D* surplus = ResolveTexture(m_AlphaTextures[i], true))
            DestroySingleObject(surplus);
    m_AlphaTextures.resize(needed);
    m_Splats = splats;
    RecalculateBasemap(false);
}

// The painted weights are not resampled. Every texture is resized and refilled, which puts layer 0
// at full weight everywhere.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = ClampResolution(resolution);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = ResolveTexture(m_AlphaTextures[i], true);
        if (texture == nullptr)
            continue;
        texture->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        ClearAlphaMap(texture, i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
    }
    RecalculateBasemap(false);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    // The base map texture itself is resized by RecalculateBasemap, which compares it with this
    // value.
    m_BaseMapResolution = ClampResolution(resolution);
    RecalculateBasemap(false);
}

// Collects all weights as bytes, with the layers of a texel side by side: layer n of texel t is at
// out[t * layers + n]. It can change m_AlphamapResolution, so read that value after the call, not
// before.
void SplatDatabase::GetAlphamaps(dynamic_array<UInt8>& out, bool allowLoad)
{
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = ResolveTexture(m_AlphaTextures[i], allowLoad);
        if (texture == nullptr)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is null", (int)i), m_Owner);
            continue;
        }
        if (texture->GetDataWidth() == m_AlphamapResolution)
            continue;
        if (i == 0)
        {
            WarningStringObject(Format("splatdatabase alphamap %d texture size doesn't match alphamap resolution "
                                       "setting: please resave the terrain asset.",
                                       (int)i),
                                m_Owner);
            // The first texture decides the resolution when the setting disagrees with it, and the
            // textures after it are checked against the adopted value.
            m_AlphamapResolution = texture->GetDataWidth();
        }
        else
            ErrorStringObject(Format("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                                     (int)i),
                              m_Owner);
    }
    const size_t layers = m_Splats.size();
    const size_t r = (size_t)std::max(0, m_AlphamapResolution);
    // Starting from zeros means a texture skipped below leaves its four layers at weight 0 and the
    // others intact.
    out.resize_initialized(layers * r * r, 0);
    dynamic_array<ColorRGBA32> texels(kMemTempAlloc);
    texels.resize_uninitialized(r * r);
    for (size_t m = 0; m < m_AlphaTextures.size(); ++m)
    {
        Texture2D* texture = ResolveTexture(m_AlphaTextures[m], allowLoad);
        const bool usable = texture != nullptr && texture->GetDataWidth() == (int)r && texture->GetDataHeight() == (int)r &&
                            texture->GetPixels32(0, texels.data(), (int)(r * r));
        if (!usable)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is invalid", (int)m), m_Owner);
            continue;
        }
        // With 5 layers the first texture supplies 4 channels, the second 1 and a third 0. The
        // inner minimum keeps the unsigned subtraction from wrapping.
        const size_t channels = std::min<size_t>(4, layers - std::min(layers, 4 * m));
        for (size_t t = 0; t < r * r; ++t)
        {
            const UInt8 bytes[4] = {texels[t].r, texels[t].g, texels[t].b, texels[t].a};
            // With 5 layers, layer 4 of texel 10 is red of the second texture and lands at 10 * 5
            // + 4 + 0 = 54.
            for (size_t j = 0; j < channels; ++j)
                out[t * layers + 4 * m + j] = bytes[j];
        }
    }
}

// The buffer must hold width * height * layers floats, with the layers of a texel side by side.
// The window may reach past the terrain's edges.
void SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out)
{
    const int layers = (int)m_Splats.size();
    if (width <= 0 || height <= 0 || layers == 0)
        return;
    std::fill(out, out + (size_t)width * height * layers, 0.0f);
    // Clipped to the alphamaps; what lies outside reads 0.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(m_AlphamapResolution, x + width), y1 = std::min(m_AlphamapResolution, y + height);
    if (x1 <= x0 || y1 <= y0)
        return;
    const int w = x1 - x0, h = y1 - y0;
    dynamic_array<ColorRGBAf> block(kMemTempAlloc);
    block.resize_uninitialized((size_t)w * h);
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        Texture2D* texture = ResolveTexture(m_AlphaTextures[t], true);
        if (texture == nullptr)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is null", (int)t), m_Owner);
            continue;
        }
        // A failed read leaves this texture's layers at the 0 written above.
        if (!texture->GetPixels(x0, y0, w, h, 0, block.data(), 0))
            continue;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
            {
                const ColorRGBAf& c = block[(size_t)row * w + column];
                const float channels[4] = {c.r, c.g, c.b, c.a};
                // Positions count from the window's corner, not the clipped one. With x = -2 and
                // width 5, x0 is 0 and w is 3, so clipped column 0 goes to window column 2.
                const size_t at = ((size_t)(row + y0 - y) * width + (column + x0 - x)) * layers;
                for (int j = 0; j < 4 && (int)(4 * t) + j < layers; ++j)
                    out[at + 4 * t + j] = channels[j];
            }
    }
}

// Takes the same layout as the float version of GetAlphamaps and skips what lies outside the
// terrain. The weights are stored as given; they are not made to add up to 1.
void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* in)
{
    const int layers = (int)m_Splats.size();
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(m_AlphamapResolution, x + width), y1 = std::min(m_AlphamapResolution, y + height);
    // An empty clip changes nothing.
    if (layers == 0 || x1 <= x0 || y1 <= y0)
        return;
    const int w = x1 - x0, h = y1 - y0;
    dynamic_array<ColorRGBAf> block(kMemTempAlloc);
    block.resize_uninitialized((size_t)w * h);
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
            {
                const size_t at = ((size_t)(row + y0 - y) * width + (column + x0 - x)) * layers;
                // SetPixels writes all four channels, so those with no layer behind them are set
                // to 0.
                float channels[4] = {0, 0, 0, 0};
                for (int j = 0; j < 4 && (int)(4 * t) + j < layers; ++j)
                    channels[j] = in[at + 4 * t + j];
                block[(size_t)row * w + column] = ColorRGBAf(channels[0], channels[1], channels[2], channels[3]);
            }
        Texture2D* texture = ResolveTexture(m_AlphaTextures[t], true);
        if (texture == nullptr)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is null", (int)t), m_Owner);
            continue;
        }
        texture->SetPixels(x0, y0, w, h, w * h, block.data(), 0, 0);
        texture->UpdateImageData();
    }
    // The bake is put off, so a run of edits costs one bake at the next RecalculateBasemapIfDirty.
    m_BaseMapDirty = true;
}

namespace
{
// One layer's texels at the chosen mip level and its position in them, as 16.16 fixed point. The
// masks wrap a position round the texture, which works as a repeat when the size is a power of
// two. For w = 256 the mask is 0x00FFFFFF, and position 256.5 becomes 0.5.
struct LayerSampler
{
    dynamic_array<UInt32> texels{kMemTempAlloc};
    int w = 1;
    UInt32 uMask = 0, vMask = 0;
    int uStep = 0, vStep = 0, uOffset = 0;
    UInt32 v = 0;
};

// The blend of every layer into the b × b words at out, rows of texels stepped in 16.16 and
// weights looked up nearest, the per-layer state kept in flat arrays for the inner loop.
void BlendBaseMap(std::vector<LayerSampler>& samplers, const UInt8* weights, int r, int b, UInt32* out)
{
    const size_t layers = samplers.size();
    dynamic_array<UInt32> u(kMemTempAlloc), uStep(kMemTempAlloc), uMask(kMemTempAlloc);
    dynamic_array<const UInt32*> rowStart(kMemTempAlloc);
    u.resize_uninitialized(layers);
    uStep.resize_uninitialized(layers);
    uMask.resize_uninitialized(layers);
    rowStart.resize_uninitialized(layers);
    for (size_t l = 0; l < layers; ++l)
    {
        uStep[l] = (UInt32)samplers[l].uStep;
        uMask[l] = samplers[l].uMask;
    }
    // For r = 512 and b = 1024 the step is 32768, half a weight texel per pixel, so column 3 reads
    // weight column 1. The division rounds down, which keeps the last index below r.
    const UInt32 alphaStep = (UInt32)((UInt64)r * 65536 / (UInt32)b);
    for (int row = 0; row < b; ++row)
    {
        const UInt8* weightRow = weights + (size_t)(((UInt64)row * alphaStep) >> 16) * r * layers;
        for (size_t l = 0; l < layers; ++l)
        {
            const LayerSampler& s = samplers[l];
            // Starting half a step in samples at the middle of a pixel. A negative offset wraps
            // into range through the mask.
            u[l] = (UInt32)(s.uStep / 2 + s.uOffset) & s.uMask;
            rowStart[l] = s.texels.data() + (size_t)(s.v >> 16) * s.w;
        }
        UInt32* line = out + (size_t)row * b;
        for (int column = 0; column < b; ++column)
        {
            const UInt8* a = weightRow + (size_t)(((UInt64)column * alphaStep) >> 16) * layers;
            UInt32 word = 0;
            for (size_t l = 0; l < layers; ++l)
            {
                const UInt32 t = rowStart[l][u[l] >> 16];
                const UInt32 weight = a[l];
                // The first and third bytes are scaled in one multiplication and the second on its
                // own; the top byte is dropped, so it stays 0. A channel of 255 at weight 128 adds
                // 127. Each sum fits its byte as long as a pixel's weights total at most 256;
                // beyond that it can carry into the next channel.
                word += ((((t & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu) | ((((t >> 8) & 0xFFu) * weight) & 0x0000FF00u);
                // A negative step works too: the unsigned addition wraps and the mask brings the
                // position back into the texture.
                u[l] = (u[l] + uStep[l]) & uMask[l];
            }
            line[column] = word;
        }
        // The vertical position lives in the samplers and moves on after each row, so a set of
        // samplers serves for one bake.
        for (size_t l = 0; l < layers; ++l)
            samplers[l].v = (samplers[l].v + (UInt32)samplers[l].vStep) & samplers[l].vMask;
    }
}
} // namespace

Texture2D* SplatDatabase::GetBasemap() const
{
    // A registered id that no longer leads to this pointer means the texture was destroyed
    // elsewhere. The pointer is then compared but not followed.
    if (m_BaseMapID != 0 && Object::IDToPointer(m_BaseMapID) != m_BaseMap)
        return nullptr;
    return m_BaseMap;
}

void SplatDatabase::RecalculateBasemap(bool threaded)
{
    // The loading thread looks at loaded objects but does not load any. Giving up here leaves the
    // bake to AwakeFromLoad.
    if (threaded && !CheckResourcesAvailable())
        return;
    // Destroyed behind the database's back: made again.
    if (m_BaseMapID != 0 && Object::IDToPointer(m_BaseMapID) != m_BaseMap)
    {
        m_BaseMap = nullptr;
        m_BaseMapID = 0;
    }
    const int b = m_BaseMapResolution;
    if (m_BaseMap == nullptr)
    {
        // No instance id yet: the loading thread may not register objects.
        m_BaseMap = ORVEX_NEW(Texture2D, kMemBaseObject)(kMemBaseObject, kObjectCreationDeferredRegistration);
        if (m_BaseMap != nullptr)
        {
            m_BaseMap->Reset();
            if (!m_BaseMap->InitTexture(b, b, kTexFormatRGBA32, 1, 1, 0))
            {
                // The texture has no instance id yet, so it is deleted directly and not through
                // the object table.
                delete_object_internal(m_BaseMap);
                m_BaseMap = nullptr;
            }
        }
        if (m_BaseMap == nullptr)
        {
            ErrorStringObject("Unable to create base map", m_Owner);
            return;
        }
    }
    else if (m_BaseMap->GetDataWidth() != b || m_BaseMap->GetDataHeight() != b ||
             m_BaseMap->GetSharedTextureData() == nullptr || m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 ||
             !m_BaseMap->HasMipMap())
    {
        // An existing map is kept and resized, so references to it stay valid. On failure the
        // method returns without clearing m_BaseMapDirty.
        if (!m_BaseMap->ResizeWithFormat(b, b, kTexFormatRGBA32, true))
        {
            ErrorStringObject("Unable to create base map", m_Owner);
            return;
        }
    }

    const Vector3f size = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    const size_t layers = m_Splats.size();
    std::vector<LayerSampler> samplers(layers);
    bool srgb = false;
    for (size_t i = 0; i < layers; ++i)
    {
        LayerSampler& s = samplers[i];
        const SplatPrototype& splat = m_Splats[i];
        Texture2D* texture = ResolveTexture(splat.texture, !threaded);
        if (texture == nullptr)
        {
            ErrorStringObject(Format("Terrain splat %d is null.", (int)i), m_Owner);
            // One white texel, every step 0: the masks keep every lookup on it.
            s.texels.push_back(0xFFFFFFFFu);
            s.uMask = s.vMask = 0xFFFFu;
            continue;
        }
        // The number of times the texture repeats across the terrain. A size of 1000 with tiles of
        // 10 gives 100.
        const float tilesX = size.x / splat.tileSize.x, tilesZ = size.z / splat.tileSize.y;
        const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
        // The number of base map pixels one tile covers, at least 1 so that the division below is
        // defined. With b = 1024 and 100 tiles it is 10.
        const int perX = std::isfinite(tilesX) && tilesX > 0 ? std::max(1, (int)(b / tilesX)) : 1;
        const int perZ = std::isfinite(tilesZ) && tilesZ > 0 ? std::max(1, (int)(b / tilesZ)) : 1;
        // Texels per base map pixel over one tile, and half its log2 is the mip level. A 256 by
        // 256 texture over 10 by 10 pixels gives 655 and level 4, which leaves 16 by 16 texels to
        // sample.
        const int q = (W * H) / (perX * perZ);
        // q below 1 (log2 of 0 is undefined) samples level 0.
        int m = q >= 1 ? (int)(std::log2((float)q) * 0.5f) : 0;
        m = std::max(0, std::min(m, texture->CountDataMipmaps() - 1));
        const TextureFormat format =
            texture->GetSharedTextureData() != nullptr ? texture->GetTextureFormat() : kTexFormatARGB32;
        const int minimum = GetMinimumTextureMipSizeForFormat(format);
        const int w = std::max(W >> m, minimum), h = std::max(H >> m, minimum);
        s.w = w;
        s.texels.resize_uninitialized((size_t)w * h);
        if (!texture->GetPixels32(m, reinterpret_cast<ColorRGBA32*>(s.texels.data()), w * h))
        {
            // The layer then adds black and the bake goes on with the others.
            std::fill(s.texels.begin(), s.texels.end(), 0u);
            ErrorStringObject("Failed to get pixels of splat texture", m_Owner);
        }
        s.uMask = ((UInt32)w << 16) - 1;
        s.vMask = ((UInt32)h << 16) - 1;
        // Texels to move per pixel. With 100 tiles, w = 16 and b = 1024 that is 1.5625, or 102400
        // in 16.16.
        s.uStep = FixedStep((double)tilesX * w / b * 65536.0);
        s.vStep = FixedStep((double)tilesZ * h / b * 65536.0);
        // Terrain units turned into texels: an offset of 5 with tiles of 10 is half a tile, 8
        // texels when w is 16.
        s.uOffset = FixedStep((double)(splat.tileOffset.x / size.x * tilesX * w) * 65536.0);
        s.v = (UInt32)(s.vStep / 2 + FixedStep((double)(splat.tileOffset.y / size.z * tilesZ * h) * 65536.0)) & s.vMask;
        if (texture->GetStoredColorSpace() != kTexColorSpaceLinear)
            srgb = true;
    }
    m_BaseMap->SetStoredColorSpaceNoDirtyNoApply(srgb ? kTexColorSpaceSRGB : kTexColorSpaceLinear);

    dynamic_array<UInt8> weights(kMemTempAlloc);
    // This has to come before the blend, since it may adopt another m_AlphamapResolution and the
    // blend must use the one the weights were read at.
    GetAlphamaps(weights, !threaded);
    // Gives the map its own pixel data before the pointer is taken, so the writes do not reach
    // data shared with others.
    m_BaseMap->UnshareTextureData();
    UInt32* out = reinterpret_cast<UInt32*>(m_BaseMap->GetRawImageData());
    if (out == nullptr)
    {
        ErrorStringObject("Unable to create base map", m_Owner);
        return;
    }
    // With no layers the map is plain white with every byte 255, including the top one that a
    // blend leaves at 0.
    if (layers == 0)
        memset(out, 0xFF, (size_t)b * b * 4);
    else
        BlendBaseMap(samplers, weights.data(), m_AlphamapResolution, b, out);
    m_BaseMap->RebuildMipMap();
    // A map baked on the loading thread waits, unregistered, for AwakeFromLoad to upload it.
    if (!threaded)
        UploadBasemap();
    m_BaseMapDirty = false;
}

void SplatDatabase::RecalculateBasemapIfDirty()
{
    if (m_BaseMapDirty)
        RecalculateBasemap(false);
}

void SplatDatabase::UploadBasemap()
{
    if (m_BaseMap == nullptr || (m_BaseMapID != 0 && Object::IDToPointer(m_BaseMapID) != m_BaseMap))
        return;
    // The first upload turns the map into a registered object. The id is kept because the later
    // checks for a destroyed map compare against it.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        Object::AllocateAndAssignInstanceID(m_BaseMap);
        m_BaseMapID = m_BaseMap->GetInstanceID();
        m_BaseMap->SetHideFlags(61);
        m_BaseMap->SetWrapMode(kTexWrapClamp);
    }
    m_BaseMap->AwakeFromLoad(kAwakeFromLoadDefault);
}

bool SplatDatabase::DidCreateOnLoadingThread() const
{
    // A map without an id was baked but not uploaded; UploadBasemap ends that state by assigning
    // one.
    return m_BaseMap != nullptr && m_BaseMap->GetInstanceID() == 0;
}

bool SplatDatabase::CheckAlphamaps(bool loadedOnly) const
{
    for (const PPtr<Texture2D>& alphamap : m_AlphaTextures)
        if (ResolveTexture(alphamap, !loadedOnly) == nullptr)
            return false;
    return true;
}

// Looks without loading, so the loading thread can ask. With no layers and no weight textures the
// answer is true.
bool SplatDatabase::CheckResourcesAvailable() const
{
    for (const SplatPrototype& splat : m_Splats)
        if (ResolveTexture(splat.texture, false) == nullptr)
            return false;
    return CheckAlphamaps(true);
}

void SplatDatabase::CheckConsistency()
{
    // A stored list shorter than the layers need is grown first: the repair below fills entries.
    const size_t needed = NeededAlphamaps(m_Splats.size());
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t i = 0; i < needed; ++i)
    {
        if (ResolveTexture(m_AlphaTextures[i], true) != nullptr)
            continue;
        // A lost first texture comes back with layer 0 at full weight, any other with zeros. Its
        // painted weights are gone, so the base map has to be baked again.
        Texture2D* texture = AllocateAlphamap(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures[i] = PPtr<Texture2D>(texture);
        m_BaseMapDirty = true;
    }
}

void SplatDatabase::AwakeFromLoadThreaded()
{
    RecalculateBasemap(true);
}

void SplatDatabase::AwakeFromLoad()
{
    CheckConsistency();
    if (DidCreateOnLoadingThread())
    {
        // A repair made just above leaves m_BaseMapDirty set, and RecalculateBasemapIfDirty acts
        // on it later.
        UploadBasemap();
        return;
    }
    RecalculateBasemap(false);
}

// A registered map is looked up by id, so one already destroyed elsewhere is not touched; an
// unregistered one is deleted directly. Clearing both fields makes a second call harmless, which
// matters because the destructor calls this too. The weight textures are not destroyed here.
void SplatDatabase::MainThreadCleanup()
{
    if (m_BaseMapID != 0)
    {
        if (Object* registered = Object::IDToPointer(m_BaseMapID))
            DestroySingleObject(registered);
    }
    else if (m_BaseMap != nullptr)
        delete_object_internal(m_BaseMap);
    m_BaseMap = nullptr;
    m_BaseMapID = 0;
}

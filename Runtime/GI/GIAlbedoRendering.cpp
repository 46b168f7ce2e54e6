/*
 * Draws objects into UV space on the GPU and turns the pixels read back into gap-filled, smaller
 * maps. A render call goes through RenderObjects, which runs RenderAllTheObjects twice over one
 * target, reads it back and reorders the bytes with Swizzle; the result is then copied out, or
 * dilated and halved. Alpha ties the stages together: the target is cleared to zero, and a texel
 * whose alpha is still zero counts as uncovered. One mapping material is kept between calls, so
 * each render has to set the keywords and properties it depends on.
 */
#include "Runtime/GI/GIAlbedoRendering.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/GIMaterialProperties.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

// ---- Post-processing ----

void Swizzle(ColorRGBA32* pixels, int width, int height)
{
    // Works on bytes in memory order, not on the colour's channels. A texel read back as (255, 10,
    // 20, 30) becomes (10, 20, 30, 255), which puts alpha last, where the later passes look for
    // it.
    UInt8* bytes = reinterpret_cast<UInt8*>(pixels);
    const size_t count = (size_t)width * (size_t)height;
    for (size_t i = 0; i < count; ++i, bytes += 4)
    {
        const UInt8 first = bytes[0];
        bytes[0] = bytes[1];
        bytes[1] = bytes[2];
        bytes[2] = bytes[3];
        bytes[3] = first;
    }
}

namespace
{
// Two neighbouring texels of a row as one 64-bit word: per byte, floor((a + b + c + d) / 4) is the
// sum of the top six bits of each plus the carry of the sum of their low two bits, and neither
// sum leaves its byte.
inline void DownsampleTexel(const UInt8* top, const UInt8* bottom, UInt8* out)
{
    // The masks drop the bits that the 64-bit shift drags in from the neighbouring byte. The sums
    // cannot carry: four top parts reach at most 4 * 63 = 252, and four low parts at most 12,
    // which adds 3 after the shift, so four bytes of 255 give exactly 255.
    const UInt64 kHigh = 0x3F3F3F3F3F3F3F3Full, kLow = 0x0303030303030303ull;
    UInt64 a, b;
    memcpy(&a, top, 8);
    memcpy(&b, bottom, 8);
    const UInt64 high = ((a >> 2) & kHigh) + ((b >> 2) & kHigh);
    const UInt64 low = (a & kLow) + (b & kLow);
    // Up to here each byte holds a vertical sum; folding the upper half onto the lower adds the
    // two columns. For bytes 1, 1, 1 and 2 the high parts are 0 and the low sum is 5, so the
    // result is 5 >> 2 = 1.
    const UInt32 highSum = (UInt32)high + (UInt32)(high >> 32);
    const UInt32 lowSum = (UInt32)low + (UInt32)(low >> 32);
    const UInt32 result = highSum + ((lowSum >> 2) & 0x03030303u);
    memcpy(out, &result, 4);
}

// Four output texels from eight of each row, in 16-bit lanes.
inline __m128i SumPairs(__m128i top, __m128i bottom)
{
    // Widening to 16 bits leaves room for the sum of four bytes, at most 1020. Shifting by 8 bytes
    // lays the second texel of a pair over the first, so only the lower half of each pair sum is
    // meaningful, and the final unpack joins those two halves.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    const __m128i lowPairs = _mm_add_epi16(low, _mm_srli_si128(low, 8));
    const __m128i highPairs = _mm_add_epi16(high, _mm_srli_si128(high, 8));
    return _mm_srli_epi16(_mm_unpacklo_epi64(lowPairs, highPairs), 2);
}
} // namespace

// An odd last column or row is dropped, since both sides are divided by two rounding down. Rows
// come out stride / 2 apart, so the next halving must be given the new stride. The vector loop and
// the scalar loop both truncate, so a texel's value does not depend on which of them produced it.
void Downsample(ColorRGBA32* pixels, int width, int height, int stride)
{
    // Output rows lie at or before the rows they read, and each output group is written after
    // its input was read, so the in-place writes never overtake the reads.
    const int outStride = stride / 2;
    const int outWidth = width / 2;
    UInt8* bytes = reinterpret_cast<UInt8*>(pixels);
    for (int i = 0; i < height / 2; ++i)
    {
        const UInt8* row0 = bytes + (size_t)(2 * i) * stride * 4;
        const UInt8* row1 = row0 + (size_t)stride * 4;
        UInt8* out = bytes + (size_t)i * outStride * 4;
        int j = 0;
        for (; j + 4 <= outWidth; j += 4)
        {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + (size_t)j * 8));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + (size_t)j * 8 + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + (size_t)j * 8));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + (size_t)j * 8 + 16));
            // Each SumPairs call yields two output texels. Its lanes are at most 1020 >> 2 = 255,
            // so the saturating pack only narrows them and never clamps.
            const __m128i result = _mm_packus_epi16(SumPairs(a0, b0), SumPairs(a1, b1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (size_t)j * 4), result);
        }
        // Handles the last one to three texels of a row, or the whole row when it is narrower than
        // four output texels.
        for (; j < outWidth; ++j)
            DownsampleTexel(row0 + (size_t)j * 8, row1 + (size_t)j * 8, out + (size_t)j * 4);
    }
}

namespace
{
// Both pointers stand at the texel being filled, and offsets and chartValues are relative to it,
// so chartValues[0] is the texel's own chart. Colours are averaged by alpha weight, while the new
// alpha is the plain mean over the neighbours that counted. With neighbours of red 200, alpha 255
// and red 100, alpha 50, red becomes 183 and alpha 152.
void ExtrapolateImpl(const ColorRGBA32* source, ColorRGBA32* target, const int* offsets, int count,
                     const UInt32* chartValues)
{
    float alphaSum = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
    int n = 0;
    for (int k = 0; k < count; ++k)
    {
        const ColorRGBA32& neighbour = source[offsets[k]];
        if (neighbour.a == 0)
            continue;
        // Without this test colour would bleed between charts that lie side by side in the texture
        // but are apart on the surface.
        if (chartValues != nullptr && chartValues[offsets[k]] != chartValues[0])
            continue;
        const float a = neighbour.a / 255.0f;
        alphaSum += a;
        r += (neighbour.r / 255.0f) * a;
        g += (neighbour.g / 255.0f) * a;
        b += (neighbour.b / 255.0f) * a;
        ++n;
    }
    // Leaves the target as the caller set it and avoids dividing by a zero alpha sum. Once one
    // neighbour has counted, the sum is at least 1 / 255.
    if (n == 0)
        return;
    target->r = (UInt8)(int)(r / alphaSum * 255.0f);
    target->g = (UInt8)(int)(g / alphaSum * 255.0f);
    target->b = (UInt8)(int)(b / alphaSum * 255.0f);
    target->a = (UInt8)(int)(alphaSum / (float)n * 255.0f);
}
} // namespace

// This form ignores charts: each covered neighbour counts, whichever chart it belongs to.
void Extrapolate(const ColorRGBA32* source, ColorRGBA32* target, const int* offsets, int count)
{
    ExtrapolateImpl(source, target, offsets, count, nullptr);
}

void Extrapolate(const ColorRGBA32* source, ColorRGBA32* target, const int* offsets, int count,
                 const UInt32* chartValues)
{
    ExtrapolateImpl(source, target, offsets, count, chartValues);
}

// Reads only from source, so texels filled in this pass do not feed others in the same pass, and
// covered areas grow by one texel per call. Width and height must both be at least 2, because the
// edge tables step to a neighbour on the inner side. As the pointers are exchanged by reference,
// the caller finds the newest image in source afterwards.
void Dilate(ColorRGBA32*& source, ColorRGBA32*& target, int width, int height, int stride,
            const ChartMask* mask)
{
    const int s = stride;
    // Each table lists only the neighbours inside the image for one kind of position. With a
    // stride of 8, topLeft reaches texels 0, 1, 8 and 9. The entry 0 is the texel itself, which
    // adds nothing here since only texels with zero alpha are extrapolated.
    const int interior[] = {-s - 1, -s, -s + 1, -1, 0, 1, s - 1, s, s + 1};
    const int topLeft[] = {0, 1, s, s + 1};
    const int topRight[] = {-1, 0, s - 1, s};
    const int bottomLeft[] = {-s, -s + 1, 0, 1};
    const int bottomRight[] = {-s - 1, -s, -1, 0};
    const int top[] = {-1, 0, 1, s - 1, s, s + 1};
    const int bottom[] = {-s - 1, -s, -s + 1, -1, 0, 1};
    const int left[] = {-s, -s + 1, 0, 1, s, s + 1};
    const int right[] = {-s - 1, -s, -1, 0, s - 1, s};
    // The mask is indexed by the image's texel: one of another size would be read out of step.
    const UInt32* charts = mask != nullptr && mask->data != nullptr && mask->width == width &&
                                   mask->height == height && stride == width
                               ? mask->data
                               : nullptr;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int index = y * s + x;
            if (source[index].a != 0)
            {
                target[index] = source[index];
                continue;
            }
            // Copied first because extrapolation writes nothing when no neighbour qualifies; the
            // target may still hold the image of an earlier pass.
            target[index] = source[index];
            const int* offsets;
            int count;
            // Corners have to be tested before edges, as a corner is also an edge. At x = 0, y = 0
            // the six-entry top table would step to index -1.
            const bool isTop = y == 0, isBottom = y == height - 1, isLeft = x == 0, isRight = x == width - 1;
            if (isTop && isLeft)
                offsets = topLeft, count = 4;
            else if (isTop && isRight)
                offsets = topRight, count = 4;
            else if (isBottom && isLeft)
                offsets = bottomLeft, count = 4;
            else if (isBottom && isRight)
                offsets = bottomRight, count = 4;
            else if (isTop)
                offsets = top, count = 6;
            else if (isBottom)
                offsets = bottom, count = 6;
            else if (isLeft)
                offsets = left, count = 6;
            else if (isRight)
                offsets = right, count = 6;
            else
                offsets = interior, count = 9;
            ExtrapolateImpl(source + index, target + index, offsets, count,
                            charts != nullptr ? charts + index : nullptr);
        }
    }
    ColorRGBA32* swap = source;
    source = target;
    target = swap;
}

// Dilation comes first for two reasons: the mask matches only the full-size image, and halving
// averages all four texels of a block, so uncovered black ones would darken chart borders. The
// input is left unchanged, as the work is done in two scratch buffers. An image of 512 x 256
// halved twice needs room for 128 x 64 texels in out.
void DilateAndDownsample(const ColorRGBA32* image, int width, int height, int downsampleCount,
                         int dilationCount, ColorRGBA32* out, const ChartMask* mask)
{
    const size_t bytes = (size_t)width * (size_t)height * sizeof(ColorRGBA32);
    ColorRGBA32* first =
        static_cast<ColorRGBA32*>(ORVEX_MALLOC_ALIGNED(kMemDefault, bytes > 0 ? bytes : 16, 16));
    ColorRGBA32* second =
        static_cast<ColorRGBA32*>(ORVEX_MALLOC_ALIGNED(kMemDefault, bytes > 0 ? bytes : 16, 16));
    memset(static_cast<void*>(first), 0, bytes);
    memset(static_cast<void*>(second), 0, bytes);
    memcpy(first, image, bytes);
    ColorRGBA32* current = first;
    ColorRGBA32* other = second;
    // Keeps the size rule of Dilate; a thinner image goes on undilated.
    if (width >= 2 && height >= 2)
        for (int i = 0; i < dilationCount; ++i)
            Dilate(current, other, width, height, width, mask);
    int w = width, h = height;
    for (int i = 0; i < downsampleCount; ++i)
    {
        // The width doubles as the stride because rows stay tightly packed after each halving.
        // Once a side reaches 0 the loops do nothing, and the final copy has no bytes to move.
        Downsample(current, w, h, w);
        w /= 2;
        h /= 2;
    }
    // After an odd number of dilation passes current is the second buffer, so the copy must go
    // through current and not through first.
    memcpy(out, current, (size_t)w * (size_t)h * sizeof(ColorRGBA32));
    ORVEX_FREE(kMemDefault, first);
    ORVEX_FREE(kMemDefault, second);
}

// Raises each colour channel to the power 1 / boost, so a boost above 1 brightens the middle tones
// while 0 and 255 stay at the ends. With a boost of 2, a value of 64 becomes 127. Alpha is kept,
// and uncovered texels are skipped.
void BoostAlbedo(ColorRGBA32* pixels, int width, int height, int stride, float boost)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            ColorRGBA32& p = pixels[y * stride + x];
            if (p.a == 0)
                continue;
            p.r = (UInt8)(int)(std::pow(p.r / 255.0f, 1.0f / boost) * 255.0f);
            p.g = (UInt8)(int)(std::pow(p.g / 255.0f, 1.0f / boost) * 255.0f);
            p.b = (UInt8)(int)(std::pow(p.b / 255.0f, 1.0f / boost) * 255.0f);
        }
    }
}

// ---- Lookups and colours ----

Object* GetObjectFromInstanceId(int instanceID)
{
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}

namespace
{
// Compares class IDs for equality, which is what allows the callers to cast the result directly.
Object* ExactClass(int instanceID, int classID)
{
    Object* object = GetObjectFromInstanceId(instanceID);
    return object != nullptr && object->GetClassID() == classID ? object : nullptr;
}

const int kTerrainClassID = 218;
} // namespace

MeshRenderer* GetRendererFromInstanceId(int instanceID)
{
    return static_cast<MeshRenderer*>(ExactClass(instanceID, MeshRenderer::GetClassIDStatic()));
}

// The cast has to be a reinterpret_cast, as Terrain is only declared here and the compiler knows
// of no relation to Object.
Terrain* GetTerrainFromInstanceId(int instanceID)
{
    // The terrain class lives in the terrain module; only its class ID is known here.
    return reinterpret_cast<Terrain*>(ExactClass(instanceID, kTerrainClassID));
}

Light* GetLightFromInstanceId(int instanceID)
{
    return static_cast<Light*>(ExactClass(instanceID, Light::GetClassIDStatic()));
}

LightProbeGroup* GetLightProbeGroupFromInstanceId(int instanceID)
{
    return static_cast<LightProbeGroup*>(ExactClass(instanceID, LightProbeGroup::GetClassIDStatic()));
}

MeshRenderer* GetRendererFromObject(Object* object)
{
    return object != nullptr && object->GetClassID() == MeshRenderer::GetClassIDStatic()
               ? static_cast<MeshRenderer*>(object)
               : nullptr;
}

// Answers null both for an object that is not exactly a MeshRenderer and for a renderer without a
// mesh.
Mesh* GetMeshFromObject(Object* object)
{
    MeshRenderer* renderer = GetRendererFromObject(object);
    return renderer != nullptr ? renderer->GetMeshUsedForRendering() : nullptr;
}

namespace
{
// Takes the low 23 bits and scales them by 2^-23, so the result lies in [0, 1) and is exact in a
// float. Bits of 0x400000 give 0.5; the largest value stays just below 1.
float RandomUnit(Rand& rand)
{
    return (float)(rand.Get() & 0x7FFFFF) * (1.0f / 8388608.0f);
}
} // namespace

ColorRGBAf GenerateRandomColor(Rand& rand)
{
    // Drawn in separate statements to fix the order red, green, blue. As constructor arguments
    // their order of evaluation would be open, and one seed could give different colours.
    const float r = RandomUnit(rand);
    const float g = RandomUnit(rand);
    const float b = RandomUnit(rand);
    return ColorRGBAf(r, g, b, 1.0f);
}

// The mean of a random colour and the base keeps each channel within half a unit of half the base:
// a base of 0.8 gives values from 0.4 to just under 0.9. It uses up three random numbers, like the
// plain form.
ColorRGBAf GenerateRandomColor(Rand& rand, const ColorRGBAf& base)
{
    const ColorRGBAf c = GenerateRandomColor(rand);
    return ColorRGBAf((c.r + base.r) / 2.0f, (c.g + base.g) / 2.0f, (c.b + base.b) / 2.0f, 1.0f);
}

ColorRGBAf GenerateMixedColor(const ColorRGBA32& colour32, const ColorRGBAf& colour)
{
    return ColorRGBAf((colour32.r / 255.0f + colour.r) / 2.0f, (colour32.g / 255.0f + colour.g) / 2.0f,
                      (colour32.b / 255.0f + colour.b) / 2.0f, 1.0f);
}

// ---- System textures ----

namespace
{
// Takes a new object through the steps it needs before use: an instance ID, default state, then
// waking as created from code. The image storage does not exist yet; the caller adds it with
// InitTexture.
template <class T> T* CreateSystemTextureObject()
{
    T* texture = ORVEX_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    texture->SetHideFlags(61);
    return texture;
}

// Clears the CPU-side copies only, so it has to run before the upload for the zeros to reach the
// GPU.
void ZeroImages(Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedTextureData();
    if (data == nullptr)
        return;
    for (int i = 0; i < texture.GetImageCount(); ++i)
        if (UInt8* pixels = texture.GetRawImageData(i))
            memset(pixels, 0, (size_t)data->GetImageSize());
}
} // namespace

// When InitTexture fails the object is still returned, without cleared or uploaded pixels, so a
// non-null result alone does not prove that there is an image.
Texture2D* BuildSystemTexture(int width, int height, TextureFormat format)
{
    Texture2D* texture = CreateSystemTextureObject<Texture2D>();
    if (!texture->InitTexture(width, height, format, 0, 1, 0))
        return texture;
    ZeroImages(*texture);
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

// Unlike the two-dimensional form, this one destroys the object and answers null when InitTexture
// fails. The six images are the cube's faces, and the mipmaps flag also selects the matching
// upload call.
Texture* BuildSystemTexture(int faceSize, TextureFormat format, bool mipmaps)
{
    Cubemap* cube = CreateSystemTextureObject<Cubemap>();
    if (!cube->InitTexture(faceSize, faceSize, format, mipmaps ? 1 : 0, 6, 0))
    {
        DestroySingleObject(cube);
        return nullptr;
    }
    cube->SetFilterMode(2);
    ZeroImages(*cube);
    if (mipmaps)
        cube->UpdateImageData();
    else
        cube->UpdateImageDataDontTouchMipmap();
    return cube;
}

// ---- Rendering ----

namespace
{
// Held by reference and not by plain pointer, so a material destroyed elsewhere leads to a new one
// being made on the next request.
PPtr<Orvex::Material> s_MappingMaterial;

Orvex::Material* GetMappingMaterial()
{
    static const std::string kMappingShader = "Hidden/GIMaterialMapping";
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kMappingShader) : nullptr;
    // Without the shader no material can be made, and RenderObjects gives up before it touches the
    // image or the device.
    if (shader == nullptr)
        return nullptr;
    // The kept material serves only while it draws with that shader: once destroyed, its reference
    // may come to name another material (instance IDs start over with a new object manager).
    if (Orvex::Material* kept = s_MappingMaterial)
        if (kept->GetShader() == shader)
            return kept;
    Orvex::Material* material = Orvex::Material::CreateMaterial(*shader, 61);
    s_MappingMaterial = material;
    return material;
}

// Writes the same vector to the parameter that follows kShaderVecLightmapST too, so this relies on
// the order of that enum.
void SetLightmapScaleOffset(GfxDevice& device, const Vector4f& scaleOffset)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecLightmapST, scaleOffset);
    values.SetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightmapST + 1), scaleOffset);
}

// One draw of an object: the source material whose properties are copied, and the mesh subset it
// covers. The material may be null, in which case the default material stands in.
struct DrawEntry
{
    Orvex::Material* material;
    int subset;
};

// Must run after the entry's properties are on the mapping material and before its draw. A null
// answer makes the caller skip the draw.
const ChannelAssigns* SetMappingPass(Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || Glintwork::g_SharedPassContext == nullptr)
        return nullptr;
    return material.SetPass(0, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex(), false);
}
} // namespace

// Draws each object's subsets with the mapping material, after copying onto it what matters from
// the subset's own material. An ID that names neither a mesh renderer nor a terrain adds no
// entries and is passed over. RenderObjects calls this twice with the same arguments, so both runs
// must give the same colours.
void RenderAllTheObjects(int renderType, const AlbedoRendererObjects& objects, Orvex::Material& mapping,
                         int textureType)
{
    // Seeding afresh with a constant makes the wireframe run repeat the colours of the solid run,
    // entry by entry.
    Rand rand(4920);
    GfxDevice& device = GetGfxDevice();
    ITerrainManager* terrains = GetITerrainManager();
    std::vector<DrawEntry> entries;
    for (const AlbedoRendererObject& object : objects)
    {
        entries.clear();
        Mesh* mesh = nullptr;
        Mesh* streams = nullptr;
        const MaterialPropertyBlock* block = nullptr;
        Orvex::Material* terrainMaterial = nullptr;
        if (MeshRenderer* renderer = GetRendererFromInstanceId(object.instanceID))
        {
            for (int i = 0; i < renderer->GetMaterialCount(); ++i)
                entries.push_back(
                    {static_cast<Orvex::Material*>(renderer->GetMaterial(i)), renderer->GetSubsetIndex(i)});
            mesh = renderer->GetMeshUsedForRendering();
            streams = renderer->GetAdditionalVertexStreamsForRendering();
            block = renderer->GetCustomProperties();
        }
        else if (Terrain* terrain = GetTerrainFromInstanceId(object.instanceID))
        {
            terrainMaterial = terrains != nullptr ? terrains->TryGetSplatBaseMaterial(terrain) : nullptr;
            if (terrainMaterial != nullptr)
            {
                const Glintwork::FastPropertyName name = terrains->GetSplatBaseMaterialTextureName();
                // The terrain's own material is changed for the length of this draw, so that its
                // base texture follows the object's scale and offset. It is put back to scale 1
                // and offset 0 at the end of the loop body.
                terrainMaterial->SetTextureScale(name, object.terrainTextureScale);
                terrainMaterial->SetTextureOffset(name, object.terrainTextureOffset);
                entries.push_back({terrainMaterial, 0});
                mesh = terrains->GetEnlightenProxyMesh(terrain);
            }
        }
        if (!entries.empty() && mesh != nullptr)
        {
            SetLightmapScaleOffset(device, object.uvScaleOffset);
            // With the UV1 flag the renderer's property overrides are left out, and only the
            // material's own values count.
            if ((renderType & kGIRenderUV1) != 0)
                block = nullptr;
            for (const DrawEntry& entry : entries)
            {
                Orvex::Material* material =
                    entry.material != nullptr ? entry.material : Orvex::Material::GetDefault();
                if (material == nullptr)
                    continue;
                if (textureType == kRenderTextureAlbedo)
                    gi::CloneAlbedoMaterialProperties(*material, block, mapping);
                else if (textureType == kRenderTextureEmissive)
                {
                    // Emission is drawn only if its kind was asked for: a renderType of 1 lets
                    // realtime emission through and skips baked, while 3 takes both. A skipped
                    // subset draws nothing, so its texels keep zero alpha unless something else
                    // covers them.
                    const int type = gi::GetEmissiveType(*material);
                    if (type == kGIEmissiveNone ||
                        (type == kGIEmissiveBaked && (renderType & kGIRenderBakedEmission) == 0) ||
                        (type == kGIEmissiveRealtime && (renderType & kGIRenderRealtimeEmission) == 0))
                        continue;
                    gi::CloneEmissiveMaterialProperties(*material, block, mapping);
                }
                else
                {
                    // One colour per subset. The textures must be cleared because the shared
                    // material may still carry those of an earlier albedo or emissive render.
                    mapping.SetColor(GIPropertyName(kGIColor), GenerateRandomColor(rand));
                    mapping.SetTexture(GIPropertyName(kGITexture0), nullptr);
                    mapping.SetTexture(GIPropertyName(kGITexture1), nullptr);
                }
                if (const ChannelAssigns* channels = SetMappingPass(mapping))
                    DrawUtil::DrawMeshRaw(*channels, *mesh, entry.subset, object.instanceID, streams);
            }
        }
        // Stands outside the mesh test because the scale and offset were changed even if the
        // terrain gave no proxy mesh. A non-null terrainMaterial also implies that terrains is
        // non-null.
        if (terrainMaterial != nullptr)
        {
            const Glintwork::FastPropertyName name = terrains->GetSplatBaseMaterialTextureName();
            terrainMaterial->SetTextureScale(name, Vector2f(1.0f, 1.0f));
            terrainMaterial->SetTextureOffset(name, Vector2f(0.0f, 0.0f));
        }
    }
}

// Gives false without a mapping shader, without a temporary target or when the readback fails. On
// success the image holds width x height texels with alpha in the last byte.
bool RenderObjects(int textureType, int width, int height, const AlbedoRendererObjects& objects,
                   int renderType, Image& image)
{
    Orvex::Material* mapping = GetMappingMaterial();
    if (mapping == nullptr)
        return false;
    image.SetImage(width, height, kTexFormatARGB32, true);
    GfxDevice& device = GetGfxDevice();
    // A frame is opened only if none is running, and only a frame opened here is closed, so the
    // call works both inside and outside a frame.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(
        width, height, kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteDefault, 1);
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    RenderTexture::SetActive(target);
    const bool sRGBWrite = device.GetSRGBWrite();
    // Encoding on write is turned on only when the project works in linear space and the target
    // supports it; the earlier setting is put back after the readback.
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace && target->GetSRGBReadWrite());
    // Zero alpha marks every texel as uncovered before drawing, which is what dilation later
    // relies on.
    device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    bool read = false;
    {
        DeviceMVPMatricesState savedMatrices(device);
        device.SetInvertProjectionMatrix(false);
        Matrix4x4f projection;
        // Maps 0 to 1 on both axes onto the whole target. With identity view and world matrices, a
        // chart coordinate of 0.5 lands in the middle, at texel 256 of a width of 512.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
        device.SetProjectionMatrix(projection);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        const bool emissive = textureType == kRenderTextureEmissive;
        // Each pair is switched both ways, since the kept material may still have the opposite
        // keyword on from the previous render.
        mapping->EnableKeyword(emissive ? "RGBM_ON" : "RGBM_OFF");
        mapping->DisableKeyword(emissive ? "RGBM_OFF" : "RGBM_ON");
        const bool uv1 = (renderType & kGIRenderUV1) != 0;
        mapping->EnableKeyword(uv1 ? "POSITION_UV1" : "POSITION_UV2");
        mapping->DisableKeyword(uv1 ? "POSITION_UV2" : "POSITION_UV1");
        RenderAllTheObjects(renderType, objects, *mapping, textureType);
        // Triangles too thin to cover a texel centre still colour their texels as wires.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(true);
        RenderAllTheObjects(renderType, objects, *mapping, textureType);
        device.SetWireframe(wireframe);
        // Reads while the target is still active. The result is stored and not returned at once,
        // so the state is restored and the buffer released after a failure too.
        read = device.ReadbackImage(image, 0, 0, width, height, 0, 0);
    }
    device.SetSRGBWrite(sRGBWrite);
    GetRenderBufferManager().ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    Swizzle(reinterpret_cast<ColorRGBA32*>(image.GetImageData()), width, height);
    RenderTexture::SetActive(nullptr);
    return read;
}

namespace
{
// The size of out depends on the flag: width x height texels for a plain copy, or both sides
// halved downsampleCount times when postprocessing. An image without pixels leaves out untouched.
void Postprocess(const Image& image, ColorRGBA32* out, int downsampleCount, int dilationCount,
                 bool postprocess, const ChartMask* mask)
{
    const ColorRGBA32* pixels = reinterpret_cast<const ColorRGBA32*>(image.GetImageData());
    if (pixels == nullptr)
        return;
    if (postprocess)
        DilateAndDownsample(pixels, image.GetWidth(), image.GetHeight(), downsampleCount, dilationCount, out,
                            mask);
    else
        memcpy(out, pixels, (size_t)image.GetWidth() * image.GetHeight() * sizeof(ColorRGBA32));
}

// Postprocessing runs only after a successful readback, so a failed render leaves the caller's
// buffer as it was.
bool RenderAndPostprocess(int textureType, int width, int height, const AlbedoRendererObjects& objects,
                          ColorRGBA32* out, int downsampleCount, int dilationCount, int renderType,
                          bool postprocess, const ChartMask* mask)
{
    Image image;
    if (!RenderObjects(textureType, width, height, objects, renderType, image))
        return false;
    Postprocess(image, out, downsampleCount, dilationCount, postprocess, mask);
    return true;
}
} // namespace

bool RenderAlbedo(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out,
                  int downsampleCount, int dilationCount, int renderType, bool postprocess,
                  const ChartMask* mask)
{
    return RenderAndPostprocess(kRenderTextureAlbedo, width, height, objects, out, downsampleCount,
                                dilationCount, renderType, postprocess, mask);
}

bool RenderEmissive(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out,
                    int downsampleCount, int dilationCount, int renderType, bool postprocess,
                    const ChartMask* mask)
{
    return RenderAndPostprocess(kRenderTextureEmissive, width, height, objects, out, downsampleCount,
                                dilationCount, renderType, postprocess, mask);
}

// Postprocesses in every case and passes no mask, so dilation here may take colour from a
// neighbouring chart.
bool RenderRandom(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out,
                  int downsampleCount, int dilationCount, int renderType)
{
    return RenderAndPostprocess(kRenderTextureRandom, width, height, objects, out, downsampleCount,
                                dilationCount, renderType, true, nullptr);
}

// For an image that has been rendered already. Its bytes must be in RGBA order, as RenderObjects
// leaves them, because no Swizzle happens on this way.
void PostprocessAlbedo(const Image& image, ColorRGBA32* out, int downsampleCount, int dilationCount,
                       bool postprocess, const ChartMask* mask)
{
    Postprocess(image, out, downsampleCount, dilationCount, postprocess, mask);
}

void PostprocessEmissive(const Image& image, ColorRGBA32* out, int downsampleCount, int dilationCount,
                         bool postprocess, const ChartMask* mask)
{
    Postprocess(image, out, downsampleCount, dilationCount, postprocess, mask);
}

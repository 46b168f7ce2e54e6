#pragma once

// Albedo and emission of realtime GI systems rendered into their UV charts: each object drawn
// unwrapped at its GI texture coordinates with the mapping material, read back, dilated so that
// bilinear filtering near chart borders finds no black, and halved. Also the small GI utilities:
// exact-class lookups by instance ID, random colours and blank system textures. Main thread only.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Object;
class Rand;
class Renderer;
class MeshRenderer;
class Mesh;
class Light;
class LightProbeGroup;
class Terrain;
class Texture;
class Texture2D;
class Image;
struct ChartMask;
enum TextureFormat : int;
namespace Orvex
{
class Material;
}

struct AlbedoRendererObject
{
    int instanceID = 0;
    Vector4f uvScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector2f terrainTextureScale = Vector2f(1.0f, 1.0f);
    Vector2f terrainTextureOffset = Vector2f(0.0f, 0.0f);
};

enum eRenderTextureType
{
    kRenderTextureRandom = 0,
    kRenderTextureAlbedo = 1,
    kRenderTextureEmissive = 2,
};

enum GIRenderType
{
    kGIRenderRealtimeEmission = 1,
    kGIRenderBakedEmission = 2,
    kGIRenderUV1 = 4,
};

typedef std::vector<AlbedoRendererObject> AlbedoRendererObjects;

// Each renders width x height, then post-processes into out (or copies, with postprocess false).
// False, with out untouched, when nothing could be rendered.
bool RenderAlbedo(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out,
                  int downsampleCount, int dilationCount, int renderType, bool postprocess,
                  const ChartMask* mask);
bool RenderEmissive(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out,
                    int downsampleCount, int dilationCount, int renderType, bool postprocess,
                    const ChartMask* mask);
bool RenderRandom(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out,
                  int downsampleCount, int dilationCount, int renderType);
void PostprocessAlbedo(const Image& image, ColorRGBA32* out, int downsampleCount, int dilationCount,
                       bool postprocess, const ChartMask* mask);
void PostprocessEmissive(const Image& image, ColorRGBA32* out, int downsampleCount, int dilationCount,
                         bool postprocess, const ChartMask* mask);
bool RenderObjects(int textureType, int width, int height, const AlbedoRendererObjects& objects,
                   int renderType, Image& image);
void RenderAllTheObjects(int renderType, const AlbedoRendererObjects& objects, Orvex::Material& material,
                         int textureType);

// Read-back ARGB becomes RGBA: bytes (b0, b1, b2, b3) -> (b1, b2, b3, b0).
void Swizzle(ColorRGBA32* pixels, int width, int height);
// In place: each 2 x 2 block becomes the truncated mean of its four; rows packed at stride / 2.
void Downsample(ColorRGBA32* pixels, int width, int height, int stride);
// Fills target from the covered neighbours at the offsets; the chart form counts only neighbours
// of the texel's own chart.
void Extrapolate(const ColorRGBA32* source, ColorRGBA32* target, const int* offsets, int count);
void Extrapolate(const ColorRGBA32* source, ColorRGBA32* target, const int* offsets, int count,
                 const UInt32* chartValues);
// One dilation pass from *source into *target, then the two exchange roles. The chart mask is
// used only when its size is the image's.
void Dilate(ColorRGBA32*& source, ColorRGBA32*& target, int width, int height, int stride,
            const ChartMask* mask);
// image is width x height; out receives the result halved downsampleCount times.
void DilateAndDownsample(const ColorRGBA32* image, int width, int height, int downsampleCount,
                         int dilationCount, ColorRGBA32* out, const ChartMask* mask);
void BoostAlbedo(ColorRGBA32* pixels, int width, int height, int stride, float boost);

Object* GetObjectFromInstanceId(int instanceID);
// Only objects of exactly that class: derived classes answer null.
MeshRenderer* GetRendererFromInstanceId(int instanceID);
Terrain* GetTerrainFromInstanceId(int instanceID);
Light* GetLightFromInstanceId(int instanceID);
LightProbeGroup* GetLightProbeGroupFromInstanceId(int instanceID);
MeshRenderer* GetRendererFromObject(Object* object);
Mesh* GetMeshFromObject(Object* object);

ColorRGBAf GenerateRandomColor(Rand& rand);
ColorRGBAf GenerateRandomColor(Rand& rand, const ColorRGBAf& base);
ColorRGBAf GenerateMixedColor(const ColorRGBA32& colour32, const ColorRGBAf& colour);

// Hidden engine textures (hide flags 61) with zeroed pixels, uploaded.
Texture2D* BuildSystemTexture(int width, int height, TextureFormat format);
Texture* BuildSystemTexture(int faceSize, TextureFormat format, bool mipmaps);

struct PackedUVStream
{
    dynamic_array<Vector2f> uvs;
    int a = 0;
    int b = 0;

    PackedUVStream()
        : uvs(kMemDynamicArray)
    {
    }
    void Init(int count, const Vector2f* source, int first, int second)
    {
        uvs.assign(source, source + count);
        a = first;
        b = second;
    }
};

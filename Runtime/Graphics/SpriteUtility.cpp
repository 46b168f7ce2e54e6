/*
 * Traces the opaque pixels of a texture rectangle and turns them into outlines, a triangle mesh or
 * both. The rectangle is widened to whole pixels, that window is copied out of the texture and
 * SpriteMeshGenerator builds paths from it. Results come back in window pixels and are moved to
 * the pivot and scaled to units, while the texture bounds stay in window pixels.
 */
#include "Runtime/Graphics/SpriteUtility.h"

#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/UI/UIUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>

namespace
{
const size_t kMaxTessellatedSpriteVertices = 65535;
}

// Rounds outwards to whole pixels: x = 10.5 with width 20 gives left 10 and right 31. In a texture
// 64 wide a right edge of 65 is accepted and clamped to 64, while 66 is refused and left
// unclamped.
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& left,
                                  int& bottom, int& right, int& top)
{
    left = (int)std::floor(rect.x);
    bottom = (int)std::floor(rect.y);
    right = (int)std::ceil(rect.x + rect.width);
    top = (int)std::ceil(rect.y + rect.height);
    if (left < 0 || bottom < 0 || right > textureWidth + 1 || top > textureHeight + 1)
        return true;
    right = std::min(right, textureWidth);
    top = std::min(top, textureHeight);
    return false;
}

SpriteOutlineResult
GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                      float detail, UInt8 alphaTolerance, bool holeDetection, UInt32 extrude,
                      std::vector<dynamic_array<Vector2f>>* outlines, dynamic_array<SpriteVertex>* vertices,
                      dynamic_array<UInt16>* indices, Rectf* textureRect, Vector4f* uvTransform)
{
    Texture2D* source = UI::ResolveObjectByID<Texture2D>(texture.GetInstanceID());
    if (source == nullptr)
        return kSpriteOutlineNothing;
    const int textureWidth = source->GetDataWidth(), textureHeight = source->GetDataHeight();
    int left, bottom, right, top;
    if (GetSpriteMeshRectPixelBounds(textureWidth, textureHeight, rect, left, bottom, right, top))
        return kSpriteOutlineNothing;
    // A negative size becomes an empty window, which keeps the allocation below from wrapping to a
    // huge count.
    const int w = std::max(0, right - left), h = std::max(0, top - bottom);

    std::vector<ColorRGBA32> window((size_t)w * (size_t)h);
    {
        // The pixels are read for the whole texture and the window is then copied row by row; the
        // block frees the full copy before the mesh work starts.
        std::vector<ColorRGBA32> whole((size_t)textureWidth * (size_t)textureHeight);
        if (!source->GetPixels32(0, whole.data(), (int)whole.size()))
        {
            ErrorStringObject("Sprite outline generation failed - could not read texture pixel data. Did you "
                              "forget to make the texture readable?",
                              source);
            return kSpriteOutlineNothing;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                window[(size_t)(x + y * w)] =
                    whole[(size_t)(left + x) + (size_t)(bottom + y) * (size_t)textureWidth];
    }

    // The generator's amount runs the other way from detail: 1 becomes 0, 0.25 becomes 0.75, and
    // values above 1 count as 1. Negative values pass through as the automatic setting.
    const float amount = detail >= 0.0f ? 1.0f - std::min(1.0f, detail) : detail;
    const UInt32 extrudeUsed = extrude == 0 ? 1u : std::min(extrude, 32u);
    SpriteMeshGenerator generator;
    generator.MakeShape(window.data(), w, h, amount, alphaTolerance, holeDetection, extrudeUsed, 1.0f);

    // The pivot in window coordinates.
    const float ox = 0.5f * (float)w + offset.x - (rect.x - (float)left);
    // For a rect on whole pixels the last term is zero and the pivot is the window's centre plus
    // the offset. Otherwise it makes up for the rounding of the window's origin.
    const float oy = 0.5f * (float)h + offset.y - (rect.y - (float)bottom);
    const float ppu = pixelsToUnits;
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(ppu, rect.x + ox, ppu, rect.y + oy);

    const std::vector<SpriteMeshGenerator::path>& paths = generator.GetPaths();
    if (outlines != nullptr)
    {
        outlines->resize(paths.size());
        for (size_t k = 0; k < paths.size(); ++k)
        {
            const SpriteMeshGenerator::path optimized = generator.GetOptimizedPath((int)k);
            dynamic_array<Vector2f>& outline = (*outlines)[k];
            outline.clear();
            for (const SpriteMeshGenerator::vertex& v : optimized.m_path)
                outline.push_back(Vector2f((v.p.x - ox) / ppu, (v.p.y - oy) / ppu));
        }
    }

    SpriteOutlineResult result = kSpriteOutlineDone;
    if (vertices != nullptr && indices != nullptr)
    {
        std::vector<Vector2f> points;
        std::vector<int> triangles;
        generator.Decompose(&points, &triangles);
        // Checked before the arrays are cleared, so the caller's mesh survives a failure.
        if (points.size() > kMaxTessellatedSpriteVertices)
        {
            char message[192];
            snprintf(message, sizeof(message),
                     "Sprite mesh generation failed: the tight mesh needs %d vertices, more than %d.",
                     (int)points.size(), (int)kMaxTessellatedSpriteVertices);
            ErrorStringObject(message, source);
            result = kSpriteOutlineMeshTooLarge;
        }
        else if (!triangles.empty())
        {
            vertices->clear();
            indices->clear();
            // Walking backwards reverses each triangle's winding, so 0, 1, 2 is stored as 2, 1, 0.
            // The cast loses nothing after the vertex limit above.
            for (size_t i = triangles.size(); i-- > 0;)
                indices->push_back((UInt16)triangles[i]);
            for (const Vector2f& point : points)
            {
                SpriteVertex vertex;
                vertex.pos = Vector3f((point.x - ox) / ppu, (point.y - oy) / ppu, 0.0f);
                vertex.uv = Vector2f(0.0f, 0.0f);
                vertices->push_back(vertex);
            }
        }
    }

    // Without bounds from the generator the whole window is used.
    if (textureRect != nullptr && !generator.FindBounds(*textureRect))
        *textureRect = Rectf(0.0f, 0.0f, (float)w, (float)h);
    return result;
}

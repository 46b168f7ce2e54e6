#pragma once

// Packing textures into one atlas texture, each reported as a rectangle in UV coordinates; and
// rectangles over as many fixed-size atlases as they need.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <atomic>

class Texture2D;

namespace TextureAtlas
{
// A node of the packing tree: a leaf is free space or, when taken, one placed rectangle; an inner
// node owns both children. Rectangles are in atlas pixels.
struct Node
{
    Node(float x, float y, float width, float height);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Places width x height in this subtree and returns the leaf that now holds it, or null. With
    // the root at (0, 0) positions are whole numbers, multiples of 4 with alignTo4. Sizes that
    // are negative or not finite are never placed.
    Node* Insert(float width, float height, float padding, bool alignTo4);

    Node* left;
    Node* right;
    Rectf rect;
    bool taken;
};
} // namespace TextureAtlas

// Packs the distinct non-null textures into atlas (at most maxAtlasSize and the device's largest
// texture per side); null entries get (0, 0, 0, 0), a texture listed again its first rectangle.
// With upload, finishes the atlas as UploadTextureAtlas does.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures,
                            Rectf* outRects, int padding, bool upload, bool makeNoLongerReadable);
// Packs count (at least 1) distinct non-null textures: DXT1 or DXT5 when every one is and all
// agree on mip maps, else ARGB32, shrinking textures that do not fit; a negative padding counts as
// 0. extraInitFlags go to the atlas's InitTexture. The atlas is filled but not uploaded.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects,
                      int padding, int extraInitFlags);
// Rebuilds an uncompressed atlas's mip maps, optionally drops readability, and uploads it.
void UploadTextureAtlas(Texture2D* atlas, bool makeNoLongerReadable);

// Distributes rectangles over atlases of atlasWidth x atlasHeight in input order, adding atlases
// as needed; a rectangle larger than an atlas is scaled down in sizes to fill one of its own.
// Empty rectangles sit at (0, 0) of atlas 0. False for a negative padding or a side below 1, when
// abort is raised (polled throughout; may be null) or when a rectangle fits no atlas even scaled.
bool PackAtlases(dynamic_array<Vector2f>& sizes, int atlasWidth, int atlasHeight, int padding,
                 dynamic_array<Vector2f>& outOffsets, dynamic_array<int>& outAtlasIndices, int& outAtlasCount,
                 const std::atomic<bool>* abort);

/*
 * Packs rectangles into atlases with a binary tree of free areas and copies texture pixels into
 * the places found. PackTextureAtlas picks a format and a size, retries with a new tree until
 * everything fits, writes the UV rectangles and then fills the pixels by blocks or by blits.
 * PackTextureAtlasSimple drops repeated and null entries before calling it and can pass the result
 * to UploadTextureAtlas. PackAtlases uses the same tree without textures and opens another atlas
 * when the existing ones have no room. Placements are pointers into a tree, so the tree must
 * outlive their use.
 */
#include "Runtime/Geometry/TextureAtlas.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Truncation that saturates instead of overflowing for sizes far beyond any atlas.
int TruncToInt(float value)
{
    // The negated test also sends NaN to INT_MIN, because NaN fails every ordered comparison.
    if (!(value > (float)INT_MIN))
        return INT_MIN;
    // (float)INT_MAX rounds up to 2147483648, so >= stops the first float that the cast could not
    // hold.
    if (value >= (float)INT_MAX)
        return INT_MAX;
    return (int)value;
}

int RoundUpTo4(int value)
{
    // Turns 5 into 8 and leaves 8 alone. Near the limit the addition would overflow, so the
    // largest multiple of 4 is returned instead.
    return value > INT_MAX - 3 ? INT_MAX & ~3 : (value + 3) & ~3;
}
} // namespace

namespace TextureAtlas
{
Node::Node(float x, float y, float width, float height)
    : left(nullptr)
    , right(nullptr)
    , rect(x, y, width, height)
    , taken(false)
{
}

Node::~Node()
{
    // Right chains grow with every placement: unlinked one by one instead of recursively.
    while (right != nullptr)
    {
        // The link is cut before the delete, so the destructor of the removed node finds no right
        // chain to descend.
        Node* next = right->right;
        right->right = nullptr;
        ORVEX_DELETE(right, kMemDefault);
        right = next;
    }
    ORVEX_DELETE(left, kMemDefault);
}

// Recursive on the left child, whose subtree stays shallow (it is cut to the placed size), and
// iterative down the right one.
Node* Node::Insert(float width, float height, float padding, bool alignTo4)
{
    // Rejects negative, NaN and infinite sizes before a node is touched; zero is accepted.
    if (!(width >= 0.0f && height >= 0.0f) || !std::isfinite(width) || !std::isfinite(height))
        return nullptr;
    // Distances from a node's origin to its right child's. Being whole numbers, they keep the
    // origins whole in a tree rooted at 0; with alignTo4 they also keep them on multiples of 4,
    // which the block copy relies on.
    int iw = TruncToInt(width + padding), ih = TruncToInt(height + padding);
    if (alignTo4)
    {
        iw = RoundUpTo4(iw);
        ih = RoundUpTo4(ih);
    }
    Node* node = this;
    while (node != nullptr)
    {
        // A split node holds no rectangle itself. Its left part is tried first, so gaps beside
        // earlier placements fill before the space to the right.
        if (node->left != nullptr)
        {
            if (Node* placed = node->left->Insert(width, height, padding, alignTo4))
                return placed;
            node = node->right;
            continue;
        }
        const Rectf& r = node->rect;
        // A leaf must hold the size plus padding, with half a unit of tolerance. One that is too
        // small is refused before it is split, so a failed insertion leaves the tree as it was.
        if (node->taken || width > r.width - padding + 0.5f || height > r.height - padding + 0.5f)
            return nullptr;
        const float dw = r.width - width, dh = r.height - height;
        // With little left over the leaf is taken whole, so its rect can be larger than the
        // rectangle placed. Callers take the origin from it and keep their own size.
        if ((dw <= 2.0f * padding && dh <= 2.0f * padding) || (alignTo4 && dw < 4.0f && dh < 4.0f))
        {
            node->taken = true;
            return node;
        }
        // The side with more room left is cut first, then the loop goes on in the left part. In a
        // free 64x64 leaf, 30x20 with padding 2 first cuts off a 64x22 strip, then a 32x22 cell at
        // its start, which is taken. The parts left free start at (0, 22) and (32, 0).
        if (dw > dh)
        {
            node->left = ORVEX_NEW(Node, kMemDefault)(r.x, r.y, width + padding, r.height);
            node->right = ORVEX_NEW(Node, kMemDefault)(r.x + (float)iw, r.y, r.width - (float)iw, r.height);
        }
        else
        {
            node->left = ORVEX_NEW(Node, kMemDefault)(r.x, r.y, r.width, height + padding);
            node->right = ORVEX_NEW(Node, kMemDefault)(r.x, r.y + (float)ih, r.width, r.height - (float)ih);
        }
        node = node->left;
    }
    return nullptr;
}
} // namespace TextureAtlas

using TextureAtlas::Node;

namespace
{
// While the textures are scanned the mode can move from DXT1 to DXT5 and from either to
// uncompressed, but never back.
enum AtlasMode
{
    kAtlasUncompressed = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2,
};

// Gives at least 1, and the cap itself when the power of two would pass it: 300 gives 512, but
// 3000 with a cap of 3000 gives 3000, so a side need not be a power of two.
int NextPowerOfTwoCapped(SInt64 value, int cap)
{
    SInt64 p = 1;
    while (p < value && p < cap)
        p <<= 1;
    return (int)std::min<SInt64>(p, cap);
}

// Doubles in 64 bits, so a large side cannot overflow before the cap applies.
int DoubleCapped(int side, int cap)
{
    return (int)std::min<SInt64>((SInt64)side * 2, cap);
}

int StoredMipCount(const SharedTextureData& data)
{
    return data.HasMipMap() ? CalculateMipMapCount3D(data.GetWidth(), data.GetHeight(), 1) : 1;
}

// Valid for the two block formats only: a 4x4 block takes 8 bytes in DXT1 and 16 in DXT5.
size_t BlockBytes(TextureFormat format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

void LogMissingPixels(const Texture2D& texture)
{
    ErrorString(
        Format("Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled "
               "in the texture importer advanced settings\n",
               texture.GetName()));
}

// Copies the texture's levels block by block while its position stays on whole blocks; levels not
// copied stay zero.
void CopyCompressedLevels(const Texture2D& texture, const Node& node, Texture2D& atlas)
{
    const SharedTextureData& data = *texture.GetSharedTextureData();
    const TextureFormat format = data.GetFormat(), atlasFormat = atlas.GetTextureFormat();
    const int levels = std::min(StoredMipCount(data), StoredMipCount(*atlas.GetSharedTextureData()));
    UInt8* atlasPixels = atlas.GetRawImageData();
    // The origin is already a multiple of 4 here, because the compressed modes insert with
    // alignTo4.
    int x = (int)node.rect.x, y = (int)node.rect.y;
    float nodeWidth = node.rect.width, nodeHeight = node.rect.height;
    for (int level = 0; level < levels; ++level)
    {
        const int width = std::max(data.GetWidth() >> level, 1),
                  height = std::max(data.GetHeight() >> level, 1);
        const int atlasWidth = std::max(atlas.GetDataWidth() >> level, 1);
        const int atlasHeight = std::max(atlas.GetDataHeight() >> level, 1);
        const int blockX = x / 4, blockY = y / 4;
        const int atlasBlocksX = (atlasWidth + 3) / 4, atlasBlocksY = (atlasHeight + 3) / 4;
        // Placement keeps every texture inside the atlas; a broken invariant must not write past it.
        if (blockX + (width + 3) / 4 > atlasBlocksX || blockY + (height + 3) / 4 > atlasBlocksY)
        {
            AssertString("Atlas placement outside the atlas");
            return;
        }
        const UInt8* src =
            data.GetData() + CalculateMipMapOffset(data.GetWidth(), data.GetHeight(), format, level);
        // Rows are counted in blocks, not pixels. In a DXT1 atlas 256 wide, a texture at (32, 16)
        // starts at block (8, 4) of 64 per row, which is (4 * 64 + 8) * 8 = 2112 bytes into the
        // level.
        UInt8* dst = atlasPixels +
                     CalculateMipMapOffset(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level) +
                     ((size_t)blockY * atlasBlocksX + blockX) * BlockBytes(atlasFormat);
        // The formats differ only for a DXT1 texture in a DXT5 atlas, since a single DXT5 texture
        // already rules out a DXT1 atlas.
        if (format == atlasFormat)
            BlitCopyCompressedImage(format, src, width, height, dst, atlasWidth, atlasHeight, false);
        else
            BlitCopyCompressedDXT1ToDXT5(src, width, height, dst, atlasWidth, atlasHeight);
        x /= 2;
        y /= 2;
        // Halving soon leaves the block grid: an origin of 24 allows levels at 24 and 12 and stops
        // at 6. The size test also ends the chain once the place is narrower or lower than two
        // blocks.
        if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 8.0f || nodeHeight < 8.0f)
            return;
        nodeWidth /= 2.0f;
        nodeHeight /= 2.0f;
    }
}

// Blits the texture's levels into its clipped place, scaling where the sizes differ; textures
// without a writable view go through an RGBA32 extraction.
void CopyUncompressedLevels(Texture2D& texture, const Node& node, int packedWidth, int packedHeight,
                            int padding, Texture2D& atlas, Image& scratch)
{
    const int levels = std::min(StoredMipCount(*texture.GetSharedTextureData()),
                                StoredMipCount(*atlas.GetSharedTextureData()));
    int x = (int)node.rect.x, y = (int)node.rect.y;
    // The clip is the place without its padding, no larger than the packed size and at least one
    // pixel at level 0, so the blit leaves the padding untouched.
    int clipWidth = std::min(packedWidth, std::max(1, TruncToInt(node.rect.width) - padding));
    int clipHeight = std::min(packedHeight, std::max(1, TruncToInt(node.rect.height) - padding));
    for (int level = 0; level < levels; ++level)
    {
        ImageReference atlasLevel;
        if (!atlas.GetWriteImageReference(&atlasLevel, 0, level))
            return;
        ImageReference clip = atlasLevel.ClipImage(x, y, clipWidth, clipHeight);
        ImageReference source;
        if (!texture.GetWriteImageReference(&source, 0, level))
        {
            // The scratch image takes the packed size of the current level and is reused by the
            // next level or texture.
            scratch.SetImage(packedWidth, packedHeight, kTexFormatRGBA32, false);
            texture.ExtractImage(&scratch);
            source = scratch;
        }
        // Sizes differ when packing shrank the texture: a source 4096 wide packed at 2048 is
        // filtered down instead of copied.
        const bool sameSize = source.GetWidth() == clip.GetWidth() && source.GetHeight() == clip.GetHeight();
        clip.BlitImage(source, sameSize ? ImageReference::kBlitCopy : ImageReference::kBlitBilinear);
        packedWidth = std::max(packedWidth / 2, 1);
        packedHeight = std::max(packedHeight / 2, 1);
        clipWidth /= 2;
        clipHeight /= 2;
        x /= 2;
        y /= 2;
    }
}

// Size a texture gets in the atlas, which may be smaller than its own.
struct PackedSize
{
    int width, height;
};
} // namespace

// Fills outRects in the order of textures. They are written before the atlas is initialised, so
// they can have changed even when the result is false.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* outRects,
                      int padding, int extraInitFlags)
{
    if (atlas == nullptr || count < 1 || textures == nullptr || outRects == nullptr)
        return false;
    const int maxSize = std::max(maxAtlasSize, 8);
    // A negative padding would let rectangles overlap and leave the atlas.
    padding = std::max(padding, 0);
    int mode = kAtlasDXT1;
    dynamic_array<PackedSize> sizes(kMemTempAlloc);
    sizes.resize_uninitialized((size_t)count);
    bool anyMipMaps = false, allMipMaps = true;
    for (int i = 0; i < count; ++i)
    {
        const Texture2D* texture = textures[i];
        if (texture == nullptr)
        {
            AssertString("PackTextureAtlas takes no null textures");
            return false;
        }
        int width = texture->GetDataWidth(), height = texture->GetDataHeight();
        if (width > maxSize)
        {
            // Each side is halved on its own, so the aspect can change: with a limit of 2048,
            // 5000x1000 packs as 1250x1000. Compressed blocks cannot be rescaled by the block
            // copy, hence the uncompressed mode.
            while (width > maxSize && width >= 5)
                width /= 2;
            mode = kAtlasUncompressed;
        }
        if (height > maxSize)
        {
            while (height > maxSize && height >= 5)
                height /= 2;
            mode = kAtlasUncompressed;
        }
        sizes[(size_t)i] = {width, height};
        const TextureFormat format = texture->GetTextureFormat();
        // Blocks are copied only if every texture is DXT1 or DXT5 and has its data; one exception
        // switches the whole atlas.
        if (texture->GetSharedTextureData() == nullptr ||
            (format != kTexFormatDXT1 && format != kTexFormatDXT5))
            mode = kAtlasUncompressed;
        else if (format == kTexFormatDXT5 && mode == kAtlasDXT1)
            mode = kAtlasDXT5;
        anyMipMaps |= texture->HasMipMap();
        allMipMaps &= texture->HasMipMap();
    }
    // With only some textures carrying mipmaps, the missing levels have to be generated, and
    // UploadTextureAtlas does that for uncompressed atlases only.
    if (anyMipMaps && !allMipMaps)
        mode = kAtlasUncompressed;

    // Largest first; the order among equal areas is the sort's.
    dynamic_array<int> order(kMemTempAlloc);
    order.resize_uninitialized((size_t)count);
    // Indices are sorted instead of the sizes, so sizes, placed and outRects stay in the caller's
    // order.
    for (int i = 0; i < count; ++i)
        order[(size_t)i] = i;
    std::sort(order.begin(), order.end(),
              [&sizes](int a, int b)
              {
                  return (SInt64)sizes[(size_t)a].width * sizes[(size_t)a].height >
                         (SInt64)sizes[(size_t)b].width * sizes[(size_t)b].height;
              });
    SInt64 area = 0;
    for (const PackedSize& size : sizes)
        area += (SInt64)size.width * size.height;
    // A first guess from the bare area, without padding or waste. Three 100x100 textures give
    // 30000: the root 173 becomes 256, and 30000 / 256 = 117 becomes 128. They do not fit in
    // 256x128, so the loop goes on to 256x256.
    int atlasWidth = NextPowerOfTwoCapped((SInt64)std::sqrt((float)area), maxSize);
    int atlasHeight = NextPowerOfTwoCapped(area / atlasWidth, maxSize);

    dynamic_array<Node*> placed(kMemTempAlloc);
    placed.resize_initialized((size_t)count, nullptr);
    Node* root = nullptr;
    int reductions = 0;
    for (;;)
    {
        // Every attempt needs a new tree, since insertions cannot be undone and the node sizes
        // depend on the root.
        root = ORVEX_NEW(Node, kMemDefault)(0.0f, 0.0f, (float)atlasWidth, (float)atlasHeight);
        bool fits = true;
        for (int index : order)
        {
            placed[(size_t)index] =
                root->Insert((float)sizes[(size_t)index].width, (float)sizes[(size_t)index].height,
                             (float)padding, mode != kAtlasUncompressed);
            if (placed[(size_t)index] == nullptr)
            {
                fits = false;
                break;
            }
        }
        if (fits)
            break;
        ORVEX_DELETE(root, kMemDefault);
        root = nullptr;
        // Until both sides reach the limit, the shorter one doubles, or the height when they are
        // equal. Only then do the textures shrink, 100x40 to 75x30, which again excludes the block
        // copy.
        if (atlasWidth == maxSize && atlasHeight == maxSize)
        {
            for (PackedSize& size : sizes)
                if (size.width >= 5 && size.height >= 5)
                {
                    size.width = size.width * 3 / 4;
                    size.height = size.height * 3 / 4;
                }
            mode = kAtlasUncompressed;
            // The tree is already deleted here, so returning leaks nothing. This bounds the loop
            // when textures too small to shrink still do not fit.
            if (++reductions > 99)
                return false;
        }
        else if (atlasWidth == maxSize)
            atlasHeight = DoubleCapped(atlasHeight, maxSize);
        else if (atlasHeight == maxSize)
            atlasWidth = DoubleCapped(atlasWidth, maxSize);
        else if (atlasWidth < atlasHeight)
            atlasWidth = DoubleCapped(atlasWidth, maxSize);
        else
            atlasHeight = DoubleCapped(atlasHeight, maxSize);
    }

    const float w = (float)atlasWidth, h = (float)atlasHeight;
    for (int i = 0; i < count; ++i)
    {
        // Only the origin comes from the node; the size is the packed one, so padding stays
        // outside the UVs. At x = 32 with width 30 in an atlas 256 wide, the result is x = 0.125
        // and width 0.1171875.
        const Rectf& r = placed[(size_t)i]->rect;
        outRects[i] = Rectf(r.x / w, r.y / h, ((float)sizes[(size_t)i].width + r.x) / w - r.x / w,
                            ((float)sizes[(size_t)i].height + r.y) / h - r.y / h);
    }

    const TextureFormat format = mode == kAtlasDXT1   ? kTexFormatDXT1
                                 : mode == kAtlasDXT5 ? kTexFormatDXT5
                                                      : kTexFormatARGB32;
    if (!atlas->InitTexture(atlasWidth, atlasHeight, format, (anyMipMaps ? 1 : 0) | extraInitFlags, 1, 0))
    {
        ErrorString("Unable to init atlas texture");
        ORVEX_DELETE(root, kMemDefault);
        return false;
    }
    // Padding, unused space and levels that the copies skip must read as zero, not as leftover
    // memory.
    memset(atlas->GetRawImageData(), 0, (size_t)atlas->GetSharedTextureData()->GetImageSize());

    Image scratch;
    for (int index : order)
    {
        Texture2D& texture = *textures[index];
        // A texture without data keeps its rectangle and a zeroed place, and the call still
        // succeeds.
        if (texture.GetSharedTextureData() == nullptr)
        {
            LogMissingPixels(texture);
            continue;
        }
        if (mode != kAtlasUncompressed)
            CopyCompressedLevels(texture, *placed[(size_t)index], *atlas);
        else
            CopyUncompressedLevels(texture, *placed[(size_t)index], sizes[(size_t)index].width,
                                   sizes[(size_t)index].height, padding, *atlas, scratch);
    }
    // Freed only now because placed points into this tree.
    ORVEX_DELETE(root, kMemDefault);
    return true;
}

void UploadTextureAtlas(Texture2D* atlas, bool makeNoLongerReadable)
{
    if (atlas == nullptr)
        return;
    // A compressed atlas keeps the levels copied block by block; the others get their chain
    // rebuilt from the packed pixels.
    if (!IsAnyCompressedTextureFormat(atlas->GetTextureFormat()))
        atlas->RebuildMipMap();
    if (makeNoLongerReadable)
    {
        // The flags are set before AwakeFromLoad so that they are in force when it runs.
        atlas->SetIsReadable(false);
        atlas->SetIsUnreloadable(false);
    }
    atlas->AwakeFromLoad(kAwakeFromLoadDefault);
}

// Gives repeated textures one shared place and null entries an empty rectangle. A list without
// textures succeeds without packing, and the upload still runs if asked for.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures,
                            Rectf* outRects, int padding, bool upload, bool makeNoLongerReadable)
{
    if (atlas == nullptr || count < 0 || (count > 0 && (textures == nullptr || outRects == nullptr)))
        return false;
    const int maxSize = std::min(maxAtlasSize, gGraphicsCaps.maxTextureSize);
    dynamic_array<Texture2D*> distinct(kMemTempAlloc);
    dynamic_array<int> entries(kMemTempAlloc);
    entries.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        entries[(size_t)i] = -1;
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        const auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        // For a new texture, found is the end, so the index equals the position that push_back is
        // about to fill. The list A, B, null, A gives entries 0, 1, -1, 0.
        entries[(size_t)i] = (int)(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (!distinct.empty())
    {
        dynamic_array<Rectf> rects(kMemTempAlloc);
        rects.resize_uninitialized(distinct.size());
        // On failure the rectangles of non-null entries are left unwritten, since results are
        // copied back only after success.
        if (!PackTextureAtlas(atlas, maxSize, (int)distinct.size(), distinct.data(), rects.data(), padding,
                              0))
            return false;
        for (int i = 0; i < count; ++i)
            if (entries[(size_t)i] >= 0)
                outRects[i] = rects[(size_t)entries[(size_t)i]];
    }
    if (upload)
        UploadTextureAtlas(atlas, makeNoLongerReadable);
    return true;
}

// Places each rectangle in the first atlas with room, in the order given. Rectangles that fit no
// empty atlas are rescaled in sizes itself, so callers must read the sizes back. On failure or
// abort outAtlasCount stays 0, while the other outputs may be partly filled.
bool PackAtlases(dynamic_array<Vector2f>& sizes, int atlasWidth, int atlasHeight, int padding,
                 dynamic_array<Vector2f>& outOffsets, dynamic_array<int>& outAtlasIndices, int& outAtlasCount,
                 const std::atomic<bool>* abort)
{
    outAtlasCount = 0;
    // A zero side would scale every rectangle by a division by zero.
    if (padding < 0 || atlasWidth < 1 || atlasHeight < 1)
        return false;
    const size_t count = sizes.size();
    outOffsets.resize_initialized(count, Vector2f(0.0f, 0.0f));
    outAtlasIndices.resize_initialized(count, 0);
    if (count == 0)
        return true;

    dynamic_array<Node*> atlases(kMemTempAlloc);
    atlases.reserve(1);
    // The list holds raw pointers, so each exit from here on has to call this.
    auto destroy = [&atlases]()
    {
        for (Node*& root : atlases)
            ORVEX_DELETE(root, kMemDefault);
        atlases.clear();
    };
    // Relaxed order is enough, as the flag is only polled and no other data is read on the
    // strength of it.
    auto aborted = [abort]() { return abort != nullptr && abort->load(std::memory_order_relaxed); };
    auto addAtlas = [&]()
    {
        atlases.push_back(ORVEX_NEW(Node, kMemDefault)(0.0f, 0.0f, (float)atlasWidth, (float)atlasHeight));
        return atlases.back();
    };
    const float p = (float)padding, aw = (float)atlasWidth, ah = (float)atlasHeight;
    for (size_t i = 0; i < count; ++i)
    {
        Vector2f& size = sizes[i];
        // Empty (or unmeasurable) rectangles take no room: atlas 0 holds them at its origin.
        if (!(size.x > 0.0f && size.y > 0.0f) || !std::isfinite(size.x) || !std::isfinite(size.y))
        {
            // Makes sure that index 0 names a real atlas even when every rectangle is empty.
            if (atlases.empty())
                addAtlas();
            outOffsets[i] = Vector2f(0.0f, 0.0f);
            outAtlasIndices[i] = 0;
            continue;
        }
        Node* placed = nullptr;
        int atlasIndex = -1;
        for (size_t a = 0; a < atlases.size() && placed == nullptr; ++a)
        {
            if (aborted())
                return destroy(), false;
            placed = atlases[a]->Insert(size.x, size.y, p, false);
            // Holds the last atlas tried, so it is only valid if placed is set; otherwise the new
            // atlas replaces it below.
            atlasIndex = (int)a;
        }
        if (placed == nullptr)
        {
            if (aborted())
                return destroy(), false;
            Node* root = addAtlas();
            atlasIndex = (int)atlases.size() - 1;
            placed = root->Insert(size.x, size.y, p, false);
            // The failed insertion left the new root unsplit, so it can be used again. Without
            // padding, a rectangle as wide or as high as the atlas fits. In 512x256, 1000x250
            // becomes 512x128; one that only lacked room for its padding is enlarged instead.
            if (placed == nullptr)
            {
                // Touches the atlas with the rectangle's aspect kept.
                if (ah * size.x > aw * size.y)
                    size = Vector2f(aw, size.y * aw / size.x);
                else
                    size = Vector2f(size.x * ah / size.y, ah);
                placed = root->Insert(size.x, size.y, 0.0f, false);
            }
            // Trying again with every atlas would fail the same way for ever.
            if (placed == nullptr)
                return destroy(), false;
        }
        outOffsets[i] = Vector2f(placed->rect.x, placed->rect.y);
        outAtlasIndices[i] = atlasIndex;
    }
    // The count is read before destroy empties the list.
    outAtlasCount = (int)atlases.size();
    destroy();
    return true;
}

/*
 * Builds, stores and edits a sprite's mesh, either a quad or a tight outline, with positions in
 * units around the pivot. Initialize fills the render data from a texture rectangle; loading
 * brings the same fields in through Transfer, and AwakeFromLoad then checks them. UVs are derived
 * separately by CalculateUVs from the positions and uvTransform, so those two have to agree
 * whenever either is written. OverrideGeometry replaces the mesh later but keeps that transform.
 * The UV and padding getters work from the texture rectangle and do not look at the mesh.
 */
#include "Runtime/Graphics/Sprite.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/SpriteUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/StoredRectf.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/UI/UIUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
// With at most 65535 vertices the highest index is 65534, which a UInt16 can hold.
const size_t kMaxSpriteVertices = 65535;

// Loaded when needed; null when the reference names nothing or no 2D texture.
Texture2D* ResolveTexture(const PPtr<Texture2D>& reference)
{
    return UI::ResolveObjectByID<Texture2D>(reference.GetInstanceID());
}

// The count, multiple-of-3 and range checks shared by geometry overrides and loaded meshes: the
// message of the first that fails, empty when all pass.
std::string CheckMesh(size_t vertexCount, const UInt16* indices, size_t indexCount)
{
    char message[256];
    if (vertexCount > kMaxSpriteVertices)
    {
        snprintf(message, sizeof(message),
                 "Vertex array is too large. A sprite mesh may not have more than %d vertices.",
                 (int)kMaxSpriteVertices);
        return message;
    }
    if (indexCount % 3 != 0)
        return "Invalid triangle index count. The number of supplied triangle indices must be a multiple of "
               "3.";
    // A mesh with no vertices and no indices passes, but without vertices even index 0 is out of
    // range.
    for (size_t i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= vertexCount)
        {
            snprintf(message, sizeof(message),
                     "Invalid triangle index array. Some indices are referencing out of bounds vertices. "
                     "IndexCount: %d, VertexCount: %d.",
                     (int)indexCount, (int)vertexCount);
            return message;
        }
    }
    return std::string();
}
} // namespace

// Render data ---------------------------------------------------------------------------------------

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    // For the plain binary streams the order of these calls is the stored layout, so moving or
    // inserting one changes how existing data is read.
    transfer.Transfer(texture, "texture");
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    // An odd number of 16-bit indices ends off a four-byte boundary, for example 6 bytes for one
    // triangle, so the stream is aligned before the rectangle.
    transfer.Align();
    StoredRectf rect = {textureRect};
    transfer.Transfer(rect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
}

// Turns each position back into texels with uvTransform (scale in x and z, pivot texel in y and
// w), then divides by the texture size. With scale 100, pivot texel 20 and position -0.1 the texel
// is 10, so u is 0.15625 in a texture 64 wide. force recomputes UVs that are not marked dirty.
void SpriteRenderData::CalculateUVs(bool force)
{
    if (!uvDirty && !force)
        return;
    const Texture2D* source = ResolveTexture(texture);
    // The flag keeps its value here, so a dirty mesh gets another try at the next call, when the
    // texture may resolve.
    if (source == nullptr)
        return;
    const float width = (float)source->GetGLWidth();
    const float height = (float)source->GetGLHeight();
    for (SpriteVertex& vertex : vertices)
    {
        vertex.uv.x = (vertex.pos.x * uvTransform.x + uvTransform.y) / width;
        vertex.uv.y = (vertex.pos.y * uvTransform.z + uvTransform.w) / height;
    }
    uvDirty = false;
}

// Places the rectangle's corners around the pivot and records the matching uvTransform. A rect at
// x = 10, 20 wide, with offset 5 and 100 pixels per unit has its pivot at texel 25 and its left
// edge at -0.15, which CalculateUVs maps back to texel 10. pixelsToUnits is a divisor and must not
// be zero.
void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits)
{
    const float hw = rect.width * 0.5f;
    const float hh = rect.height * 0.5f;
    const float ppu = pixelsToUnits;
    uvTransform = Vector4f(ppu, rect.x + hw + offset.x, ppu, rect.y + hh + offset.y);
    // The elements are not initialised by this call, so the loop below has to write position and
    // UV of all four.
    vertices.resize_uninitialized(4);
    const float left = (-hw - offset.x) / ppu, right = (hw - offset.x) / ppu;
    const float top = (hh - offset.y) / ppu, bottom = (-hh - offset.y) / ppu;
    const Vector2f corners[4] = {Vector2f(left, top), Vector2f(right, top), Vector2f(left, bottom),
                                 Vector2f(right, bottom)};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].pos = Vector3f(corners[i].x, corners[i].y, 0.0f);
        vertices[i].uv = Vector2f(0.0f, 0.0f);
    }
    // Two triangles sharing the edge between corners 1 and 2, both clockwise when y points up.
    static const UInt16 kQuad[6] = {0, 1, 2, 2, 1, 3};
    SetIndices(kQuad, 6);
}

// Uses automatic detail, zero alpha tolerance and hole detection. Only a mesh too large for 16-bit
// indices gives false; its vertices and indices are then untouched, but uvTransform and
// textureRectOut may already be overwritten, so the caller has to set both again.
bool SpriteRenderData::GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits,
                                        UInt32 extrude, Rectf* textureRectOut)
{
    return GenerateSpriteOutline(texture, pixelsToUnits, rect, offset, -1.0f, 0, true, extrude, nullptr,
                                 &vertices, &indices, textureRectOut,
                                 &uvTransform) != kSpriteOutlineMeshTooLarge;
}

// Sprite --------------------------------------------------------------------------------------------

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

Sprite::~Sprite() = default;

// m_RD writes its own fields in the middle of this stream, so a change to
// SpriteRenderData::Transfer changes the sprite's layout too.
template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredRectf rect = {m_Rect};
    transfer.Transfer(rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

// The remapping pass visits the named part and the texture only.
template <> void Sprite::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RD.texture, "texture");
}

// Defines one overload per transfer type. The RemapPPtrTransfer specialisation stays above these
// uses because C++ requires it to be declared before anything instantiates it.
#define ORVEX_SPRITE_REDIRECT(TransferType)                                                                  \
    void Sprite::VirtualRedirectTransfer(TransferType& transfer)                                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_SPRITE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SPRITE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SPRITE_REDIRECT(RemapPPtrTransfer)
ORVEX_SPRITE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SPRITE_REDIRECT(SafeBinaryRead)
ORVEX_SPRITE_REDIRECT(ProxyTransfer)
ORVEX_SPRITE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_SPRITE_REDIRECT

void Sprite::CheckLoadedMesh()
{
    // Loaded meshes get the same checks as OverrideGeometry apart from the one against the sprite
    // rectangle. On failure both arrays are emptied together, so no index outlives its vertex and
    // the sprite stays loaded with an empty mesh.
    const std::string problem = CheckMesh(m_RD.vertices.size(), m_RD.indices.data(), m_RD.indices.size());
    if (problem.empty())
        return;
    ErrorStringObject(problem, this);
    m_RD.vertices.clear();
    m_RD.indices.clear();
}

// The check runs before the UVs so that they are computed only for a mesh that is kept.
void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CheckLoadedMesh();
    m_RD.CalculateUVs(false);
}

// The pivot is a fraction of the rect and the result is its distance from the centre in texels:
// for a rect 64 wide, pivot 0.5 gives 0 and pivot 0 gives -32.
Vector2f Sprite::PivotToOffset(const Rectf& rect, const Vector2f& pivot)
{
    return Vector2f((rect.x + rect.width * pivot.x) - (rect.x + rect.width * 0.5f),
                    (rect.y + rect.height * pivot.y) - (rect.y + rect.height * 0.5f));
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        UInt32 extrude, SpriteMeshType meshType, const Vector4f& border)
{
    m_Rect = rect;
    m_Offset = PivotToOffset(rect, pivot);
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);

    // Small rects and textures without pixels in memory get the quad; a tight request still
    // records the tight type. A tight mesh too large for 16-bit indices keeps the quad too.
    bool tight = meshType == kSpriteMeshTypeTight && rect.width >= 32.0f && rect.height >= 32.0f &&
                 texture != nullptr && texture->GetSharedTextureData() != nullptr;
    if (tight)
    {
        Rectf windowRect(0.0f, 0.0f, 0.0f, 0.0f);
        tight = m_RD.GenerateFullMesh(rect, m_Offset, pixelsToUnits, extrude, &windowRect);
        // The generator reports bounds relative to the sprite's window, so the rect's origin is
        // added: bounds at (3, 5) in a rect at (64, 32) become (67, 37).
        m_RD.textureRect =
            Rectf(windowRect.x + rect.x, windowRect.y + rect.y, windowRect.width, windowRect.height);
    }
    // A second test rather than an else, because generation may have cleared tight. The quad then
    // overwrites the uvTransform and texture rectangle left by the failed attempt.
    if (!tight)
    {
        m_RD.GenerateQuadMesh(rect, m_Offset, pixelsToUnits);
        m_RD.textureRect = rect;
    }
    // Replaces only the mesh type bit and keeps the other settings; it stores the type asked for,
    // not the one built.
    m_RD.settingsRaw = (m_RD.settingsRaw & ~(UInt32)kSpriteSettingMeshType) |
                       (((UInt32)meshType & 1u) << kSpriteSettingMeshTypeShift);
    // How far trimming moved the lower left corner, zero for the quad. GetInnerUVs and GetPadding
    // need it to recover the untrimmed rect.
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    // Both generators write zero UVs, so the render data is marked for recalculation.
    m_RD.SetDirty();
}

// A negative extrude selects the sprite's own value. Only outlines are requested, so the sprite's
// mesh and transform stay as they are.
void Sprite::GenerateOutline(float detail, UInt8 alphaTolerance, bool holeDetection,
                             std::vector<dynamic_array<Vector2f>>& outlines, int extrude) const
{
    const UInt32 used = extrude < 0 ? m_Extrude : (UInt32)extrude;
    GenerateSpriteOutline(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance,
                          holeDetection, used, &outlines, nullptr, nullptr, nullptr, nullptr);
}

// Returns minimum u, minimum v, maximum u and maximum v of the texture rectangle, or the full 0 to
// 1 range without a texture. A rectangle (64, 32, 64, 32) in a 256 by 128 texture gives (0.25,
// 0.25, 0.5, 0.5). The unnamed argument has no effect.
Vector4f Sprite::GetOuterUVs(bool) const
{
    const Texture2D* texture = ResolveTexture(m_RD.texture);
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float w = (float)texture->GetGLWidth(), h = (float)texture->GetGLHeight();
    const Rectf& tr = m_RD.textureRect;
    return Vector4f(tr.x / w, tr.y / h, (tr.x + tr.width) / w, (tr.y + tr.height) / h);
}

// Borders count from the untrimmed rect, so the trimmed margin is taken out again. With a rect at
// x = 64, 64 wide, trimmed to x = 70 and width 50, borders of 10 and 12 give texels 74 and 116,
// which are 64 + 10 and 128 - 12.
Vector4f Sprite::GetInnerUVs(bool) const
{
    const Texture2D* texture = ResolveTexture(m_RD.texture);
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float w = (float)texture->GetDataWidth(), h = (float)texture->GetDataHeight();
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    return Vector4f((b.x + tr.x - o.x) / w, (b.y + tr.y - o.y) / h,
                    (tr.x + tr.width - (b.z - (m_Rect.width - (o.x + tr.width)))) / w,
                    (tr.y + tr.height - (b.w - (m_Rect.height - (o.y + tr.height)))) / h);
}

// Texels trimmed off at the left, bottom, right and top. A rect 64 wide with offset 6 and trimmed
// width 50 has 6 at the left and 8 at the right.
Vector4f Sprite::GetPadding(bool) const
{
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + tr.width), m_Rect.height - (o.y + tr.height));
}

// Takes points in texels from the rect's lower left corner. All checks finish before the first
// write, so a refused call reports the error and leaves the old mesh in place.
bool Sprite::OverrideGeometry(const Vector2f* vertices, size_t vertexCount, const UInt16* indices,
                              size_t indexCount)
{
    std::string problem = CheckMesh(vertexCount, indices, indexCount);
    if (problem.empty())
    {
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const Vector2f& p = vertices[i];
            // Points lying exactly on the rect's edges are accepted.
            if (p.x < 0.0f || p.y < 0.0f || p.x > m_Rect.width || p.y > m_Rect.height)
            {
                char message[160];
                snprintf(message, sizeof(message),
                         "Invalid vertex array. Some vertices are outside of the Sprite rectangle: (%f, %f).",
                         m_Rect.width, m_Rect.height);
                problem = message;
                break;
            }
        }
    }
    if (!problem.empty())
    {
        ErrorStringObject(problem, this);
        return false;
    }
    SetVertices(vertices, vertexCount);
    m_RD.SetIndices(indices, indexCount);
    return true;
}

// Moves points from rect texels to units around the pivot. The centre here is the pivot's distance
// from the rect's corner: width 64 and offset -32 give 0, so a point at 64 with 100 pixels per
// unit lands at 0.64.
void Sprite::SetVertices(const Vector2f* points, size_t count)
{
    m_RD.vertices.resize_uninitialized(count);
    const float centreX = m_Offset.x + m_Rect.width * 0.5f;
    const float centreY = m_Offset.y + m_Rect.height * 0.5f;
    for (size_t i = 0; i < count; ++i)
    {
        m_RD.vertices[i].pos = Vector3f((points[i].x - centreX) / m_PixelsToUnits,
                                        (points[i].y - centreY) / m_PixelsToUnits, 0.0f);
        m_RD.vertices[i].uv = Vector2f(0.0f, 0.0f);
    }
    // Forced, because the positions changed even if the old UVs were not marked dirty.
    m_RD.CalculateUVs(true);
}

// Only marks the sprites; their UVs are not recomputed here.
void Sprite::ReloadAllLoaded()
{
    std::vector<Object*> sprites;
    Object::FindObjectsOfType(GetClassIDStatic(), &sprites);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.SetDirty();
}

// Clearing the flag after the wait makes further calls return at once until the sprite is used
// again.
void Sprite::WaitOnRenderThreadUse()
{
    if (!m_RenderThreadUse)
        return;
    GetGfxDevice().WaitOnCPUFence(m_RenderThreadFence);
    m_RenderThreadUse = false;
}

// The wait comes first because the render thread may still be reading this sprite's data. Users
// are notified before the list is cleared, as afterwards there would be nobody left to tell.
void Sprite::MainThreadCleanup()
{
    WaitOnRenderThreadUse();
    m_IntermediateUsers.Notify(kImNotifyAssetDeleted);
    m_IntermediateUsers.Clear();
    Super::MainThreadCleanup();
}

void Sprite::InitializeClass()
{
    s_ReloadAllSlot = ReloadAllLoaded;
}

void Sprite::CleanupClass()
{
    s_ReloadAllSlot = nullptr;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Sprite, "Sprite", false)

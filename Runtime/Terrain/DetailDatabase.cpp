/*
 * Stores a terrain's detail densities as a square grid of patches and turns one patch at a time
 * into a mesh. GetLayer and SetLayer translate between map rectangles and the patches' byte
 * blocks. RefreshPrototypes expands each prototype into vertex arrays whose UVs point into one
 * shared atlas, which the loading thread may have packed beforehand. BuildMesh counts vertices
 * first and then generates them, so both passes depend on the same density rule. After a load,
 * AwakeFromLoadThreaded runs first and AwakeFromLoad then mends the patches and finishes the
 * atlas.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/TextureAtlas.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// The limits on patch count and samples are applied when a resolution is set and checked again on
// loaded data, so the two places must agree.
const int kDetailMaxPatchCount = 10000;
const int kDetailMinPatchSamples = 8;
const int kDetailMaxPatchSamples = 1000;
const int kDetailAtlasMaxSize = 2048;
const int kDetailHideFlags = 61;

int DetailClamp(int value, int low, int high)
{
    return std::min(high, std::max(low, value));
}

// Loaded on demand unless only loaded objects may be looked at (the loading thread).
template <class T> T* DetailResolve(int id, bool allowLoad)
{
    if (id == 0)
        return nullptr;
    // The cast below turns an object of another type into null, so callers test for a missing and
    // a mistyped object at once.
    Object* object = allowLoad ? (Object*)PPtr<Object>(id) : Object::IDToPointerThreadSafe(id);
    return dynamic_cast<T*>(object);
}

// The position returned is also the number of the layer's density block: block k starts at byte k
// * area of numberOfObjects. It is not the prototype index, which is the value stored at that
// position.
int FindLocalLayer(const DetailPatch& patch, int layer)
{
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        if (patch.layerIndices[k] == layer)
            return (int)k;
    return -1;
}

// Both arrays shrink together, which keeps one block of area bytes per listed layer. With 8
// samples the area is 64: removing k = 1 erases bytes 64 to 127 and the former third block moves
// to 64. Positions and byte pointers taken earlier no longer hold.
void RemoveLocalLayerIndex(DetailPatch& patch, int k, size_t area)
{
    patch.layerIndices.erase(patch.layerIndices.begin() + k);
    patch.numberOfObjects.erase(patch.numberOfObjects.begin() + k * area,
                                patch.numberOfObjects.begin() + (k + 1) * area);
}

// Clears the generated geometry and leaves the settings alone. Empty vertices are what Builds
// checks, so such a prototype keeps its layer index but produces nothing.
void EmptyPrototype(DetailPrototype& prototype)
{
    prototype.vertices.clear();
    prototype.normals.clear();
    prototype.uvs.clear();
    prototype.colors.clear();
    prototype.triangles.clear();
}

// Maps 0..1 coordinates into the prototype's rectangle of the atlas: with x 0.5 and width 0.25, u
// = 1 becomes 0.75. It works in place, so it must run just once after RefreshPrototypesStep1 has
// refilled the UVs; a second run would shrink them again.
void RelocateUVs(DetailPrototype& prototype, const Rectf& rect)
{
    for (Vector2f& uv : prototype.uvs)
        uv = Vector2f(uv.x * rect.width + rect.x, uv.y * rect.height + rect.y);
}

// The atlas has a single colour space, so one texture that is not linear decides for all of them.
// Null entries are passed over.
bool AnyNonLinear(Texture2D* const* textures, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (textures[i] != nullptr && textures[i]->GetStoredColorSpace() != kTexColorSpaceLinear)
            return true;
    return false;
}
} // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees)
    : m_Owner(owner)
    , m_TreeDatabase(trees)
{
}

DetailDatabase::~DetailDatabase()
{
    DestroyAtlas();
}

void DetailDatabase::SetDetailResolution(int resolution, int resolutionPerPatch)
{
    if (resolutionPerPatch <= 0)
    {
        ErrorString(Format("Detail resolution per patch %d is refused; it must be at least 1", resolutionPerPatch));
        return;
    }
    // Integer division drops the remainder: 100 samples at 16 per patch make 6 patches along each
    // side. A negative resolution ends at 0 patches.
    m_PatchCount = DetailClamp(resolution / resolutionPerPatch, 0, kDetailMaxPatchCount);
    m_PatchSamples = DetailClamp(resolutionPerPatch, kDetailMinPatchSamples, kDetailMaxPatchSamples);
    // Clearing before resizing discards the old densities; a resize alone would keep old patches
    // under a grid they were not made for.
    m_Patches.clear();
    m_Patches.resize((size_t)m_PatchCount * (size_t)m_PatchCount);
}

bool DetailDatabase::IsPatchEmpty(int x, int y) const
{
    // Works on the layer list alone, because SetLayer removes a layer from a patch once its
    // densities are all zero.
    return GetPatch(x, y).layerIndices.empty();
}

bool DetailDatabase::IsPatchDirty(int x, int y) const
{
    // SetLayer clears the flags as soon as its users have been notified, so a user has to ask
    // during that notification.
    return GetPatch(x, y).dirty;
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// visit(patch index, column, row, x0, x1, y0, y1) for every patch the rectangle reaches with a
// non-empty local range. False, with the error, at zero resolution.
template <class Visit>
bool DetailDatabase::ForEachPatch(int xBase, int yBase, int width, int height, Visit visit) const
{
    const int n = m_PatchCount;
    const int s = m_PatchSamples;
    if (n <= 0)
    {
        ErrorString("Terrain has zero detail resolution");
        return false;
    }
    // Clamping keeps the patch indices inside the grid, even for a rectangle that starts before it
    // or ends past it.
    const int firstColumn = DetailClamp(xBase / s, 0, n - 1);
    // The last patch is inclusive, so a rectangle ending exactly on a border also reaches the next
    // patch; its local range is then empty and is skipped below.
    const int lastColumn = DetailClamp((xBase + width) / s, 0, n - 1);
    const int firstRow = DetailClamp(yBase / s, 0, n - 1);
    const int lastRow = DetailClamp((yBase + height) / s, 0, n - 1);
    for (int i = firstRow; i <= lastRow; ++i)
    {
        const int y0 = DetailClamp(yBase - i * s, 0, s - 1);
        const int y1 = DetailClamp(yBase + height - i * s, 0, s);
        for (int j = firstColumn; j <= lastColumn; ++j)
        {
            // With 16 samples per patch, xBase 10 and width 10, patch 0 gets 10 to 16 and patch 1
            // gets 0 to 4, the end being exclusive. As the start is capped at s - 1, a rectangle
            // wholly past the grid still yields the last sample, which ForEachSampleInside then
            // rejects.
            const int x0 = DetailClamp(xBase - j * s, 0, s - 1);
            const int x1 = DetailClamp(xBase + width - j * s, 0, s);
            if (x0 >= x1 || y0 >= y1)
                continue;
            // Patches are stored row by row: column 2 of row 3 in a grid 10 wide is index 32.
            visit((size_t)j + (size_t)i * (size_t)n, j, i, x0, x1, y0, y1);
        }
    }
    return true;
}

int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const
{
    // The set lists a layer once however many patches hold it, and in ascending order.
    std::set<int> found;
    const int prototypes = (int)m_DetailPrototypes.size();
    const bool any = ForEachPatch(xBase, yBase, width, height, [&](size_t index, int, int, int, int, int, int) {
        for (UInt8 layer : m_Patches[index].layerIndices)
            if (layer < prototypes)
                found.insert(layer);
    });
    if (!any)
        return 0;
    // Passing null gets just the count, so a caller can size the array first; out must have room
    // for that many entries.
    if (out != nullptr)
        std::copy(found.begin(), found.end(), out);
    return (int)found.size();
}

namespace
{
// visit(byte index in the patch's block, index in the caller's rectangle) for every sample of a
// visited patch's local ranges that lies inside the rectangle.
template <class Visit>
void ForEachSampleInside(int s, int j, int i, int x0, int x1, int y0, int y1, int xBase, int yBase, int width,
                         int height, Visit visit)
{
    for (int y = y0; y < y1; ++y)
    {
        // Back to map coordinates, to test against the caller's rectangle; the local range alone
        // can name a sample outside it.
        const int mapY = i * s + y;
        if (mapY < yBase || mapY >= yBase + height)
            continue;
        for (int x = x0; x < x1; ++x)
        {
            const int mapX = j * s + x;
            if (mapX < xBase || mapX >= xBase + width)
                continue;
            // The first index steps by the patch's width, the second by the rectangle's. With s
            // 16, patch column 1, x 2 and xBase 10, the map column is 18 and the output column 8.
            visit((size_t)y * s + x, (size_t)(mapY - yBase) * (size_t)width + (size_t)(mapX - xBase));
        }
    }
}
} // namespace

void DetailDatabase::GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const
{
    const int s = m_PatchSamples;
    const size_t area = (size_t)s * (size_t)s;
    ForEachPatch(xBase, yBase, width, height, [&](size_t index, int j, int i, int x0, int x1, int y0, int y1) {
        const DetailPatch& patch = m_Patches[index];
        const int k = FindLocalLayer(patch, layer);
        // Samples of a patch without this layer are not written, so the caller must hand in an
        // array already filled with zeros if it wants zeros there.
        if (k < 0)
            return;
        const UInt8* bytes = patch.numberOfObjects.data() + k * area;
        ForEachSampleInside(s, j, i, x0, x1, y0, y1, xBase, yBase, width, height,
                            [&](size_t local, size_t at) { out[at] = bytes[local]; });
    });
}

void DetailDatabase::SetLayer(int xBase, int yBase, int width, int height, int layer, const int* in)
{
    // A patch names its layers in bytes: a layer past 255 cannot be recorded.
    if (layer < 0 || layer >= (int)m_DetailPrototypes.size() || layer > 255)
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    const int s = m_PatchSamples;
    const size_t area = (size_t)s * (size_t)s;
    const bool any =
        ForEachPatch(xBase, yBase, width, height, [&](size_t index, int j, int i, int x0, int x1, int y0, int y1) {
            DetailPatch& patch = m_Patches[index];
            // A patch lists just the layers it uses, so a layer may first have to be added, with a
            // zeroed block at the end to match its place in the list.
            int k = FindLocalLayer(patch, layer);
            if (k < 0)
            {
                k = (int)patch.layerIndices.size();
                patch.layerIndices.push_back((UInt8)layer);
                patch.numberOfObjects.resize(patch.numberOfObjects.size() + area, 0);
            }
            // Taken after the resize, which may have moved the bytes.
            UInt8* bytes = patch.numberOfObjects.data() + k * area;
            ForEachSampleInside(s, j, i, x0, x1, y0, y1, xBase, yBase, width, height, [&](size_t local, size_t at) {
                // Out-of-range input is clamped, not wrapped: 300 is stored as 255 and -1 as 0.
                const UInt8 value = (UInt8)DetailClamp(in[at], 0, 255);
                // Writing the value already there leaves the patch unflagged, so repeating the
                // same edit marks nothing as changed.
                if (bytes[local] != value)
                {
                    bytes[local] = value;
                    patch.dirty = true;
                }
            });
            // Also undoes the block added above when zeros were all there was to write. The bytes
            // pointer is dead after the removal.
            if (std::all_of(bytes, bytes + area, [](UInt8 b) { return b == 0; }))
                RemoveLocalLayerIndex(patch, k, area);
        });
    if (!any)
        return;
    // The notification has to precede the reset, since the dirty flags tell users which patches
    // changed.
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainData::kChangedDetailLayers);
    ResetDirtyDetails();
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    // Geometry and atlas are rebuilt before the users are told, so they find the new prototypes
    // ready. Patches are not touched: a layer index past the new count stays stored and is skipped
    // when meshes are built.
    RefreshPrototypes();
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainData::kChangedPrototypes);
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    // Reports the error and leaves prototypes and patches unchanged.
    ErrorString("only implemented in editor");
}

void DetailDatabase::ValidateDetails()
{
    const int prototypes = (int)m_DetailPrototypes.size();
    const size_t area = (size_t)m_PatchSamples * (size_t)m_PatchSamples;
    // Collected first so that a bad layer is reported once, not once for each patch that holds it.
    std::set<int> removed;
    for (DetailPatch& patch : m_Patches)
    {
        // Runs backwards because a removal shifts the later entries down; those still to be
        // visited keep their positions.
        for (int k = (int)patch.layerIndices.size() - 1; k >= 0; --k)
        {
            if (patch.layerIndices[k] < prototypes)
                continue;
            removed.insert(patch.layerIndices[k]);
            RemoveLocalLayerIndex(patch, k, area);
        }
    }
    for (int layer : removed)
        ErrorStringObject(Format("Detail removed: invalid detail layer %d", layer), m_Owner);
}

// Fills one prototype's arrays from its texture or its prefab's mesh, with UVs still in 0..1.
// False means it cannot be built, and the caller empties it. True with a null texture is possible
// for a mesh, whose UVs then collapse to one point if packing succeeds or has nothing to pack.
bool DetailDatabase::RefreshPrototypesStep1(DetailPrototype& prototype, Texture2D*& texture)
{
    texture = nullptr;
    EmptyPrototype(prototype);
    if (!prototype.usePrototypeMesh)
    {
        texture = DetailResolve<Texture2D>(prototype.prototypeTexture.GetInstanceID(), true);
        if (texture == nullptr)
            return false;
        // A quad one unit wide and high, standing on y = 0. The corner order must match the
        // corners array in GenerateMesh, which replaces these positions for billboards.
        prototype.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
        prototype.normals.assign(4, Vector3f(0, 1, 0));
        prototype.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
        // The two bottom vertices are darker and have alpha 0, the top ones are white with alpha
        // 255. GenerateMesh multiplies the instance tint into these, so the bottom alpha stays 0.
        prototype.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                            ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
        prototype.triangles = {0, 1, 2, 2, 3, 0};
        return true;
    }
    Orvex::GameObject* prefab = DetailResolve<Orvex::GameObject>(prototype.prototype.GetInstanceID(), true);
    if (prefab == nullptr)
        return false;
    // One atlas rectangle serves the whole prototype, so a prefab with several materials is
    // refused.
    Renderer* renderer = prefab->QueryComponent<Renderer>();
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Orvex::Material* material = renderer->ResolveMaterial(0);
    MeshFilter* filter = prefab->QueryComponent<MeshFilter>();
    if (material == nullptr || filter == nullptr)
        return false;
    Mesh* mesh = DetailResolve<Mesh>(filter->GetSharedMesh().GetInstanceID(), true);
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || !mesh->IsAvailable(kShaderChannelTexCoord0) ||
        mesh->GetTotalIndexCount() < 3)
        return false;
    // The triangles of the submeshes are joined into one list, as the single material covers them
    // all.
    std::vector<UInt32> indices;
    for (int submesh = 0; submesh < mesh->GetSubMeshCount(); ++submesh)
        mesh->AppendTriangles(indices, (unsigned)submesh);
    if (indices.size() < 3)
        return false;
    const size_t count = mesh->GetVertexCount();
    prototype.vertices.resize(count);
    mesh->ExtractVertexArray(prototype.vertices.data());
    // Colours and normals get defaults of full length first, because GenerateMesh reads both by
    // vertex index even when the mesh has no such channel.
    prototype.colors.assign(count, ColorRGBA32(255, 255, 255, 255));
    if (mesh->IsAvailable(kShaderChannelColor))
        mesh->ExtractColorArray(prototype.colors.data());
    prototype.normals.assign(count, Vector3f(0, 1, 0));
    if (mesh->IsAvailable(kShaderChannelNormal))
        mesh->ExtractNormalArray(prototype.normals.data());
    prototype.uvs.resize(count);
    mesh->ExtractUvArray(0, &prototype.uvs[0].x, 2);
    prototype.triangles.assign(indices.begin(), indices.end());
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    texture = dynamic_cast<Texture2D*>(material->GetTexture(mainTex));
    return true;
}

void DetailDatabase::RefreshPrototypes()
{
    const size_t count = m_DetailPrototypes.size();
    std::vector<Texture2D*> textures(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        if (!RefreshPrototypesStep1(m_DetailPrototypes[i], textures[i]))
            EmptyPrototype(m_DetailPrototypes[i]);

    // The pointer may outlive the texture, so it is checked against the registered id before
    // anything is called on it. This must stay ahead of the GetInstanceID call below.
    if (m_AtlasTextureID != 0 && Object::IDToPointer(m_AtlasTextureID) != m_AtlasTexture)
    {
        m_AtlasTexture = nullptr;
        m_AtlasTextureID = 0;
    }
    // An id of 0 marks an atlas made by GenerateTextureAtlasThreaded, not yet registered.
    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Packed on the loading thread: register, remap and upload.
        Object::AllocateAndAssignInstanceID(m_AtlasTexture);
        m_AtlasTextureID = m_AtlasTexture->GetInstanceID();
        m_AtlasTexture->SetWrapMode(kTexWrapClamp);
        for (size_t i = 0; i < count && i < m_PreloadAtlasRects.size(); ++i)
            RelocateUVs(m_DetailPrototypes[i], m_PreloadAtlasRects[i]);
        // The rectangles are used up here; the next refresh rebuilds the UVs and packs again.
        m_PreloadAtlasRects.clear();
        UploadTextureAtlas(m_AtlasTexture, false);
        m_IsPrototypesDirty = false;
        return;
    }
    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture = CreateTexture2DFromCode(kMemBaseObject);
        if (m_AtlasTexture != nullptr)
        {
            // The id is kept beside the pointer so that later calls can tell whether the texture
            // still exists.
            m_AtlasTextureID = m_AtlasTexture->GetInstanceID();
            m_AtlasTexture->InitTexture(2, 2, kTexFormatARGB32, 1, 1, 0);
            m_AtlasTexture->SetHideFlags(kDetailHideFlags);
            m_AtlasTexture->SetWrapMode(kTexWrapClamp);
        }
    }
    if (m_AtlasTexture != nullptr)
    {
        m_AtlasTexture->SetStoredColorSpaceNoDirtyNoApply(AnyNonLinear(textures.data(), count) ? kTexColorSpaceSRGB
                                                                                              : kTexColorSpaceLinear);
        // Every texture null: nothing to pack, every rectangle collapses.
        std::vector<Rectf> rects(count, Rectf(0, 0, 0, 0));
        // Without a texture the zero rectangles are applied as they are, which sends all UVs to
        // (0, 0). If packing is tried and fails, the UVs keep their 0..1 values.
        const bool anyTexture = std::any_of(textures.begin(), textures.end(), [](Texture2D* t) { return t != nullptr; });
        if (!anyTexture ||
            PackTextureAtlasSimple(m_AtlasTexture, kDetailAtlasMaxSize, (int)count, textures.data(), rects.data(), 0, true, false))
        {
            for (size_t i = 0; i < count; ++i)
                RelocateUVs(m_DetailPrototypes[i], rects[i]);
        }
    }
    m_PreloadAtlasRects.clear();
    m_IsPrototypesDirty = false;
}

void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    // Loading sets this flag and RefreshPrototypes clears it, so repeated calls cost nothing.
    if (m_IsPrototypesDirty)
        RefreshPrototypes();
}

void DetailDatabase::GenerateTextureAtlasThreaded()
{
    // An existing atlas is kept; RefreshPrototypes repacks it on the main thread.
    if (m_PreloadTextureAtlasData.empty() || m_AtlasTexture != nullptr)
        return;
    std::vector<Texture2D*> textures;
    for (const PPtr<Texture2D>& reference : m_PreloadTextureAtlasData)
    {
        // A texture that is not loaded yet ends the attempt before an atlas is made, and
        // RefreshPrototypes then does the whole packing later.
        Texture2D* texture = DetailResolve<Texture2D>(reference.GetInstanceID(), false);
        if (texture == nullptr)
            return;
        textures.push_back(texture);
    }
    // No instance id: the loading thread may not register objects.
    m_AtlasTexture = ORVEX_NEW(Texture2D, kMemBaseObject)(kMemBaseObject, kObjectCreationDeferredRegistration);
    if (m_AtlasTexture == nullptr)
        return;
    m_AtlasTexture->Reset();
    m_AtlasTexture->AwakeFromLoadThreaded();
    m_AtlasTexture->SetHideFlags(kDetailHideFlags);
    // Kept for the main thread: RefreshPrototypesStep1 rebuilds the UVs there, so moving them into
    // the atlas has to wait until then.
    m_PreloadAtlasRects.assign(textures.size(), Rectf(0, 0, 0, 0));
    m_AtlasTexture->SetStoredColorSpaceNoDirtyNoApply(AnyNonLinear(textures.data(), textures.size())
                                                          ? kTexColorSpaceSRGB
                                                          : kTexColorSpaceLinear);
    PackTextureAtlasSimple(m_AtlasTexture, kDetailAtlasMaxSize, (int)textures.size(), textures.data(),
                           m_PreloadAtlasRects.data(), 0, false, false);
}

// Stored patches were indexed unchecked: a grid of the wrong size, or a patch whose density bytes
// do not match its layers, is mended here so that every later read stays inside.
void DetailDatabase::CheckPatches()
{
    // Used in the messages alone, and left empty when there is no owner.
    const std::string name = m_Owner != nullptr ? m_Owner->GetName() : std::string();
    if (m_PatchCount < 0 || m_PatchCount > kDetailMaxPatchCount || m_PatchSamples < kDetailMinPatchSamples ||
        m_PatchSamples > kDetailMaxPatchSamples)
    {
        ErrorString(Format("Terrain data '%s' holds a damaged detail map (%d patches of %d samples); its details are "
                           "dropped",
                           name.c_str(), m_PatchCount, m_PatchSamples));
        // A patch count of 0 makes ForEachPatch refuse reads and writes, so the dropped map cannot
        // be indexed. The sample count is still brought into range, since it is used as a divisor
        // and a block size.
        m_PatchCount = 0;
        m_PatchSamples = DetailClamp(m_PatchSamples, kDetailMinPatchSamples, kDetailMaxPatchSamples);
        m_Patches.clear();
        return;
    }
    const size_t expected = (size_t)m_PatchCount * (size_t)m_PatchCount;
    if (m_Patches.size() != expected)
    {
        ErrorString(Format("Terrain data '%s' holds %zu detail patches for %d x %d; the grid is made to fit",
                           name.c_str(), m_Patches.size(), m_PatchCount, m_PatchCount));
        // Patches that fit keep their index, surplus ones are cut off, and added ones start empty.
        m_Patches.resize(expected);
    }
    const size_t area = (size_t)m_PatchSamples * (size_t)m_PatchSamples;
    for (size_t i = 0; i < m_Patches.size(); ++i)
    {
        DetailPatch& patch = m_Patches[i];
        // With 8 samples per side, 2 layers need 2 * 64 = 128 bytes. A patch without layers passes
        // when it has no bytes either.
        if (patch.numberOfObjects.size() == patch.layerIndices.size() * area)
            continue;
        ErrorString(Format("Terrain data '%s' holds a damaged detail patch %zu (%zu layers, %zu density bytes); it is "
                           "dropped",
                           name.c_str(), i, patch.layerIndices.size(), patch.numberOfObjects.size()));
        // Both are cleared, as emptying just one would break the match between layers and bytes
        // again.
        patch.layerIndices.clear();
        patch.numberOfObjects.clear();
    }
}

void DetailDatabase::AwakeFromLoadThreaded()
{
    // Set even when the atlas gets packed here, because the prototypes' geometry still has to be
    // built on the main thread.
    m_IsPrototypesDirty = true;
    GenerateTextureAtlasThreaded();
}

void DetailDatabase::AwakeFromLoad()
{
    // Comes first so that the grid and its blocks have matching sizes before a reader or mesh
    // build can index them.
    CheckPatches();
    RefreshPrototypes();
}

bool DetailDatabase::DidThreadedLoadCreateTextureAtlas() const
{
    // True from the packing on the loading thread until RefreshPrototypes registers the atlas.
    return m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0;
}

Texture2D* DetailDatabase::GetAtlasTexture() const
{
    // Compares pointers without touching the texture, so an atlas destroyed elsewhere yields null.
    // An atlas still without an id is returned as it is.
    if (m_AtlasTextureID != 0 && Object::IDToPointer(m_AtlasTextureID) != m_AtlasTexture)
        return nullptr;
    return m_AtlasTexture;
}

void DetailDatabase::DestroyAtlas()
{
    // A registered atlas is destroyed through the object system, and just when its id still leads
    // to this texture. One that was never registered has no id to look up and is deleted directly.
    if (m_AtlasTextureID != 0)
    {
        if (Object* registered = Object::IDToPointer(m_AtlasTextureID))
            if (registered == m_AtlasTexture)
                DestroySingleObject(registered);
    }
    else if (m_AtlasTexture != nullptr)
        delete_object_internal(m_AtlasTexture);
    // With pointer and id cleared, a second call does nothing; the destructor calls this again
    // after MainThreadCleanup.
    m_AtlasTexture = nullptr;
    m_AtlasTextureID = 0;
    m_PreloadAtlasRects.clear();
}

void DetailDatabase::MainThreadCleanup()
{
    DestroyAtlas();
}

namespace
{
// Stays below 65536, so that GenerateMesh can use 16-bit indices.
const size_t kDetailMaxVertices = 50000;

// The 8 × 8 ordered-dither matrix, 0-based.
const UInt8 kDitherTable[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Gives a sample its own rounding threshold, strictly between 0 and 1, repeating every 8 samples.
// At density 0.5 a sample holding 1 becomes 0.5 + 0.008, cut to 0, at (0, 0), but 0.5 + 0.758, cut
// to 1, at x 0, y 1. Over an 8 by 8 block half of such samples keep their object, and at density 1
// the counts are exact.
float DitherThreshold(int x, int y)
{
    return ((float)kDitherTable[y & 7][x & 7] + 0.5f) / 64.0f;
}

UInt8 ColorByte(float dry, float healthy, float w)
{
    // The weight may lie outside 0..1, so the blend is clamped before it becomes a byte; 0.5
    // rounds to 128.
    const float c = std::min(1.0f, std::max(0.0f, dry * (1.0f - w) + healthy * w));
    return (UInt8)(c * 255.0f + 0.5f);
}

UInt8 Modulate(UInt8 prototype, UInt8 instance)
{
    // Adding 1 to the instance byte lets 255 leave the prototype's byte unchanged: 255 * 256 >> 8
    // is 255. A prototype byte of 160 with 127 gives 80.
    return (UInt8)(((unsigned)prototype * ((unsigned)instance + 1u)) >> 8);
}

bool Builds(const DetailPrototype* prototype, int renderMode)
{
    // The counting and the generating pass both ask this, so they choose the same layers.
    return prototype != nullptr && prototype->renderMode == renderMode && !prototype->vertices.empty();
}
} // namespace

void DetailDatabase::ComputeVertexAndTriangleCount(const DetailPatch& patch, int renderMode, float density,
                                                   size_t& vertexCount, size_t& indexCount) const
{
    vertexCount = 0;
    indexCount = 0;
    const int s = m_PatchSamples;
    const size_t area = (size_t)s * (size_t)s;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const int layer = patch.layerIndices[k];
        // A stored layer may lie past the current prototypes; null makes Builds reject it.
        const DetailPrototype* prototype = layer < (int)m_DetailPrototypes.size() ? &m_DetailPrototypes[layer] : nullptr;
        if (!Builds(prototype, renderMode))
            continue;
        const UInt8* bytes = patch.numberOfObjects.data() + k * area;
        // Must follow the same rule as the instance count in GenerateMesh, or the buffers are
        // sized for a different number of objects.
        size_t wanted = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                if (const UInt8 d = bytes[(size_t)y * s + x])
                    wanted += (size_t)std::max(0, (int)((float)d * density + DitherThreshold(x, y)));
        const size_t n = prototype->vertices.size();
        // Room is counted in whole instances: with 49990 vertices used and 4 per instance, 10 / 4
        // leaves 2 more, ending at 49998.
        const size_t count = std::min(wanted, (kDetailMaxVertices - vertexCount) / n);
        vertexCount += count * n;
        indexCount += count * prototype->triangles.size();
    }
}

// Returns null when the patch has nothing to draw in this render mode, so callers must expect
// that. Otherwise the result is a new mesh on each call, which is not kept here. The counts found
// first are handed to GenerateMesh as its limits.
Mesh* DetailDatabase::BuildMesh(int x, int y, const Vector3f& size, int renderMode, float density)
{
    size_t vertexCount = 0, indexCount = 0;
    ComputeVertexAndTriangleCount(GetPatch(x, y), renderMode, density, vertexCount, indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = dynamic_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    mesh->SetHideFlags(kDetailHideFlags);
    GenerateMesh(*mesh, x, y, size, renderMode, density, vertexCount, indexCount);
    return mesh;
}

namespace
{
// Where the generation writes one channel: element 0 and the step between elements, in bytes.
struct ChannelOut
{
    // Put copies bytes with memcpy, so the interleaved address needs no particular alignment. A
    // channel that was not requested keeps its null pointer and must not be written.
    UInt8* at = nullptr;
    size_t stride = 0;
    template <class T> void Put(size_t i, const T& value) const { memcpy(at + i * stride, &value, sizeof(T)); }
};

const int kDetailChannels[6] = {kShaderChannelVertex,    kShaderChannelNormal,    kShaderChannelColor,
                                kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTangent};
} // namespace

// Fills the mesh with the patch's instances, layer by layer and sample by sample. The counts must
// come from ComputeVertexAndTriangleCount for the same patch, mode and density, and m_Owner must
// be set, since heights and normals are read from its heightmap.
void DetailDatabase::GenerateMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& size, int renderMode,
                                  float density, size_t vertexCount, size_t indexCount)
{
    const DetailPatch& patch = GetPatch(patchX, patchY);
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const int s = m_PatchSamples;
    const int n = m_PatchCount;
    const size_t area = (size_t)s * (size_t)s;
    // The width of one sample when the whole terrain spans 0..1; 16 samples in 64 patches give 1 /
    // 1024.
    const float invResolution = 1.0f / (float)(s * n);
    const bool billboard = renderMode == kDetailBillboard;
    const bool lit = renderMode == kDetailMeshLit;

    // Sized for the count up front and written straight into the mesh's own buffer in one pass.
    // Every channel in the default format, as copying each one in through its setter leaves it
    // (a layout kept from before in other formats included).
    mesh.Clear(true);
    // Tangents are present for billboards alone, where they carry the corner offsets.
    const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                            (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) |
                            (billboard ? 1u << kShaderChannelTangent : 0u);
    mesh.ResizeVertices((unsigned)vertexCount, channels, channels, VertexLayouts::kVertexChannelsDefault);
    VertexData& data = mesh.GetVertexDataForEdit();
    ChannelOut out[kShaderChannelCount];
    if (data.GetDataPtr() != nullptr)
        for (int c : kDetailChannels)
            if (channels & (1u << c))
                out[c] = ChannelOut{data.GetChannelDataPtr(c), (size_t)data.GetChannelStride(c)};
    // The bytes go in as the device reads them.
    const bool swapRedBlue = gGraphicsCaps.needsToSwizzleVertexColors;
    const ChannelOut& positions = out[kShaderChannelVertex];
    const ChannelOut& normals = out[kShaderChannelNormal];
    const ChannelOut& colors = out[kShaderChannelColor];
    const ChannelOut& uvs = out[kShaderChannelTexCoord0];
    const ChannelOut& uvs1 = out[kShaderChannelTexCoord1];
    const ChannelOut& tangents = out[kShaderChannelTangent];

    dynamic_array<UInt16> indices(kMemTempAlloc);
    // Left uninitialized, as the loops below write entries 0 to t - 1 and just t of them are
    // passed on.
    indices.resize_uninitialized(indexCount);
    size_t v = 0, t = 0;
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;

    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const int layer = patch.layerIndices[k];
        const DetailPrototype* prototype = layer < (int)m_DetailPrototypes.size() ? &m_DetailPrototypes[layer] : nullptr;
        if (!Builds(prototype, renderMode))
            continue;
        const size_t pv = prototype->vertices.size();
        const size_t pi = prototype->triangles.size();
        const UInt8* bytes = patch.numberOfObjects.data() + k * area;
        for (int y = 0; y < s; ++y)
        {
            for (int x = 0; x < s; ++x)
            {
                const size_t byteIndex = k * area + (size_t)y * s + x;
                const UInt8 d = bytes[(size_t)y * s + x];
                if (d == 0)
                    continue;
                // Seeding for each sample makes its placement repeatable: rebuilding the patch
                // gives the same result, whatever the neighbouring samples hold. The byte index
                // includes the layer's position in the patch, so layers differ, and removing an
                // earlier layer shifts the seeds of the later ones.
                m_Random.SetSeed((UInt32)((patchX * n + patchY) * 1013 + (int)byteIndex));
                // Near the vertex cap fewer instances may fit than the sample asks for, which can
                // leave the mesh smaller than counted.
                const int room = (int)((kDetailMaxVertices - v) / pv);
                int instances = (int)(DitherThreshold(x, y) + (float)std::min(room, (int)d) * density);
                for (; instances > 0; --instances)
                {
                    // Never past what was counted.
                    if (v + pv > vertexCount || t + pi > indexCount)
                        break;
                    // The order of the draws is part of the result: position first, then the yaw
                    // for instances that are not billboards. An extra draw in between would move
                    // or turn existing objects.
                    const float r1 = m_Random.GetFloat();
                    const float r2 = m_Random.GetFloat();
                    // For patch 2 of 64, sample 3 of 16 and r1 0.5 this is 2 / 64 + 3.5 / 1024,
                    // about 0.0347 of the terrain's width.
                    const float nx = r1 * invResolution + (float)x * invResolution + (float)patchX / (float)n;
                    const float nz = r2 * invResolution + (float)y * invResolution + (float)patchY / (float)n;
                    // The height is taken from the heightmap as it comes; size.y plays no part.
                    const Vector3f root(size.x * nx, heightmap.GetInterpolatedHeight(nx, nz), size.z * nz);
                    // Asked first: its long chain of divisions overlaps the noise and the yaw.
                    const Vector3f terrainNormal = lit ? Vector3f(0, 1, 0) : heightmap.GetInterpolatedNormal(nx, nz);
                    // Noise of -0.69 maps to 0 and 0.793 to 1. The same weight drives both colour
                    // and size, so an instance nearer the healthy colour is also nearer the
                    // maximum size.
                    const float w = (PerlinNoise::Noise(root.x * prototype->noiseSpread, root.z * prototype->noiseSpread) +
                                     0.69f) /
                                    1.483f;
                    const UInt8 tintR = ColorByte(prototype->dryColor.r, prototype->healthyColor.r, w);
                    const UInt8 tintB = ColorByte(prototype->dryColor.b, prototype->healthyColor.b, w);
                    const ColorRGBA32 tint(swapRedBlue ? tintB : tintR,
                                           ColorByte(prototype->dryColor.g, prototype->healthyColor.g, w),
                                           swapRedBlue ? tintR : tintB,
                                           ColorByte(prototype->dryColor.a, prototype->healthyColor.a, w));
                    const Vector2f place(nx, nz);
                    for (size_t i = 0; i < pv; ++i)
                    {
                        const ColorRGBA32& c = prototype->colors[i];
                        // The tint above is already in device order, so the prototype's red and
                        // blue are swapped to match; otherwise red would be multiplied by blue.
                        const UInt8 red = swapRedBlue ? c.b : c.r, blue = swapRedBlue ? c.r : c.b;
                        colors.Put(v + i, ColorRGBA32(Modulate(red, tint.r), Modulate(c.g, tint.g), Modulate(blue, tint.b),
                                                      Modulate(c.a, tint.a)));
                        uvs.Put(v + i, prototype->uvs[i]);
                        // The vertices of an instance share one value, its place on the terrain in
                        // 0..1.
                        uvs1.Put(v + i, place);
                    }
                    if (billboard)
                    {
                        // Half the blended width: from 1 to 2 at w 0.5 this is 0.25 + 0.5 = 0.75.
                        const float hw = ((prototype->maxWidth - prototype->minWidth) * 0.5f) * w + prototype->minWidth * 0.5f;
                        const float h = (prototype->maxHeight - prototype->minHeight) * w + prototype->minHeight;
                        // The largest sizes are remembered to widen the bounds at the end, because
                        // the positions do not show them.
                        largestHalfWidth = std::max(largestHalfWidth, hw);
                        largestHeight = std::max(largestHeight, h);
                        const Vector4f corners[4] = {Vector4f(-hw, 0, 0, 0), Vector4f(-hw, h, 0, 0), Vector4f(hw, h, 0, 0),
                                                     Vector4f(hw, 0, 0, 0)};
                        for (size_t i = 0; i < pv; ++i)
                        {
                            // All corners sit on the root, so the quad has no extent until the
                            // offsets in the tangents are added.
                            positions.Put(v + i, root);
                            normals.Put(v + i, terrainNormal);
                            // Only the quad's four corners spread out; further vertices stay at the root.
                            tangents.Put(v + i, i < 4 ? corners[i] : Vector4f(0, 0, 0, 0));
                        }
                    }
                    else
                    {
                        const float r3 = m_Random.GetFloat();
                        // A turn about the vertical axis. A quaternion takes the half angle, so r3
                        // * pi covers a full circle: r3 of 0.25 turns by 90 degrees.
                        const Quaternionf rotation(0.0f, std::sin(r3 * kPI), 0.0f, std::cos(r3 * kPI));
                        const float width = prototype->minWidth * (1.0f - w) + prototype->maxWidth * w;
                        const float height = prototype->minHeight * (1.0f - w) + prototype->maxHeight * w;
                        // The width serves both horizontal axes, so the rotation cannot skew the
                        // object.
                        const Vector3f scale(width, height, width);
                        for (size_t i = 0; i < pv; ++i)
                        {
                            // Scaled first, then turned, then moved to the root; another order
                            // would turn or scale the object about the terrain's origin.
                            positions.Put(v + i, root + RotateVectorByQuat(rotation, Scale(prototype->vertices[i], scale)));
                            normals.Put(v + i, lit ? RotateVectorByQuat(rotation, prototype->normals[i]) : terrainNormal);
                        }
                    }
                    // The prototype's indices count from 0, so the vertices already written are
                    // added: the second quad becomes 4, 5, 6, 6, 7, 4.
                    for (size_t i = 0; i < pi; ++i)
                        indices[t + i] = (UInt16)(prototype->triangles[i] + v);
                    v += pv;
                    t += pi;
                }
            }
        }
    }

    if (v > 0)
    {
        // Fewer than counted (a sample near the cap): the written vertices stay as they are.
        if (v != vertexCount)
            mesh.ResizeVertices((unsigned)v, channels);
        mesh.SwizzleVertexColorsIfNeeded(false);
        // The channels were written straight into the buffer, past the setters, so the mesh has to
        // be told which ones changed.
        mesh.SetChannelsDirty(channels, false);
    }
    else
    {
        // Nothing made: the empty mesh the setters have always left (positions only).
        const Vector3f noVector;
        const ColorRGBA32 noColor;
        const Vector2f noUv;
        const Vector4f noTangent;
        mesh.ResizeVertices(0, channels);
        mesh.SetVertices(&noVector, 0);
        mesh.SetNormals(&noVector, 0);
        mesh.SetColors(&noColor, 0);
        mesh.SetUv(0, &noUv, 0);
        mesh.SetUv(1, &noUv, 0);
        if (billboard)
            mesh.SetTangents(&noTangent, 0);
    }
    // The bounds once, below, with the submesh's.
    mesh.SetIndicesComplex(indices.data(), (unsigned)t, 0, kPrimitiveTriangles, kMeshIndices16 | kMeshIndicesDontBound);
    // Comes after the final vertex count and the indices are in place. For billboards it sees just
    // the roots.
    mesh.RecalculateBounds();
    if (billboard)
    {
        const float tallest = largestHeight;
        // The sideways margin takes the height into account too, so a tall narrow quad is still
        // covered if it leans over.
        const float reach = std::max(tallest, largestHalfWidth);
        AABB bounds = mesh.GetBounds();
        // With height 2 and half width 0.5 the extents grow by (2, 1, 2). Raising the centre by 1
        // keeps the bottom at the lowest root and lifts the top by 2.
        bounds.GetExtent() += Vector3f(reach, tallest * 0.5f, reach);
        bounds.GetCenter().y += tallest * 0.5f;
        mesh.SetBounds(bounds);
    }
}

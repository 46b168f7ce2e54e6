/*
 * Draws the grass and detail objects of a terrain for one camera, with one cached mesh per grid
 * patch and render mode. Render chooses patches near the camera, lets GrabCachedPatch build the
 * meshes not yet cached through the detail database, tests them against distance and frustum, then
 * queues an intermediate renderer for the visible ones. The caches own their meshes, so each way
 * of dropping an entry destroys its mesh first. An edited patch shows its change once its entry
 * has been dropped and built again by a later Render.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Indexed by DetailRenderMode, so the order must stay billboard, lit mesh, mesh grass. The same
// index picks the material, the patch cache and the mode handed to BuildMesh.
const char* const kDetailShaders[DetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass"};

// Interned on every construction: the shader system's name table may have been rebuilt since.
struct DetailRenderer_Static
{
    Glintwork::FastPropertyName cutoff, mainTex, maxDistanceSqr, cameraPosition, waveAndDistance, wavingTint,
        cameraRight, cameraUp;
    void Init()
    {
        cutoff.Init("_Cutoff");
        mainTex.Init("_MainTex");
        maxDistanceSqr.Init("_maxDistanceSqr");
        cameraPosition.Init("_CameraPosition");
        waveAndDistance.Init("_WaveAndDistance");
        wavingTint.Init("_WavingTint");
        cameraRight.Init("_CameraRight");
        cameraUp.Init("_CameraUp");
    }
};
DetailRenderer_Static s_Names;

int ClampIndex(float value, int last)
{
    // Written as a negated test so that NaN also gives 0. Both limits are checked before the cast,
    // because converting a float outside the int range is undefined. With last = 15, -3 gives 0
    // and 20.0 gives 15.
    if (!(value > 0.0f))
        return 0;
    if (value >= (float)last)
        return last;
    return (int)value;
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    return NormalizeSafe(v, Vector3f::zero);
}

// The cache owns what BuildMesh returned, so it has to be destroyed here before an entry is
// erased. A null mesh is normal: it marks a patch with nothing to draw in that mode.
void DestroyPatchMesh(DetailPatchRender& patch)
{
    if (patch.mesh != nullptr)
        DestroySingleObject(patch.mesh);
    patch.mesh = nullptr;
}
} // namespace

DetailRenderer::DetailRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex)
    : m_Data(data)
    , m_TerrainSize(Vector3f::zero)
    , m_StaticLightmapIndex(lightmapIndex)
    , m_TerrainPosition(position)
{
    // Must come before the loop, which already uses the cutoff name on the new materials.
    s_Names.Init();
    ScriptMapper* names = GetScriptMapperPtr();
    bool fellBack = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = names != nullptr ? names->FindShader(kDetailShaders[mode]) : nullptr;
        if (shader == nullptr)
        {
            // A missing shader falls back to Diffuse. If that is missing too, the material stays
            // null and Render skips the mode. The flag limits the report to one error however many
            // modes fell back.
            fellBack = true;
            shader = names != nullptr ? names->FindShader("Diffuse") : nullptr;
        }
        m_ModeMaterials[mode] = shader != nullptr ? Orvex::Material::CreateMaterial(*shader, 61) : nullptr;
        if (m_ModeMaterials[mode] != nullptr)
            m_ModeMaterials[mode]->SetFloat(s_Names.cutoff, 0.375f);
    }
    if (fellBack)
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                    "shader in Graphics settings.");
}

DetailRenderer::~DetailRenderer()
{
    Cleanup();
}

// Can run repeatedly, since it leaves empty caches and null materials. A Render after it finds no
// usable mode and draws nothing.
void DetailRenderer::Cleanup()
{
    ReloadAllDetails();
    for (Orvex::Material*& material : m_ModeMaterials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
    }
}

// Only empties the caches; meshes are built again when a later Render asks for them.
void DetailRenderer::ReloadAllDetails()
{
    for (PatchMap& cache : m_PatchCache)
    {
        for (auto& entry : cache)
            DestroyPatchMesh(entry.second);
        cache.clear();
    }
}

// Relies on the database's dirty flags, so it has to run before they are reset; otherwise edited
// patches keep their old meshes.
void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* data = m_Data;
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (PatchMap& cache : m_PatchCache)
    {
        for (auto it = cache.begin(); it != cache.end();)
        {
            DetailPatchRender& patch = it->second;
            // The grid may have shrunk since the entry was made. The range test comes first so
            // that IsPatchDirty is never asked about a patch beyond the grid.
            const bool inside = patch.x < details.GetPatchCount() && patch.z < details.GetPatchCount();
            if (!inside || details.IsPatchDirty(patch.x, patch.z))
            {
                DestroyPatchMesh(patch);
                it = cache.erase(it);
            }
            else
                ++it;
        }
    }
}

DetailPatchRender& DetailRenderer::GrabCachedPatch(int x, int z, int mode, float density)
{
    TerrainData* data = m_Data;
    // Row-major index of the patch: with 16 patches per side, x = 3 and z = 2 give 35.
    const unsigned key = (unsigned)(x + z * (data != nullptr ? data->GetDetailDatabase().GetPatchCount() : 0));
    DetailPatchRender& patch = m_PatchCache[mode][key];
    // Density and terrain size count only when the entry is first built; later calls return the
    // same mesh whatever density they pass. The flag is separate from the mesh pointer so that an
    // empty result is remembered too, not rebuilt on each call.
    if (!patch.isInitialized)
    {
        patch.x = x;
        patch.z = z;
        patch.mesh = data != nullptr ? data->GetDetailDatabase().BuildMesh(x, z, m_TerrainSize, mode, density) : nullptr;
        patch.isMeshNull = patch.mesh == nullptr;
        patch.isInitialized = true;
    }
    // Marks the entry as used by the current Render, which spares it from the collection at the
    // end.
    patch.lastUsed = m_RenderCount;
    return patch;
}

void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float density, bool collect)
{
    if (camera == nullptr)
        return;
    // A NaN density fails the comparison and becomes 0.
    density = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    TerrainData* data = m_Data;
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    // Wind time is accumulated, not derived from total time, so changing the strength alters the
    // pace without making the phase jump. A strength of 0.5 and a 0.02 s frame add 0.0005.
    if (IsWorldPlaying())
        m_WavingTime += GetGameTime().deltaTime * details.m_WavingGrassStrength * 0.05f;
    ++m_RenderCount;
    // Set before any patch is grabbed, because GrabCachedPatch passes it to BuildMesh.
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int n = details.GetPatchCount();
    if (n == 0 || !(m_TerrainSize.x > 0.0f) || !(m_TerrainSize.z > 0.0f))
        return;
    // Comes before the atlas is fetched and any mesh is built, since meshes copy prototype uvs
    // that already refer to the atlas.
    details.UpdateDetailPrototypesIfDirty();
    Texture2D* atlas = details.GetAtlasTexture();
    for (Orvex::Material* material : m_ModeMaterials)
        if (material != nullptr)
            material->SetTexture(s_Names.mainTex, atlas);

    // The window of patches around the camera's.
    const Vector3f rel = camera->GetPosition() - m_TerrainPosition;
    // The nearest patch border to the camera, with a radius rounded up plus one to cover that
    // rounding. For 32 patches over 320 units, a camera at 104 and a view distance of 45, cx is
    // 10, rx is 6 and the columns run from 4 to 16.
    const float cx = std::floor(rel.x * n / m_TerrainSize.x + 0.5f);
    const float cz = std::floor(rel.z * n / m_TerrainSize.z + 0.5f);
    const float rx = std::ceil(viewDistance * n / m_TerrainSize.x) + 1.0f;
    const float rz = std::ceil(viewDistance * n / m_TerrainSize.z) + 1.0f;
    const int firstColumn = ClampIndex(cx - rx, n - 1), lastColumn = ClampIndex(cx + rx, n - 1);
    const int firstRow = ClampIndex(cz - rz, n - 1), lastRow = ClampIndex(cz + rz, n - 1);

    Plane planes[6];
    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), planes);
    bool used[kModeCount];
    for (int mode = 0; mode < kModeCount; ++mode)
        used[mode] = m_ModeMaterials[mode] != nullptr;
    // A billboard shader that is unsupported turns its mode off here, so no billboard meshes are
    // built for it.
    Shader* billboard = used[0] ? m_ModeMaterials[0]->GetShader() : nullptr;
    used[0] = billboard != nullptr && billboard->IsSupported();

    const float distanceSqr = viewDistance * viewDistance;
    auto decide = [&](DetailPatchRender& patch) {
        patch.isVisible = false;
        if (patch.mesh == nullptr)
            return;
        const AABB& bounds = patch.mesh->GetBounds();
        // Mesh bounds are in terrain space, so distance is measured from the terrain-relative
        // camera position. The frustum planes are in world space, which is why the box is moved by
        // the terrain position for the next test.
        if (CalculateSqrDistance(rel, bounds) > distanceSqr)
            return;
        patch.isVisible = IntersectAABBFrustumFull(AABB(bounds.GetCenter() + m_TerrainPosition, bounds.GetExtent()), planes);
    };
    if (collect)
    {
        for (int z = firstRow; z <= lastRow; ++z)
            for (int x = firstColumn; x <= lastColumn; ++x)
                if (!details.IsPatchEmpty(x, z))
                    for (int mode = 0; mode < kModeCount; ++mode)
                        if (used[mode])
                            decide(GrabCachedPatch(x, z, mode, density));
    }
    else
    {
        // Without collect, the meshes of all non-empty patches are built and kept, wherever the
        // camera is. Patches past the window's last column or row are hidden without testing; the
        // rest go through the usual tests.
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                if (!details.IsPatchEmpty(x, z))
                    for (int mode = 0; mode < kModeCount; ++mode)
                        if (used[mode])
                        {
                            DetailPatchRender& patch = GrabCachedPatch(x, z, mode, density);
                            if (x > lastColumn || z > lastRow)
                                patch.isVisible = false;
                            else
                                decide(patch);
                        }
    }

    // Billboards face the camera but stay upright.
    Vector3f up = Vector3f(0, 1, 0), right = Vector3f(1, 0, 0);
    if (Transform* transform = camera->GetGameObject().QueryComponentTransform())
    {
        Vector3f local = transform->InverseTransformDirection(Vector3f(0, 1, 0));
        // Dropping the depth part of world up, as seen by the camera, leaves an up vector lying in
        // the view plane. For an unrotated camera up is (0, 1, 0), and the cross product below
        // gives right as (1, 0, 0).
        local.z = 0.0f;
        up = NormalizeOrZero(transform->TransformDirection(local));
        const Vector3f backward = transform->TransformDirection(Vector3f(0, 0, -1));
        right = NormalizeOrZero(Cross(backward, up));
    }
    Matrix4x4f matrix;
    matrix.SetTranslate(m_TerrainPosition);

    for (int mode = 0; mode < kModeCount; ++mode)
    {
        if (m_ModeMaterials[mode] == nullptr)
            continue;
        // One block serves all patches of a mode. Camera position and distances are relative to
        // the terrain, like the mesh vertices.
        MaterialPropertyBlock block;
        block.AddPropertyFloat(s_Names.maxDistanceSqr, distanceSqr);
        block.AddPropertyVector(s_Names.cameraPosition, Vector4f(rel.x, rel.y, rel.z, 1.0f / distanceSqr));
        // Lit meshes get a wave amount of 0 and so differ from both grass modes. Default settings
        // give 0.5 * 0.4 = 0.2 for speed and 0.5 * 6 = 3 for amount.
        block.AddPropertyVector(s_Names.waveAndDistance,
                                Vector4f(m_WavingTime, details.m_WavingGrassSpeed * 0.4f,
                                         mode == kDetailMeshLit ? 0.0f : details.m_WavingGrassAmount * 6.0f, distanceSqr));
        block.AddPropertyColor(s_Names.wavingTint, details.m_WavingGrassTint);
        block.AddPropertyVector(s_Names.cameraRight, Vector4f(right.x, right.y, right.z, 0.0f));
        block.AddPropertyVector(s_Names.cameraUp, Vector4f(up.x, up.y, up.z, 0.0f));
        block.ComputeHash();
        for (auto& entry : m_PatchCache[mode])
        {
            DetailPatchRender& patch = entry.second;
            if (!patch.isVisible || patch.mesh == nullptr)
                continue;
            BaseRenderer* renderer = AddMeshIntermediateRenderer(matrix, patch.mesh, PPtr<Orvex::Material>(m_ModeMaterials[mode]),
                                                                 layer, 0, true, 0, camera);
            if (renderer == nullptr)
                continue;
            static_cast<IntermediateRenderer*>(renderer)->SetPropertyBlock(block);
            renderer->SetLightmapIndexIntNoDirty(m_StaticLightmapIndex, kStaticLightmap);
        }
    }

    if (collect)
    {
        for (PatchMap& cache : m_PatchCache)
        {
            for (auto it = cache.begin(); it != cache.end();)
            {
                // Entries grabbed in this call carry the current count, so a lower one means the
                // patch was not asked for. Continuing from the iterator that erase returns keeps
                // the loop valid.
                if (it->second.lastUsed < m_RenderCount)
                {
                    DestroyPatchMesh(it->second);
                    it = cache.erase(it);
                }
                else
                    ++it;
            }
        }
    }
}

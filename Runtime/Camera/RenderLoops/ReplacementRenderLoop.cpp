/*
 * Draws visible objects either with a replacement shader or as a depth pass through shadow-caster
 * passes. The public functions fetch the current camera's view matrix, turn each object and
 * material slot that qualifies into an entry with its shader, sub-shader and sort key, and pass
 * the entries on to be sorted and drawn. The replacement path draws every pass of an entry
 * directly, while the depth path feeds a batch renderer and flushes it when the state changes.
 * Entries point into the caller's visible nodes, so those must stay in place until the call
 * returns.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
typedef dynamic_array<RODataReplacement> ReplacementEntries;

UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Falls back to identity without a manager or a current camera, so view space then equals world
// space and ViewZ returns the point's own z.
Matrix4x4f CurrentWorldToCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
}

float ViewZ(const Matrix4x4f& worldToCamera, const Vector3f& point)
{
    return worldToCamera.Get(2, 0) * point.x + worldToCamera.Get(2, 1) * point.y + worldToCamera.Get(2, 2) * point.z +
           worldToCamera.Get(2, 3);
}

// With useDefault an empty slot still draws, using the default material. Without it the null is
// passed on, and AddDepthPassObject drops the slot.
Orvex::Material* ResolveMaterial(const BaseRenderer& renderer, int slot, bool useDefault)
{
    Orvex::Material* material = renderer.GetMaterial(slot);
    if (material == nullptr && useDefault)
        material = Orvex::Material::GetDefault();
    return material;
}

void AddReplacementObject(ReplacementEntries& entries, const VisibleNode& node, int slot, float depth,
                          Orvex::Material* material, const ShaderReplaceData& replace)
{
    Shader* materialShader = material->GetShader();
    const int subShader = CalculateSubShaderIndexToUse(materialShader, replace.replacementShader, replace.replacementTagID);
    // A negative index leaves out this slot only; the node's other slots are still tried.
    if (subShader < 0)
        return;
    const BaseRenderer& renderer = *node.renderer;
    RODataReplacement entry;
    entry.sortKey = ReplacementSortKey(material->GetInstanceID(), depth, renderer.GetStaticBatchIndex(), subShader);
    entry.subShaderIndex = subShader;
    entry.material = material;
    entry.visibleNode = &node;
    entry.shader = replace.replacementShader;
    entry.sourceMaterialIndex = slot;
    entry.sortingKey = renderer.m_GlobalLayeringData;
    entry.distanceSortPriority = (SInt16)renderer.GetDistanceSortPriority();
    entries.push_back(entry);
}

void PerformRenderingReplacement(ReplacementEntries& entries, const Matrix4x4f& worldToCamera,
                                 Glintwork::ShaderPassContext& context)
{
    std::sort(entries.begin(), entries.end(), ROSorterReplacement());
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    for (const RODataReplacement& entry : entries)
    {
        const VisibleNode& node = *entry.visibleNode;
        SetupLODFade(device, context, node.lodFade);
        Glintwork::IntShader* intShader = entry.shader != nullptr ? entry.shader->GetGlintworkShader() : nullptr;
        if (intShader == nullptr || entry.subShaderIndex >= intShader->GetSubShaderCount())
            continue;
        const int passes = intShader->GetSubShader(entry.subShaderIndex).GetPassCount();
        BaseRenderer& renderer = *node.renderer;
        for (int pass = 0; pass < passes; ++pass)
        {
            // All passes of one object are set and drawn before the next object starts, so nothing
            // is batched here. A null result skips just this pass, not the object.
            const ChannelAssigns* channels =
                entry.material->SetPassWithShader(pass, entry.shader, context, entry.subShaderIndex);
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            renderer.Render(renderer.GetSubsetIndex(entry.sourceMaterialIndex), *channels);
        }
    }
}

// Returns whether an entry was added. A slot is refused when it has no material, a queue above
// 2500 (2500 itself still passes), no usable sub-shader or no shadow-caster pass.
bool AddDepthPassObject(ReplacementEntries& entries, const VisibleNode& node, int slot, float depth,
                        Orvex::Material* material, const ShaderReplaceData& replace)
{
    if (material == nullptr || material->GetActualRenderQueue() > 2500)
        return false;
    Shader* materialShader = material->GetShader();
    const int subShader = CalculateSubShaderIndexToUse(materialShader, replace.replacementShader, replace.replacementTagID);
    if (subShader < 0)
        return false;
    // Unlike the replacement path, this one falls back to the material's own shader when no
    // replacement is given.
    Shader* shader = replace.replacementShader != nullptr ? replace.replacementShader : materialShader;
    int passIndex = -1;
    if (shader == nullptr || shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
        return false;
    const BaseRenderer& renderer = *node.renderer;
    RODataReplacement entry;
    entry.sortKey = ReplacementSortKey(material->GetInstanceID(), depth, renderer.GetStaticBatchIndex(), subShader);
    entry.subShaderIndex = subShader;
    entry.material = material;
    entry.visibleNode = &node;
    entry.shader = shader;
    entry.sourceMaterialIndex = slot;
    entry.sortingKey = renderer.m_GlobalLayeringData;
    // The same priority for all, so entries equal in both keys come in no fixed order: std::sort
    // is not stable.
    entry.distanceSortPriority = 0;
    entries.push_back(entry);
    return true;
}

UInt32 PropertyBlockHash(const BaseRenderer& renderer)
{
    return renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->GetHash() : 0u;
}

// LOD fades of one state: the same sign and, when not negative, the same sixteenth.
bool SameLODFade(float a, float b)
{
    // The sign is compared first, so 0 and 0.05 differ although both fall in sixteenth 0. Among
    // positive fades 0.50 and 0.55 match (8 and 8.8 both floor to 8), while 0.50 and 0.5625 do not
    // (8 and 9).
    const int signA = a > 0.0f ? 1 : (a < 0.0f ? -1 : 0), signB = b > 0.0f ? 1 : (b < 0.0f ? -1 : 0);
    if (signA != signB)
        return false;
    if (signA >= 0)
        return std::floor(16.0f * a) == std::floor(16.0f * b);
    return std::fabs(a - b) <= 1e-6f;
}

void PerformRenderingDepthPass(ReplacementEntries& entries, const Matrix4x4f& worldToCamera,
                               bool breakNonStaticBatches, Glintwork::ShaderPassContext& context)
{
    std::sort(entries.begin(), entries.end(), ROSorterReplacement());
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    static int s_ShadowBias = -2;
    // The light shadow bias is zeroed once, before any object joins the batch, since this pass has
    // no light to take a bias from.
    batch.GetProperties().SetBuiltinVector("orvex_LightShadowBias", s_ShadowBias, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    batch.GetProperties().PerformFlushMaterialProperties();
    SetShadowsKeywords(context, 1, 1, false, true); // directional, hard

    const ChannelAssigns* channels = nullptr;
    const RODataReplacement* previous = nullptr;
    for (const RODataReplacement& entry : entries)
    {
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Equal sort keys would not prove equal state: a key holds only five bits of the material
        // ID, so different materials can share one. The pointers, sub-shader, fade and property
        // hash are compared instead.
        const bool sameState = previous != nullptr && previous->material == entry.material &&
                               previous->shader == entry.shader && previous->subShaderIndex == entry.subShaderIndex &&
                               SameLODFade(previous->visibleNode->lodFade, node.lodFade) &&
                               PropertyBlockHash(*previous->visibleNode->renderer) == PropertyBlockHash(renderer);
        if (!sameState)
        {
            // Objects already in the batch were added under the old state, so they must be drawn
            // before the fade and the pass change.
            batch.Flush();
            SetupLODFade(device, context, node.lodFade);
            channels = entry.material->SetShadowCasterPassWithShader(entry.shader, context, entry.subShaderIndex);
        }
        else if (breakNonStaticBatches && renderer.GetStaticBatchIndex() == 0)
        {
            // The state still holds, so only the batch is cut: an object with static batch index 0
            // does not join those before it, while one with another index may.
            batch.Flush();
        }
        // Remembered even when the pass could not be set. Following entries of equal state then
        // find channels null and are skipped too, without trying the pass again.
        previous = &entry;
        if (channels != nullptr)
            batch.Add(renderer, node, renderer.GetSubsetIndex(entry.sourceMaterialIndex), channels);
    }
    batch.Flush();
}
} // namespace

// Higher fields weigh more: sub-shader first, then static batch, depth and material. Each value is
// masked to its width, so a large one wraps instead of spilling into its neighbour; batch index
// 256 counts as 0.
UInt32 ReplacementSortKey(int materialInstanceID, float depth, int staticBatchIndex, int subShaderIndex)
{
    // Drops the lowest bit and keeps the next five, so IDs 2 and 66 both give 1.
    const UInt32 material = ((UInt32)materialInstanceID >> 1) & 0x1Fu;
    // Keeps the sign, the eight exponent bits and the top mantissa bit, so depth sorts in coarse
    // steps. For negative view depths the result grows with distance: -1 gives 0x2FE, -2 and -2.5
    // both give 0x300, and -3 gives 0x301.
    const UInt32 depthBits = (FloatBits(depth) >> 22) & 0x3FFu;
    const UInt32 batch = (UInt32)staticBatchIndex & 0xFFu;
    const UInt32 subShader = (UInt32)subShaderIndex & 0x1Fu;
    return (material << 4) | (depthBits << 9) | (batch << 19) | (subShader << 27);
}

bool ROSorterReplacement::operator()(const RODataReplacement& a, const RODataReplacement& b) const
{
    // The layering key outranks the sort key, so layers keep their order even where that separates
    // entries of equal state.
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return (UInt16)a.distanceSortPriority > (UInt16)b.distanceSortPriority;
}

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, Shader* shader, const std::string& tagName,
                                  Glintwork::ShaderPassContext& context)
{
    ShaderReplaceData replace;
    replace.replacementShader = shader;
    replace.replacementTagID = tagName.empty() ? -1 : Glintwork::GetShaderTagID(tagName);
    RenderSceneShaderReplacement(nodes, replace, context);
}

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                                  Glintwork::ShaderPassContext& context)
{
    const Matrix4x4f worldToCamera = CurrentWorldToCamera();
    ReplacementEntries entries(kMemTempAlloc);
    // Only a first guess at the size: a node can add one entry per material slot, or none.
    entries.reserve(nodes.size() / 4);
    for (const VisibleNode& node : nodes)
    {
        // Measured once at the centre of the bounds, so all slots of a node share one depth.
        const float depth = ViewZ(worldToCamera, node.worldAABB.GetCenter());
        const int count = node.renderer->GetMaterialCount();
        for (int slot = 0; slot < count; ++slot)
            AddReplacementObject(entries, node, slot, depth, ResolveMaterial(*node.renderer, slot, true), replace);
    }
    PerformRenderingReplacement(entries, worldToCamera, context);
}

// Each object already names its slot and carries its distance, so there is no slot loop and no
// ViewZ call; the matrix serves only as the view matrix.
void RenderSceneShaderReplacement(const RenderObjectDataContainer& objects, Shader* shader,
                                  const std::string& tagName, Glintwork::ShaderPassContext& context)
{
    ShaderReplaceData replace;
    replace.replacementShader = shader;
    replace.replacementTagID = tagName.empty() ? -1 : Glintwork::GetShaderTagID(tagName);
    const Matrix4x4f worldToCamera = CurrentWorldToCamera();
    ReplacementEntries entries(kMemTempAlloc);
    entries.reserve(objects.size() / 4);
    for (const RenderObjectData& object : objects)
        AddReplacementObject(entries, *object.visibleNode, object.sourceMaterialIndex, object.distance,
                             ResolveMaterial(*object.visibleNode->renderer, object.sourceMaterialIndex, true), replace);
    PerformRenderingReplacement(entries, worldToCamera, context);
}

void RenderSceneDepthPass(const dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace,
                          bool breakNonStaticBatches, Glintwork::ShaderPassContext& context)
{
    const Matrix4x4f worldToCamera = CurrentWorldToCamera();
    ReplacementEntries entries(kMemTempAlloc);
    entries.reserve(nodes.size() / 2);
    for (const VisibleNode& node : nodes)
    {
        if (node.renderer->m_CastShadows == 3)
            continue;
        const float depth = ViewZ(worldToCamera, node.worldAABB.GetCenter());
        const int count = node.renderer->GetMaterialCount();
        for (int slot = 0; slot < count; ++slot)
            AddDepthPassObject(entries, node, slot, depth, ResolveMaterial(*node.renderer, slot, false), replace);
    }
    PerformRenderingDepthPass(entries, worldToCamera, breakNonStaticBatches, context);
}

// Adds at most one entry per object, with the stored distance as its depth. The container is only
// read, although it is passed as non-const.
void RenderSceneDepthPass(RenderObjectDataContainer& objects, const ShaderReplaceData& replace,
                          bool breakNonStaticBatches, Glintwork::ShaderPassContext& context)
{
    const Matrix4x4f worldToCamera = CurrentWorldToCamera();
    ReplacementEntries entries(kMemTempAlloc);
    entries.reserve(objects.size() / 2);
    for (const RenderObjectData& object : objects)
        AddDepthPassObject(entries, *object.visibleNode, object.sourceMaterialIndex, object.distance,
                           ResolveMaterial(*object.visibleNode->renderer, object.sourceMaterialIndex, false), replace);
    PerformRenderingDepthPass(entries, worldToCamera, breakNonStaticBatches, context);
}

/*
 * Holds the scene's lightmap and light probe settings and turns the stored lightmap list into the
 * texture table that rendering reads. Loading and the calls that change the list end in Rebuild,
 * which remakes the baked table and the decode values; realtime GI textures arrive separately
 * through SetDynamicGILightmapTextures. Probe assets are kept as instance IDs and resolved at each
 * query, with the GI workflow mode choosing between the legacy and the current asset in most of
 * them. A static initializer at the end installs the hook through which LightmapRenderData finds
 * this object.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightProbesLegacy.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

// The entries follow the values of m_LightmapsModeLegacy, so 2 names Directional Lightmaps.
const char* const LightmapSettings::kLightmapsModeNames[4] = {"Single Lightmaps", "Dual Lightmaps",
                                                               "Directional Lightmaps", "RNM"};

// Requires the manager slot to hold a LightmapSettings; where it may not, call
// GetLightmapSettingsPtr and test for null.
LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPtr();
}

// Slot 20 may hold another class's object while GI is not installed: checked, not assumed.
LightmapSettings* GetLightmapSettingsPtr()
{
    return dynamic_cast<LightmapSettings*>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

namespace
{
// The detour through Object and dynamic_cast yields null when the ID leads to an object of another
// class.
Texture2D* ResolveTexture(const PPtr<Texture2D>& reference)
{
    if (reference.GetInstanceID() == 0)
        return nullptr;
    return dynamic_cast<Texture2D*>(static_cast<Object*>(PPtr<Object>(reference.GetInstanceID())));
}

template <class T> T* ResolveAsset(int instanceID)
{
    return instanceID != 0 ? dynamic_cast<T*>(static_cast<Object*>(PPtr<Object>(instanceID))) : nullptr;
}
} // namespace

TextureID GetTextureIDOrBlackFallback(Texture2D* texture)
{
    if (texture != nullptr)
        return texture->GetTextureID();
    // Before the built-in textures exist (no device) there is no black one either.
    Texture2D* black = builtintex::GetBlackTexture();
    return black != nullptr ? black->GetTextureID() : TextureID();
}

// ReleaseLightmaps resolves the references afresh, so they must not change between the two calls,
// or a different texture is released than was retained.
void RetainLightmaps(LightmapData& data)
{
    if (Texture2D* texture = ResolveTexture(data.m_Lightmap))
        texture->Retain();
    if (Texture2D* texture = ResolveTexture(data.m_IndirectLightmap))
        texture->Retain();
}

void ReleaseLightmaps(LightmapData& data)
{
    if (Texture2D* texture = ResolveTexture(data.m_Lightmap))
        texture->Release();
    if (Texture2D* texture = ResolveTexture(data.m_IndirectLightmap))
        texture->Release();
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
{
}

LightmapSettings::~LightmapSettings()
{
    // The base class declares both tables but frees neither; they are allocated here, in Rebuild
    // and SetDynamicGILightmapTextures.
    delete[] m_LightmapTextures;
    delete[] m_RealtimeTextures;
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    Object::Transfer(transfer);
    transfer.SetVersion(4);
    // The member is a bare instance ID. Wrapping it in a PPtr makes the transfer treat it as an
    // object reference, and the result is copied back because reading or remapping may change it.
    PPtr<LightProbesLegacy> legacyProbes(m_LightProbesLegacy);
    // Version 1 data stores the legacy probes under the name that later versions give to the
    // current asset.
    transfer.Transfer(legacyProbes, transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1)
                                        ? "m_LightProbes"
                                        : "m_LightProbesLegacy");
    m_LightProbesLegacy = legacyProbes.GetInstanceID();
    transfer.Transfer(m_GIWorkflowMode, "m_GIWorkflowMode");
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    // Skipped for version 1 data, where "m_LightProbes" was already consumed as the legacy
    // reference; reading it again would put a legacy asset's ID in m_LightProbes.
    if (!(transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1)))
    {
        PPtr<LightProbes> probes(m_LightProbes);
        transfer.Transfer(probes, "m_LightProbes");
        m_LightProbes = probes.GetInstanceID();
    }
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    // Up to version 2 the name "m_LightmapsMode" carried the legacy mode, so its value goes to the
    // legacy field.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
        transfer.Transfer(m_LightmapsModeLegacy, "m_LightmapsMode");
    else
    {
        transfer.Transfer(m_LightmapsModeLegacy, "m_LightmapsModeLegacy");
        transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    }
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // The bool before this takes one byte; padding restores the alignment for what follows.
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    // Must come after the reads above: version 3 data does fill m_LightmapsMode, and that value is
    // replaced by 1 here. Versions 1 and 2 never set it.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3))
        m_LightmapsMode = 1;
}

// Defines the virtual entry point for one transfer type and instantiates the template for it. The
// template's body is visible only here, so each further transfer type needs its own line below.
#define ORVEX_LIGHTMAPSETTINGS_REDIRECT(TransferType)                                                        \
    void LightmapSettings::VirtualRedirectTransfer(TransferType& transfer)                                   \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void LightmapSettings::Transfer<TransferType>(TransferType&);
ORVEX_LIGHTMAPSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LIGHTMAPSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LIGHTMAPSETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_LIGHTMAPSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_LIGHTMAPSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LIGHTMAPSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_LIGHTMAPSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_LIGHTMAPSETTINGS_REDIRECT

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The texture table and decode values are not stored, so they are derived again from the list
    // just loaded.
    Rebuild();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings.Reset();
}

// Must run after every change to m_Lightmaps, since the table's count and order mirror that list.
// References obtained from GetLightmapTexture may point into the old table and must not be kept
// across this call.
void LightmapSettings::Rebuild()
{
    delete[] m_LightmapTextures;
    m_LightmapTextureCount = (int)m_Lightmaps.size();
    // An empty list still allocates a zero-length array, which the next delete[] accepts; the
    // count of 0 keeps lookups away from it.
    m_LightmapTextures = new LightmapTextureIDs[m_Lightmaps.size()];
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_LightmapTextures[i].lightmap = GetTextureIDOrBlackFallback(ResolveTexture(m_Lightmaps[i].m_Lightmap));
        m_LightmapTextures[i].indirectLightmap =
            GetTextureIDOrBlackFallback(ResolveTexture(m_Lightmaps[i].m_IndirectLightmap));
    }
    // Cached here so that the per-object setup reads a value, never a texture.
    Texture2D* first = m_Lightmaps.empty() ? nullptr : ResolveTexture(m_Lightmaps[0].m_Lightmap);
    // One set of decode values serves all lightmaps, so they should share the first one's
    // encoding. The texture's stored color space counts only when rendering in linear space;
    // otherwise it is passed as linear.
    if (first != nullptr)
        m_LightmapDecodeValues = GetTextureDecodeValues(
            first->GetUsageMode(),
            GetActiveColorSpace() == kLinearColorSpace ? first->GetStoredColorSpace() : kTexColorSpaceLinear, 1.0f);
    else
        m_LightmapDecodeValues = GetTextureDecodeValues(kTexUsageNone, kTexColorSpaceLinear, 1.0f);
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    // A caller may edit the list in place and pass it back: the copy is skipped, but the rebuild
    // still happens.
    if (&lightmaps != &m_Lightmaps)
        m_Lightmaps = lightmaps;
    Rebuild();
}

void LightmapSettings::AppendLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    const int current = (int)m_Lightmaps.size();
    int added = (int)lightmaps.size();
    // Adding in 64 bits keeps the sum from overflowing an int.
    if ((SInt64)current + added > kMaxLightmaps)
    {
        // SetLightmaps enforces no limit, so the current count may already be above it; the clamp
        // turns a negative remainder into 0. With 3 places left and 5 lightmaps offered, the first
        // 3 are appended.
        const int fitting = std::max(0, kMaxLightmaps - current);
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending "
                           "only %i lightmaps. Objects that use lightmaps past that limit won't get proper "
                           "lightmaps.",
                           added, (int)kMaxLightmaps, fitting)
                        .c_str());
        added = fitting;
    }
    if (added <= 0)
        return;
    // Copied first: the argument may be this manager's own array.
    dynamic_array<LightmapData> appended(kMemTempAlloc);
    appended.assign(lightmaps.begin(), lightmaps.begin() + added);
    m_Lightmaps.insert(m_Lightmaps.end(), appended.begin(), appended.end());
    Rebuild();
}

void LightmapSettings::ClearLightmaps()
{
    m_Lightmaps.clear_dealloc();
    Rebuild();
    // Rebuild does not touch the realtime table, so it is emptied separately.
    SetDynamicGILightmapTextures(nullptr, 0);
}

// Replaces the whole realtime table with a copy, so the caller keeps ownership of its records.
// Those must not point into the current table, which is freed before the copy. A null pointer or a
// count of 0 leaves the table empty.
void LightmapSettings::SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, UInt32 count)
{
    delete[] m_RealtimeTextures;
    m_RealtimeTextures = nullptr;
    m_RealtimeTextureCount = 0;
    if (count == 0 || records == nullptr)
        return;
    m_RealtimeTextures = new RealtimeLightmapIDData[count];
    std::copy(records, records + count, m_RealtimeTextures);
    m_RealtimeTextureCount = count;
}

// Stores the ID alone and takes no reference on the asset; 0 stands for none.
void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = probes != nullptr ? probes->GetInstanceID() : 0;
}

void LightmapSettings::SetLightProbesLegacy(LightProbesLegacy* probes)
{
    m_LightProbesLegacy = probes != nullptr ? probes->GetInstanceID() : 0;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return ResolveAsset<LightProbes>(m_LightProbes);
}

LightProbesLegacy* LightmapSettings::GetLightProbesLegacy() const
{
    return ResolveAsset<LightProbesLegacy>(m_LightProbesLegacy);
}

// The two modes count different things: the legacy asset needs tetrahedra, while the current one
// needs only probes. HasLightProbeTetrahedra is the stricter question for the current asset.
bool LightmapSettings::AreLightProbesBaked() const
{
    if (m_GIWorkflowMode == kGIWorkflowLegacy)
    {
        const LightProbesLegacy* legacy = GetLightProbesLegacy();
        return legacy != nullptr && legacy->GetData().tetrahedra.size() > 0;
    }
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetNumProbes() != 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    if (m_GIWorkflowMode == kGIWorkflowLegacy)
        return AreLightProbesBaked();
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetNumTetrahedra() > 0;
}

// Without a probe asset the result is left as the caller passed it, so it should hold a usable
// value beforehand. The weights and t are required by the assets' calls and dropped here.
void LightmapSettings::GetInterpolatedLightProbe(const Vector3f& position, int& tetrahedronIndex,
                                                 SphericalHarmonicsL2& result) const
{
    Vector4f weights;
    float t = 0.0f;
    if (m_GIWorkflowMode == kGIWorkflowLegacy)
    {
        if (const LightProbesLegacy* legacy = GetLightProbesLegacy())
            legacy->GetInterpolatedLightProbe(position, tetrahedronIndex, weights, t, result);
        return;
    }
    // The indirect output scale goes to the current asset alone; the legacy call above takes none.
    if (const LightProbes* probes = GetLightProbes())
        probes->GetInterpolatedLightProbe(position, m_GISettings.m_IndirectOutputScale, tetrahedronIndex, weights, t,
                                          result);
}

bool LightmapSettings::GetNonInterpolatedLightProbe(int probeIndex, SphericalHarmonicsL2& result) const
{
    const LightProbes* probes = GetLightProbes();
    // The sign is tested before the cast, because -1 would turn into 4294967295.
    return probes != nullptr && probeIndex >= 0 &&
           probes->GetCombinedProbe((UInt32)probeIndex, m_GISettings.m_IndirectOutputScale, result);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(LightmapSettings, "LightmapSettings", false)

namespace
{
// The renderers below this library read the settings through their render data alone.
const LightmapRenderData* RenderDataOf(const Object& settings)
{
    // The static_cast relies on GetSceneLightmapRenderData having checked the class ID before it
    // calls this. Returning the pointer then converts it to the LightmapRenderData base, adjusting
    // the address where needed.
    return static_cast<const LightmapSettings*>(&settings);
}
// The comma expression stores the function pointer during static initialization and gives the
// constant its value. Before that the hook is null, and GetSceneLightmapRenderData reports no
// lightmap data.
const bool s_RenderDataSlotFilled = (g_LightmapRenderDataOf = RenderDataOf, true);
} // namespace

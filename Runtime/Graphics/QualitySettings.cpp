/*
 * Keeps the list of quality levels and the index of the one in force, and pushes that level's
 * texture and LOD values to services installed as function pointers. Data enters through Transfer,
 * which also converts older stored layouts; CheckConsistency then brings values into range, and
 * AwakeFromLoad picks the preferred level and applies it. Later changes come through
 * SetCurrentIndex or the setters, which change the level first and only then apply it, because
 * ApplySettings reads the current level. Anti-aliasing and vsync take another path: they lead to a
 * repeated resolution request. The list must not be empty and the index must lie inside it
 * whenever the current level is read.
 */
#include "Runtime/Graphics/QualitySettings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

ORVEX_DEFINE_MANAGER_ACCESSORS(QualitySettings, kQualitySettings)

namespace
{
// Every stored field of the manager and its levels carries this flag; "softVegetation" also the
// hide-in-editor bit, and the four-cascade splits the node flag of a split editor.
const int kQualityFieldFlags = 0x800;
const int kQualitySoftVegetationFlags = 0x801;
const int kQualityCascadeSplitFlags = 0x800 | 0x200000;

// These strings serve twice: as the names of the default levels and as the field names under which
// files of version 3 or lower store their six levels. Changing one would stop such a file's level
// from being found under its name.
const char* const kQualityLevelNames[QualitySettings::kDefaultLevelCount] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// Starts with every pointer null and is filled through GetQualitySettingsServices, so each use
// below tests its pointer first. Levels can thus be loaded and changed before any service is
// installed.
QualitySettingsServices s_QualityServices;

// Needs low <= high. Callers that clamp an index to size - 1 must first see that the list has an
// element: with an empty list high would be -1, and index 0 would come out as -1.
int ClampQuality(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// 1..4 with 3, which no path supports, folded to 2.
int ClampQualityOneTwoFour(int value)
{
    // The range is applied first, so the test for 3 sees only 1 to 4: 0 gives 1, 3 gives 2 and 7
    // gives 4.
    value = ClampQuality(value, 1, 4);
    return value == 3 ? 2 : value;
}

float ClampQualityUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The fallback level, used wherever the list would otherwise be empty and by
// GetCurrentQualitySetting when there is no manager. It is built on the first call and lives until
// the program ends, so the returned reference may be kept.
const QualitySetting& DefaultGoodQualityLevel()
{
    static const QualitySetting s_Good = []
    {
        // All six defaults are built to copy out one, which keeps the table in
        // InitializeDefaultQualitySettings the single source of the values.
        QualitySetting levels[QualitySettings::kDefaultLevelCount];
        QualitySettings::InitializeDefaultQualitySettings(levels);
        return levels[QualitySettings::kGoodLevel];
    }();
    return s_Good;
}
} // namespace

QualitySettingsServices& GetQualitySettingsServices()
{
    return s_QualityServices;
}

const char* const QualitySettings::kPreferenceKey = "OrvexGraphicsQuality";

// The order of the calls is the stored order, so moving a line changes the layout of streamed
// data. A new or changed field needs a higher version and a branch for older data, as vSyncCount
// has below.
template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kQualityFieldFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kQualityFieldFlags);
    transfer.Transfer(shadows, "shadows", kQualityFieldFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kQualityFieldFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kQualityFieldFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kQualityFieldFlags);
    transfer.Transfer(shadowmapFiltering, "shadowmapFiltering", kQualityFieldFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kQualityFieldFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kQualityFieldFlags);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kQualityCascadeSplitFlags);
    transfer.Transfer(blendWeights, "blendWeights", kQualityFieldFlags);
    transfer.Transfer(textureQuality, "textureQuality", kQualityFieldFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kQualityFieldFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kQualityFieldFlags);
    transfer.Transfer(softParticles, "softParticles", kQualityFieldFlags);
    transfer.Transfer(softVegetation, "softVegetation", kQualitySoftVegetationFlags);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kQualityFieldFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kQualityFieldFlags);
    // Four bools have just been transferred; this pads the stream so that what follows starts on
    // an aligned offset.
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Set to false beforehand so that a value the transfer does not find leaves vsync off. A
        // stored true becomes a count of 1; version 1 data cannot yield 2.
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
    else
        transfer.Transfer(vSyncCount, "vSyncCount", kQualityFieldFlags);
    transfer.Transfer(lodBias, "lodBias", kQualityFieldFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kQualityFieldFlags);
    transfer.Transfer(maxRealtimeReflectionBounces, "maxRealtimeReflectionBounces", kQualityFieldFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kQualityFieldFlags);
    transfer.Align();
}

// Overwrites all six elements of the caller's array, which must have room for them. Reset uses the
// result as it is, while Transfer uses it as the base over which old files are read.
void QualitySettings::InitializeDefaultQualitySettings(QualitySetting levels[kDefaultLevelCount])
{
    struct Row
    {
        int pixelLights, shadows, resolution, projection, cascades;
        float distance;
        int blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool softParticles, softVegetation, realtimeProbes, billboardsFacePosition;
        float lodBias;
        int raycastBudget;
    };
    // One row per level, in the order of kQualityLevelNames, with columns in the order of Row. Row
    // 3, "Good", reads as 2 pixel lights, shadows 2, resolution 1, projection 1, 2 cascades,
    // distance 40, and further on vsync 1 and LOD bias 1.0.
    static const Row kRows[kDefaultLevelCount] = {
        {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 3, 0, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        const Row& row = kRows[i];
        QualitySetting& level = levels[i];
        // Clears whatever the element held, since the table does not cover every field. Shadowmap
        // filtering, the cascade splits, the maximum LOD level and the reflection bounces keep the
        // defaults of QualitySetting in all six levels.
        level = QualitySetting();
        level.name = kQualityLevelNames[i];
        level.pixelLightCount = row.pixelLights;
        level.shadows = row.shadows;
        level.shadowResolution = row.resolution;
        level.shadowProjection = row.projection;
        level.shadowCascades = row.cascades;
        level.shadowDistance = row.distance;
        level.blendWeights = row.blendWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.aniso;
        level.antiAliasing = row.antiAliasing;
        level.vSyncCount = row.vSync;
        level.softParticles = row.softParticles;
        level.softVegetation = row.softVegetation;
        level.realtimeReflectionProbes = row.realtimeProbes;
        level.billboardsFaceCameraPosition = row.billboardsFacePosition;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.raycastBudget;
    }
}

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // Never empty, so the current level can always be read.
    m_QualitySettings.push_back(DefaultGoodQualityLevel());
}

QualitySettings::~QualitySettings() {}

void QualitySettings::Reset()
{
    Super::Reset();
    QualitySetting levels[kDefaultLevelCount];
    InitializeDefaultQualitySettings(levels);
    m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
    // Index 5, the last of the six. The list is replaced just before, so the index fits it.
    m_CurrentQuality = kDefaultLevelCount - 1;
}

// Corrects every level, not just the current one, and then the index. It changes fields only and
// calls no service, so code that needs the corrected values pushed out must call ApplySettings
// afterwards.
void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Has to come before the clamp of the index at the end, which needs at least one level to give
    // a valid result.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(DefaultGoodQualityLevel());
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = ClampQuality(level.shadows, 0, 2);
        level.shadowResolution = ClampQuality(level.shadowResolution, 0, 3);
        level.shadowProjection = ClampQuality(level.shadowProjection, 0, 1);
        level.shadowCascades = ClampQualityOneTwoFour(level.shadowCascades);
        const int aa = level.antiAliasing;
        // Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 6 gives 4 and 16 gives 8.
        // Negative counts also give 0.
        level.antiAliasing = aa <= 1 ? 0 : (aa <= 3 ? 2 : (aa <= 7 ? 4 : 8));
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.blendWeights = ClampQualityOneTwoFour(level.blendWeights);
        level.textureQuality = ClampQuality(level.textureQuality, 0, 10);
        level.anisotropicTextures = ClampQuality(level.anisotropicTextures, 0, 3);
        level.vSyncCount = ClampQuality(level.vSyncCount, 0, 2);
        level.lodBias = std::max(level.lodBias, 0.0f);
        level.maximumLODLevel = ClampQuality(level.maximumLODLevel, 0, 7);
        level.maxRealtimeReflectionBounces = ClampQuality(level.maxRealtimeReflectionBounces, 1, 4);
    }
    m_CurrentQuality = ClampQuality(m_CurrentQuality, 0, (int)m_QualitySettings.size() - 1);
}

// Expects the list to have been read already. The preference overrides the stored index in memory
// only and is not written back here.
void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    int index = m_CurrentQuality;
    if (s_QualityServices.getPreferenceInt != nullptr)
        index = s_QualityServices.getPreferenceInt(kPreferenceKey, m_CurrentQuality);
    // The preference may have been saved against a longer list: a saved 9 with six levels selects
    // level 5, and a negative one selects level 0.
    m_CurrentQuality = ClampQuality(index, 0, (int)m_QualitySettings.size() - 1);
    // Only the cheap part runs at load, so no resolution is requested and the -1 is never looked
    // at.
    ApplySettings(-1, false);
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    Object::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kQualityFieldFlags);
    // Conversions build on each other: a version 2 file passes through this block, the projection
    // change inside it and the block for version 4 and lower after it. Each test therefore asks
    // for "this version or older", and the order must stay.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3))
    {
        // Six named fields in place of the list, each read over its default level.
        QualitySetting levels[kDefaultLevelCount];
        InitializeDefaultQualitySettings(levels);
        for (int i = 0; i < kDefaultLevelCount; ++i)
            transfer.Transfer(levels[i], kQualityLevelNames[i]);
        // Overrides the projection in all six levels, including the 1 that most default rows hold,
        // so a version 2 file ends up with projection 0 throughout.
        if (transfer.IsVersionSmallerOrEqual(2))
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
    }
    else
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", kQualityFieldFlags);
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(4))
    {
        // Values used when the file lacks the fields. Of the three only standalone has an effect,
        // as the index; the other two are read and dropped.
        int standalone = 3, webPlayer = 3, mobile = 2;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        // Replaces what was just read from "m_EditorQuality" as well as the earlier
        // "m_CurrentQuality". With a stored standalone value of 4, the manager ends on level 4
        // whatever those two held.
        m_CurrentQuality = standalone;
        // Default names are restored only when the list has exactly six levels; a version 4 list
        // of another length keeps the names it was read with. Lists built from the six named
        // fields always meet the test.
        if (m_QualitySettings.size() == (size_t)kDefaultLevelCount)
            for (int i = 0; i < kDefaultLevelCount; ++i)
                m_QualitySettings[(size_t)i].name = kQualityLevelNames[i];
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    // A read list may be empty or the index outside it until CheckConsistency runs; keep the
    // current level readable meanwhile.
    if (transfer.IsReading())
    {
        if (m_QualitySettings.empty())
            m_QualitySettings.push_back(DefaultGoodQualityLevel());
        m_CurrentQuality = ClampQuality(m_CurrentQuality, 0, (int)m_QualitySettings.size() - 1);
    }
}

// Defines the virtual entry for one transfer type and instantiates Transfer for it. The template's
// body exists only in this source file, so each type the header declares needs its line below, or
// linking fails.
#define ORVEX_QUALITYSETTINGS_REDIRECT(TransferType)                                                         \
    void QualitySettings::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void QualitySettings::Transfer<TransferType>(TransferType&);
ORVEX_QUALITYSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_QUALITYSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_QUALITYSETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_QUALITYSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_QUALITYSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_QUALITYSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_QUALITYSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_QUALITYSETTINGS_REDIRECT

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensive)
{
    // The index must already be the new one, as everything below takes its values from this level.
    const QualitySetting& level = GetCurrent();
    if (s_QualityServices.setAnisoLimit != nullptr)
        s_QualityServices.setAnisoLimit(level.anisotropicTextures);
    if (s_QualityServices.setMasterTextureLimit != nullptr)
        s_QualityServices.setMasterTextureLimit(level.textureQuality, true);
    if (s_QualityServices.setLODBias != nullptr)
        s_QualityServices.setLODBias(level.lodBias);
    // While the world plays, the level may not go below the stripped one: a level value of 0 with
    // a stripped value of 2 pushes 2. Outside play the level's own value is pushed. The stored
    // field stays unchanged either way.
    int maximumLOD = level.maximumLODLevel;
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (s_QualityServices.setMaximumLODLevel != nullptr)
        s_QualityServices.setMaximumLODLevel(maximumLOD);
    if (!applyExpensive)
        return;
    // An index outside the list (the -1 of the cheap callers) counts as a change of both.
    const bool validPrevious = previousIndex >= 0 && previousIndex < (int)m_QualitySettings.size();
    if (validPrevious)
    {
        const QualitySetting& previous = m_QualitySettings[(size_t)previousIndex];
        // With the default levels, going from "Good" to "Beautiful" changes anti-aliasing from 0
        // to 2 and requests the resolution again, while "Beautiful" to "Fantastic" has 2 samples
        // and vsync 1 on both sides and stops here.
        if (previous.antiAliasing == level.antiAliasing && previous.vSyncCount == level.vSyncCount)
            return;
    }
    RequestResolutionAgain();
}

// Asks for the mode that is already in force or pending, which is how a change of anti-aliasing or
// vsync is passed on to the screen. Without a screen manager it does nothing.
void QualitySettings::RequestResolutionAgain()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    // A pending request wins field by field over the mode in force.
    const int width = screen->GetRequestedWidth() != -1 ? screen->GetRequestedWidth() : screen->GetWidth();
    const int height =
        screen->GetRequestedHeight() != -1 ? screen->GetRequestedHeight() : screen->GetHeight();
    const bool fullscreen = screen->GetRequestedFullscreen() != -1 ? screen->GetRequestedFullscreen() == 1
                                                                   : screen->IsFullScreen();
    const int refreshRate = screen->GetRequestedRefreshRate() != -1
                                ? screen->GetRequestedRefreshRate()
                                : screen->GetCurrentResolution().refreshRate;
    screen->RequestResolution(width, height, fullscreen, refreshRate);
}

// Unlike ApplySettings with applyExpensive, this compares nothing and requests the resolution on
// every call.
void QualitySettings::ApplyExpensiveSettings()
{
    RequestResolutionAgain();
}

// The former index is kept before it is overwritten, because ApplySettings compares the two
// levels. An index outside the list is clamped, and the clamped value is what goes into the
// preference: 20 with six levels stores 5.
void QualitySettings::SetCurrentIndex(int index, bool applyExpensive)
{
    index = ClampQuality(index, 0, (int)m_QualitySettings.size() - 1);
    const int previous = m_CurrentQuality;
    m_CurrentQuality = index;
    if (s_QualityServices.setPreferenceInt != nullptr)
        s_QualityServices.setPreferenceInt(kPreferenceKey, index);
    ApplySettings(previous, applyExpensive);
}

// Compares names exactly, including case, and takes the first match, so a later level with the
// same name can be reached only by index. A match also writes the preference, through
// SetCurrentIndex.
bool QualitySettings::SetCurrent(const std::string& name, bool applyExpensive)
{
    for (size_t i = 0; i < m_QualitySettings.size(); ++i)
    {
        if (m_QualitySettings[i].name == name)
        {
            SetCurrentIndex((int)i, applyExpensive);
            return true;
        }
    }
    return false;
}

std::vector<std::string> QualitySettings::GetQualitySettingsNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

// Correction has to precede the push, so that the services receive values in range:
// SetMasterTextureLimit(12) stores 12, CheckConsistency makes it 10, and 10 is pushed.
void QualitySettings::ChangedCheapSetting()
{
    CheckConsistency();
    ApplySettings(-1, false);
}

void QualitySettings::SetPixelLightCount(int count)
{
    Current().pixelLightCount = count;
}

// Like the other shadow setters, it changes only the current level and calls no service;
// ApplySettings pushes no shadow values, and readers fetch them from the level. The field is
// limited here because CheckConsistency is not run.
void QualitySettings::SetShadowProjection(int projection)
{
    Current().shadowProjection = ClampQuality(projection, 0, 1);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    Current().shadowCascades = ClampQualityOneTwoFour(cascades);
}

void QualitySettings::SetShadowmapFiltering(int filtering)
{
    Current().shadowmapFiltering = filtering;
}

void QualitySettings::SetShadowDistance(float distance)
{
    Current().shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetShadowDistanceTemporarily(float distance)
{
    Current().shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetShadowCascade2Split(float split)
{
    // The splits are limited to 0..1 only in their setters; CheckConsistency leaves them as they
    // are. A split of 1.5 is stored as 1.
    Current().shadowCascade2Split = ClampQualityUnit(split);
}

void QualitySettings::SetShadowCascade4Split(const Vector3f& splits)
{
    Current().shadowCascade4Split =
        Vector3f(ClampQualityUnit(splits.x), ClampQualityUnit(splits.y), ClampQualityUnit(splits.z));
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    Current().softVegetation = enabled;
}

void QualitySettings::SetSoftParticles(bool enabled)
{
    Current().softParticles = enabled;
}

void QualitySettings::SetRealtimeReflectionProbes(bool enabled)
{
    Current().realtimeReflectionProbes = enabled;
}

void QualitySettings::SetBillboardsFaceCameraPosition(bool enabled)
{
    Current().billboardsFaceCameraPosition = enabled;
}

// Each generated setter returns early on an equal value, which avoids a push that asks for a
// texture reload. The comparison uses the value as passed, before correction, so repeating an
// out-of-range value goes through the whole path again.
#define ORVEX_QUALITY_CHEAP_SETTER(Setter, Type, field)                                                      \
    void QualitySettings::Setter(Type value)                                                                 \
    {                                                                                                        \
        if (Current().field == value)                                                                        \
            return;                                                                                          \
        Current().field = value;                                                                             \
        ChangedCheapSetting();                                                                               \
    }
ORVEX_QUALITY_CHEAP_SETTER(SetAnisotropicTextures, int, anisotropicTextures)
ORVEX_QUALITY_CHEAP_SETTER(SetMasterTextureLimit, int, textureQuality)
ORVEX_QUALITY_CHEAP_SETTER(SetBlendWeights, int, blendWeights)
ORVEX_QUALITY_CHEAP_SETTER(SetMaximumLODLevel, int, maximumLODLevel)
ORVEX_QUALITY_CHEAP_SETTER(SetParticleRaycastBudget, int, particleRaycastBudget)
ORVEX_QUALITY_CHEAP_SETTER(SetLODBias, float, lodBias)
#undef ORVEX_QUALITY_CHEAP_SETTER

void QualitySettings::SetMaxRealtimeReflectionBounces(int bounces)
{
    if (Current().maxRealtimeReflectionBounces == bounces)
        return;
    Current().maxRealtimeReflectionBounces = bounces;
    // Brings the new value into 1..4 and pushes nothing, since ApplySettings hands no bounce count
    // to a service.
    CheckConsistency();
}

void QualitySettings::SetVSyncCount(int count)
{
    if (Current().vSyncCount == count)
        return;
    Current().vSyncCount = count;
    // Limits the count to 0..2 before the resolution is requested, so the level already holds its
    // final value by then; a count of 5 becomes 2.
    CheckConsistency();
    RequestResolutionAgain();
}

// Takes the same path as SetVSyncCount, without going through ApplySettings. A request for 3
// samples is stored as 3 and rounded to 2 before the resolution is requested.
void QualitySettings::SetAntiAliasing(int samples)
{
    if (Current().antiAliasing == samples)
        return;
    Current().antiAliasing = samples;
    CheckConsistency();
    RequestResolutionAgain();
}

// Callable at any time, as there is a level to return even without a manager. The reference points
// into the manager's list, so it should be read at once and not kept across a change of that list
// or of the current level.
const QualitySetting& GetCurrentQualitySetting()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent() : DefaultGoodQualityLevel();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(QualitySettings, "QualitySettings", false)

namespace
{
void RegisterClass_QualitySettingsReal()
{
    RegisterInitializeClassCallback(QualitySettings::GetClassIDStatic(), QualitySettings::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
} // namespace

// Only stores the function pointer; the class is registered when that function is called later. It
// therefore has to run before the class registry makes its calls.
void InstallQualitySettingsClass()
{
    g_RegisterClassQualitySettings = RegisterClass_QualitySettingsReal;
}

/*
 * Keeps a scene's lighting values and turns them into state that rendering reads. Loading fills
 * the fields through Transfer, then AwakeFromLoad repairs the cookie reference and pushes ambient,
 * fog, halo, light and reflection state. Later changes come through setters, which mostly store a
 * value and then rerun the one Update or Apply method that depends on it. Assets are held as
 * instance IDs and resolved at each use, so an asset that has gone shows up as null there. Device
 * values, the shared pass context and the library slots are each tested before use, as they may be
 * absent.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"

#include <cmath>
#include <cstdio>
#include <vector>

ORVEX_DEFINE_MANAGER_ACCESSORS(RenderSettings, kRenderSettings)

namespace
{
const int kTexture2DClassID = 28;
const int kLightClassID = 108;

// The stored form of a probe: "SphericalHarmonicsL2" of 27 floats "sh[ 0]" .. "sh[26]".
struct StoredProbe
{
    // A reference, so reading through this wrapper writes straight into the probe it was built on.
    SphericalHarmonicsL2& probe;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The names belong to the stored form: single digits are padded with a space to keep two
        // places, as in "sh[ 9]" and "sh[10]".
        static const char* const kNames[SphericalHarmonicsL2::kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            transfer.Transfer(probe.sh[i], kNames[i]);
    }
};

float ClampSetting(float value, float low, float high)
{
    // A NaN fails both comparisons and comes back unchanged.
    return value < low ? low : (value > high ? high : value);
}

Object* ResolveReference(int instanceID)
{
    // ID 0 means no reference and skips the lookup. Callers pass the result to dynamic_cast, which
    // turns null or an object of the wrong class into null.
    return instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
}

// The built-in "Soft.psd"; 0 before the resource table exists or when it lacks the row.
int SoftCookieInstanceID()
{
    return AreResourcesInitialized()
               ? GetBuiltinResourceManager().GetResourceInstanceID(kTexture2DClassID, "Soft.psd")
               : 0;
}

Vector4f ToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

Glintwork::FastPropertyName GlobalNameOf(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    // A null texture leaves the earlier binding in place instead of clearing it.
    if (Glintwork::g_SharedPassContext == nullptr || texture == nullptr)
        return;
    Glintwork::g_SharedPassContext->m_Properties.SetTexture(GlobalNameOf(name), texture);
}

bool ProbesDiffer(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
{
    // The tolerance applies to each coefficient separately: 0.5 against 0.500005 counts as equal,
    // 0.5 against 0.50002 as different. It lets callers skip updates caused by rounding noise
    // alone.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        if (std::fabs(a.sh[i] - b.sh[i]) > 1e-5f)
            return true;
    return false;
}
} // namespace

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
    , m_Fog(false)
    , m_FogColor(0.5f, 0.5f, 0.5f, 1.0f)
    , m_FogMode(3)
    , m_FogDensity(0.01f)
    , m_LinearFogStart(0.0f)
    , m_LinearFogEnd(300.0f)
    , m_AmbientSkyColor(0.212f, 0.227f, 0.259f, 1.0f)
    , m_AmbientEquatorColor(0.114f, 0.125f, 0.133f, 1.0f)
    , m_AmbientGroundColor(0.047f, 0.043f, 0.035f, 1.0f)
    , m_AmbientSkyboxAmount(1.0f)
    , m_AmbientMode(kAmbientSkybox)
    , m_SkyboxMaterial(0)
    , m_HaloStrength(0.5f)
    , m_FlareStrength(1.0f)
    , m_FlareFadeSpeed(3.0f)
    , m_HaloTexture(0)
    , m_SpotCookie(0)
    , m_DefaultReflectionMode(0)
    , m_DefaultReflectionResolution(128)
    , m_ReflectionBounces(1)
    , m_ReflectionIntensity(1.0f)
    , m_CustomReflection(0)
    , m_GeneratedSkyboxReflection(0)
    , m_Sun(0)
{
    // The final probe stays zero until Reset, AwakeFromLoad or an ambient setter computes it. The
    // cookie also starts at 0 here, and Reset or AwakeFromLoad looks up the built-in one.
    m_AmbientProbe.SetZero();
    m_AmbientProbeInGamma.SetZero();
    m_FinalAmbientProbe.SetZero();
}

RenderSettings::~RenderSettings() {}

// Repeats the constructor's defaults, so a changed default belongs in both places. The skybox
// material, the generated reflection and the sun keep their values. Only the ambient probe is
// recomputed at the end; fog, halo and reflection state is not pushed from here.
void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientSkyboxAmount = 1.0f;
    m_AmbientProbe.SetZero();
    m_AmbientProbeInGamma.SetZero();
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = 0;
    m_SpotCookie = SoftCookieInstanceID();
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = 0;
    UpdateFinalAmbientProbe();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = ClampSetting(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = ClampSetting(m_HaloStrength, 0.0f, 1.0f);
    if (m_DefaultReflectionResolution < 2)
        m_DefaultReflectionResolution = 2;
    // Only an end below the start is moved: start 50 with end 20 gives end 50.01. Equal values
    // pass, and ApplyFogParams handles them with a zero slope.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
}

// One body serves reading, writing and ID remapping, so the order, names and types of these calls
// are the stored layout. A change to them needs a higher version and a conversion at the end for
// older data.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    Object::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    // Pads after the single-byte flag so the colour that follows starts on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientSkyboxAmount, "m_AmbientSkyboxAmount");
    StoredProbe probe = {m_AmbientProbe};
    transfer.Transfer(probe, "m_AmbientProbe");
    StoredProbe probeInGamma = {m_AmbientProbeInGamma};
    transfer.Transfer(probeInGamma, "m_AmbientProbeInGamma");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();

    // The member is a plain ID, so a typed PPtr carries it through the transfer and the ID is
    // copied back afterwards. The copy back is what makes a read or remapped reference reach the
    // member; the other references below follow the same pattern.
    PPtr<Orvex::Material> skybox(m_SkyboxMaterial);
    transfer.Transfer(skybox, "m_SkyboxMaterial", 0x800);
    m_SkyboxMaterial = skybox.GetInstanceID();
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    PPtr<Texture2D> halo(m_HaloTexture);
    transfer.Transfer(halo, "m_HaloTexture");
    m_HaloTexture = halo.GetInstanceID();
    PPtr<Texture2D> cookie(m_SpotCookie);
    transfer.Transfer(cookie, "m_SpotCookie");
    m_SpotCookie = cookie.GetInstanceID();
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    PPtr<Cubemap> custom(m_CustomReflection);
    transfer.Transfer(custom, "m_CustomReflection", 0x800);
    m_CustomReflection = custom.GetInstanceID();
    PPtr<Cubemap> generated(m_GeneratedSkyboxReflection);
    transfer.Transfer(generated, "m_GeneratedSkyboxReflection", 0x800);
    m_GeneratedSkyboxReflection = generated.GetInstanceID();
    PPtr<Light> sun(m_Sun);
    transfer.Transfer(sun, "m_Sun");
    m_Sun = sun.GetInstanceID();

    // Older layouts, after every field, in this order.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        // Layout 1 had a single ambient colour. It is spread over all three colours and the mode
        // becomes flat. Starting from the current sky colour gives the transfer a defined value to
        // work on.
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, "m_AmbientLight");
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientFlat;
    }
    // Flat mode now takes its colour from the sky field, while layouts up to 3 kept it in the
    // equator field: a stored sky of 0.2 and equator of 0.4 become 0.4 in both. Data of layout 1
    // passes here too, without effect, as its colours are already equal.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(3) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    // Layouts up to 2 have one probe, so it serves for both colour spaces.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
        m_AmbientProbeInGamma = m_AmbientProbe;
}

// Each use defines one override and instantiates Transfer for that type. The template body is
// visible only in this source file, so a further transfer type needs a line here as well as its
// declaration in the class.
#define ORVEX_RENDERSETTINGS_REDIRECT(TransferType)                                                          \
    void RenderSettings::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void RenderSettings::Transfer<TransferType>(TransferType&);
ORVEX_RENDERSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_RENDERSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_RENDERSETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_RENDERSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_RENDERSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_RENDERSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_RENDERSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_RENDERSETTINGS_REDIRECT

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetGlobalTexture("_LightTextureB0", builtintex::GetAttenuationTexture());
    // Covers both an unset cookie and an ID that no longer leads to a 2D texture. The ID stays 0
    // if the resource table is not ready yet.
    if (dynamic_cast<Texture2D*>(ResolveReference(m_SpotCookie)) == nullptr)
        m_SpotCookie = SoftCookieInstanceID();
    UpdateFinalAmbientProbe();
    ApplyFogParams();
    ApplyHaloTexture();
    if (IsGfxDevice())
        GetGfxDevice().DisableLights(0);
    // With bit 0 of the mode set, the pass over the lights is left out; the scene-wide values
    // above are pushed in either case.
    if ((mode & 1) == 0)
        ApplyLightChanges(kUpdateAll);
    UpdateDefaultReflection();
}

Orvex::Material* RenderSettings::GetSkyboxMaterial() const
{
    return dynamic_cast<Orvex::Material*>(ResolveReference(m_SkyboxMaterial));
}

void RenderSettings::UpdateFinalAmbientProbe()
{
    // The calls below add to the probe, so without this step each update would pile on top of the
    // last one.
    m_FinalAmbientProbe.SetZero();
    // The baked probe counts only in skybox mode with a material that resolves. Skybox mode
    // without one falls through and is lit evenly by the sky colour.
    if (m_AmbientMode == kAmbientSkybox && GetSkyboxMaterial() != nullptr)
    {
        // Both probes are kept so the one matching the active colour space can be chosen here
        // without a new bake.
        m_FinalAmbientProbe.AddWeighted(GetActiveColorSpace() == kLinearColorSpace ? m_AmbientProbe
                                                                                   : m_AmbientProbeInGamma,
                                        m_AmbientSkyboxAmount);
        return;
    }
    const float amount = m_AmbientSkyboxAmount;
    const ColorRGBAf sky = LinearizedColor(m_AmbientSkyColor) * amount;
    ColorRGBAf equator = LinearizedColor(m_AmbientEquatorColor) * amount;
    ColorRGBAf ground = LinearizedColor(m_AmbientGroundColor) * amount;
    // With all three equal, both directional terms below become zero and only the constant term
    // remains. Any mode other than skybox and flat keeps three separate colours.
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
        equator = ground = sky;
    // The equator colour is the base from all sides, and the lights from above and below add only
    // the difference to it. With sky 0.5, equator 0.3 and ground 0.1 the base is 0.3, the upper
    // light 0.2 and the lower one -0.2; negative values are expected.
    m_FinalAmbientProbe.AddAmbientLight(equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), sky - equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), ground - equator);
}

// Bakes only in skybox mode with a resolved material and a filled bake slot. In every other case
// it just recomputes the final probe from what is stored.
void RenderSettings::CalculateAmbientProbeFromSkybox()
{
    Orvex::Material* skybox = m_AmbientMode == kAmbientSkybox ? GetSkyboxMaterial() : nullptr;
    if (skybox != nullptr && g_AmbientProbeBakeSlot != nullptr)
    {
        SphericalHarmonicsL2 baked;
        // A failed bake (no render textures, a lost device) keeps the stored probes: taking its
        // zero probe would turn every ambient-lit object black.
        if (g_AmbientProbeBakeSlot(skybox, GetActiveColorSpace(), baked))
        {
            // The result must match both stored probes before the work is skipped; a match with
            // one alone would leave the other holding an older bake.
            if (!ProbesDiffer(baked, m_AmbientProbe) && !ProbesDiffer(baked, m_AmbientProbeInGamma))
                return;
            // The bake was made for the active colour space, yet it goes into both fields, so
            // UpdateFinalAmbientProbe finds it whichever one it picks.
            m_AmbientProbe = baked;
            m_AmbientProbeInGamma = baked;
        }
    }
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetupAmbient() const
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Works from the three colours directly: neither the ambient mode, the skybox amount nor the
    // final probe changes these values. The equator goes to the device's own ambient, sky and
    // ground to shader vectors.
    device.SetAmbient(LinearizedColor(m_AmbientEquatorColor) * 0.5f);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecAmbientSky, ToVector(LinearizedColor(m_AmbientSkyColor) * 0.5f));
    values.SetVectorParam(kShaderVecAmbientGround, ToVector(LinearizedColor(m_AmbientGroundColor) * 0.5f));
}

void RenderSettings::ApplyFogParams() const
{
    // Switched-off fog is treated as mode 0, so m_FogMode survives and takes effect again when fog
    // is turned back on.
    const int mode = m_Fog ? m_FogMode : 0;
    Glintwork::g_GlobalFogMode = mode;
    // Values for no fog: a range starting far away and zero density, so nothing left from earlier
    // settings stays in the device.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params(0.0f, 0.0f, 0.0f, 0.0f);
    if (mode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        float z = 0.0f, w = 0.0f;
        if (mode == 1)
        {
            // Start and end together would divide by zero: the slope is 0 instead.
            const float s = std::fabs(end - start) > 1e-4f ? 1.0f / (end - start) : 0.0f;
            // Gives shaders the visible share as distance * z + w, which equals (end - distance) /
            // (end - start). For 0 to 300, z is -1/300 and w is 1, so a distance of 150 yields
            // 0.5.
            z = -s;
            w = end * s;
        }
        // The factors are 1/sqrt(ln 2) and 1/ln 2. They move the natural exponent to base 2, so
        // exp(-d) can be computed as exp2(-d * 1.442695), and the squared form likewise with the
        // first factor. Modes 2 and 3 leave z and w at 0.
        params = Vector4f(density * 1.2011224f, density * 1.442695f, z, w);
    }
    if (IsGfxDevice())
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        values.SetVectorParam(kShaderVecFogStart, Vector4f(start, start, start, start));
        values.SetVectorParam(kShaderVecFogEnd, Vector4f(end, end, end, end));
        values.SetVectorParam(kShaderVecFogDensity, Vector4f(density, density, density, density));
        values.SetVectorParam(kShaderVecFogParams, params);
        values.SetVectorParam(kShaderVecFogColor, ToVector(LinearizedColor(m_FogColor)));
    }
    if (Glintwork::g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& set = Glintwork::g_SharedPassContext->m_Keywords;
        // All three are cleared first, so a change of mode never leaves two fog variants enabled
        // together.
        set.Disable(keywords::kFogLinear);
        set.Disable(keywords::kFogExp);
        set.Disable(keywords::kFogExp2);
        // Relies on the three keywords having consecutive values in the order linear, exp, exp2:
        // mode 3 enables kFogLinear + 2. A mode outside 1 to 3 enables none.
        if (mode >= 1 && mode <= 3)
            set.Enable(keywords::kFogLinear + mode - 1);
    }
}

void RenderSettings::ApplyHaloTexture() const
{
    Texture* texture = dynamic_cast<Texture2D*>(ResolveReference(m_HaloTexture));
    // An unset or unresolved halo falls back to the built-in texture, because SetGlobalTexture
    // would ignore a null and keep the previous scene's halo bound.
    if (texture == nullptr)
        texture = builtintex::GetHaloTexture();
    SetGlobalTexture("_HaloFalloff", texture);
}

void RenderSettings::ApplyLightChanges(LightsUpdateType type) const
{
    std::vector<Object*> lights;
    Object::FindObjectsOfType(kLightClassID, &lights);
    for (Object* object : lights)
    {
        // The search was by the light class ID, which is what the unchecked cast rests on.
        Light* light = static_cast<Light*>(object);
        if (type == kUpdateAll)
        {
            light->SetupAttenuation();
            light->SetupHalo();
            light->SetupFlare();
        }
        else if (type == kUpdateHalos)
            light->SetupHalo();
        else if (type == kUpdateFlares)
            light->SetupFlare();
    }
}

void RenderSettings::UpdateDefaultReflection() const
{
    // Mode 0 selects the reflection generated from the skybox, any other value the custom one.
    const int id = m_DefaultReflectionMode != 0 ? m_CustomReflection : m_GeneratedSkyboxReflection;
    Cubemap* cubemap = dynamic_cast<Cubemap*>(ResolveReference(id));
    if (g_ReflectionProbesSlot.setDefaultTexture != nullptr)
        g_ReflectionProbesSlot.setDefaultTexture(cubemap != nullptr ? cubemap->GetInstanceID() : 0,
                                                 m_ReflectionIntensity);
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Uses the squared exponential curve whatever the fog mode is; 0 means no fog and values near
    // 1 mean full fog. Density 0.01 at distance 100 gives 1 - exp(-1), about 0.63.
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    return dynamic_cast<Texture2D*>(ResolveReference(m_SpotCookie));
}

Cubemap* RenderSettings::GetCustomReflection() const
{
    return dynamic_cast<Cubemap*>(ResolveReference(m_CustomReflection));
}

Cubemap* RenderSettings::GetGeneratedSkyboxReflection() const
{
    return dynamic_cast<Cubemap*>(ResolveReference(m_GeneratedSkyboxReflection));
}

void RenderSettings::CleanupGeneratedSkyboxReflection(const char*)
{
    // Forgets the ID only while it still resolves. The cubemap itself is not destroyed, and the
    // reason argument is not used.
    if (GetGeneratedSkyboxReflection() != nullptr)
        m_GeneratedSkyboxReflection = 0;
}

Light* RenderSettings::GetSun() const
{
    // An explicitly set sun wins even when another directional light is brighter.
    if (Light* sun = dynamic_cast<Light*>(ResolveReference(m_Sun)))
        return sun;
    return FindBrightestDirectionalLight(false);
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetUseFogNoDirty(bool fog)
{
    m_Fog = fog;
    // Takes the same steps as SetUseFog.
    ApplyFogParams();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    // Stored as given; the limit of 0 to 1 is applied when CheckConsistency runs.
    m_FogDensity = density;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    // Each setter publishes at once. Moving a range of 0 to 300 to 400 to 600, start first,
    // therefore passes through 400 to 300 until the end is set.
    m_LinearFogStart = start;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFogParams();
}

void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientEquatorColor(const ColorRGBAf& color)
{
    m_AmbientEquatorColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientGroundColor(const ColorRGBAf& color)
{
    m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientLightOld(const ColorRGBAf& color)
{
    // Leaves the mode alone. While the final probe comes from a skybox, these colours reach only
    // the values set in SetupAmbient.
    m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientMode(int mode)
{
    m_AmbientMode = mode;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientSkyboxAmount(float amount)
{
    m_AmbientSkyboxAmount = amount;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe,
                                     const SphericalHarmonicsL2& probeInGamma)
{
    // Both probes have to be unchanged to skip the update, since which of them is in use depends
    // on the active colour space.
    if (!ProbesDiffer(probe, m_AmbientProbe) && !ProbesDiffer(probeInGamma, m_AmbientProbeInGamma))
        return;
    m_AmbientProbe = probe;
    m_AmbientProbeInGamma = probeInGamma;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetSkyboxMaterial(Orvex::Material* material)
{
    m_SkyboxMaterial = material != nullptr ? material->GetInstanceID() : 0;
    // Tests the stored reference rather than the argument. With a usable skybox the present
    // reflection stays; without one the generated cubemap has no source, so it is dropped and the
    // default reflection is pushed again.
    if (GetSkyboxMaterial() != nullptr)
        return;
    if (GetGeneratedSkyboxReflection() != nullptr)
        m_GeneratedSkyboxReflection = 0;
    UpdateDefaultReflection();
}

void RenderSettings::SetDefaultReflectionMode(int mode)
{
    m_DefaultReflectionMode = mode;
    UpdateDefaultReflection();
}

void RenderSettings::SetCustomReflection(Cubemap* cubemap)
{
    m_CustomReflection = cubemap != nullptr ? cubemap->GetInstanceID() : 0;
    UpdateDefaultReflection();
}

void RenderSettings::SetGeneratedSkyboxReflection(Cubemap* cubemap)
{
    m_GeneratedSkyboxReflection = cubemap != nullptr ? cubemap->GetInstanceID() : 0;
    UpdateDefaultReflection();
}

void RenderSettings::SetDefaultReflectionResolution(int resolution)
{
    m_DefaultReflectionResolution = resolution;
    // Raises a resolution below 2 to 2. The same call also checks fog density, halo strength and
    // the linear fog range, so those may change too.
    CheckConsistency();
}

void RenderSettings::SetReflectionBounces(int bounces)
{
    // Limited to 1 to 4 on the way in: 0 becomes 1 and 9 becomes 4.
    m_ReflectionBounces = bounces < 1 ? 1 : (bounces > 4 ? 4 : bounces);
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    // Halo setup is held per light, so existing lights must redo it to pick up the new strength.
    // The flare setters below do the same for flares.
    ApplyLightChanges(kUpdateHalos);
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    ApplyLightChanges(kUpdateFlares);
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    ApplyLightChanges(kUpdateFlares);
}

void RenderSettings::SetSun(Light* sun)
{
    m_Sun = sun != nullptr ? sun->GetInstanceID() : 0;
}

void RenderSettings::InitializeClass()
{
    // Lets data that stored the field under its older name be read by the "m_AmbientLight"
    // transfer for layout 1.
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    LightManager::InitializeClass();
    // The probe manager is the GI library's; it fills the slot when installed.
    if (g_ReflectionProbesSlot.initializeClass != nullptr)
        g_ReflectionProbesSlot.initializeClass();
}

void RenderSettings::PostInitializeClass()
{
    // AwakeFromLoad and ApplyHaloTexture fetch their built-in textures from this same set.
    builtintex::GenerateBuiltinTextures();
}

void RenderSettings::CleanupClass()
{
    LightManager::CleanupClass();
    // The slot is tested again here because it may be empty, as in InitializeClass.
    if (g_ReflectionProbesSlot.cleanupClass != nullptr)
        g_ReflectionProbesSlot.cleanupClass();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(RenderSettings, "RenderSettings", false)

namespace
{
void RegisterClass_RenderSettingsReal()
{
    RegisterInitializeClassCallback(RenderSettings::GetClassIDStatic(), RenderSettings::RegisterClass,
                                    RenderSettings::InitializeClass, RenderSettings::PostInitializeClass,
                                    RenderSettings::CleanupClass);
}
} // namespace

void InstallRenderSettingsClass()
{
    // Only stores the function pointer; nothing is registered until that function is called.
    g_RegisterClassRenderSettings = RegisterClass_RenderSettingsReal;
}

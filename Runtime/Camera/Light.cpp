/*
 * Turns a light's stored settings into the values that rendering reads. Loading, many of the
 * setters and the transform message lead to Precalc, which derives colour and spot terms first and
 * then brings the attenuation choice, halo entry and flare slot into line with them.
 * RefreshWorldCache copies position and matrix from the transform and has to run before the halo
 * and flare are placed. The fixed-function light is cached apart and rebuilt on demand, so a
 * change to the type, range, angle or transform it holds must clear m_CachedVertexLightValid.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kRenderModeSortBias[3] = {0.0f, 1000.0f, -1000.0f};
// Compared with GetClassID in CheckConsistency to tell cube cookies from flat ones.
const int kCubemapClassID = 89;

// The stored form of the culling mask.
struct LightBitField
{
    // A reference to the light's own mask, so a read lands in m_CullingMask without a copy back.
    UInt32& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", 0x400001);
        // Version 1 kept 16 layers: its "everything" bit stands for the upper half too.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (bits & 0x20) != 0)
            bits |= 0xFFFF0000u;
    }
};

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Null for a light without a game object; each caller has a fallback for that.
Transform* TransformOf(const Light& light)
{
    Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// An ID of 0 means no object and is answered without a lookup.
Object* Resolve(int instanceID)
{
    return instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
}

// Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes 255.5, cut to 255. The
// clamp keeps the result within a byte.
UInt8 HaloByte(float value)
{
    const float clamped = Clamp(value, 0.0f, 1.0f);
    return (UInt8)(int)((clamped >= 1.0f ? 255.0f : clamped * 255.0f) + 0.5f);
}

// The receiver goes back to Component first and only then down to Light, so the compiler can apply
// any base-class offset; a direct cast from void would skip that.
void LightTransformChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<Light*>(static_cast<Orvex::Component*>(receiver))->TransformChanged();
}

Glintwork::FastPropertyName NameOf(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}
} // namespace

ColorRGBAf LinearizedColor(const ColorRGBAf& color)
{
    return GetActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(color) : color;
}

float GetRenderModeSortBias(int renderMode)
{
    return renderMode >= 0 && renderMode < 3 ? kRenderModeSortBias[renderMode] : 0.0f;
}

// Runs inside Light::Transfer as m_Shadows, so these fields lie between the cookie size and the
// cookie in a stored light.
template <class TransferFunction> void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

// The two spot terms are the cotangent and the inverse cosine of 15 degrees, half the default spot
// angle of 30, so they agree with it before Precalc first runs.
Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Type(kLightPoint)
    , m_Color(1.0f, 1.0f, 1.0f, 1.0f)
    , m_Intensity(1.0f)
    , m_Range(10.0f)
    , m_SpotAngle(30.0f)
    , m_CookieSize(10.0f)
    , m_CookieID(0)
    , m_DrawHalo(false)
    , m_ActuallyLightmapped(false)
    , m_FlareID(0)
    , m_RenderMode(kLightAuto)
    , m_CullingMask(0xFFFFFFFFu)
    , m_Lightmapping(kLightmappingRealtime)
    , m_BounceIntensity(1.0f)
    , m_WorldPosition(0.0f, 0.0f, 0.0f)
    , m_CotanHalfSpotAngle(3.7320507f)
    , m_InvCosHalfSpotAngle(1.0352762f)
    , m_AttenuationTexture(0)
    , m_TextureMatrixMode(1)
    , m_LightKeyword(keywords::kDirectional)
    , m_HaloHandle(0)
    , m_FlareHandle(-1)
    , m_CachedVertexLightValid(false)
{
    m_WorldToLocalMatrix.SetIdentity();
    // A placeholder: the valid flag starts false, so SetupVertexLight runs ComputeGfxLight before
    // the device sees this record.
    const GfxVertexLight initial = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f,
        kLightDirectional};
    m_CachedVertexLight = initial;
}

Light::~Light()
{
    // A light destroyed while listed leaves the list first.
    if (m_ManagerLinked)
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
}

// Restores the constructor's values for the settings listed, and the two spot terms with them so
// that they match 30 degrees. The cookie and flare references and the halo and flare handles stay
// as they are, and Precalc is not run here.
void Light::Reset()
{
    Super::Reset();
    m_Shadows.Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_DrawHalo = false;
    m_RenderMode = kLightAuto;
    m_CullingMask = 0xFFFFFFFFu;
    m_Lightmapping = kLightmappingRealtime;
    m_BounceIntensity = 1.0f;
    m_CotanHalfSpotAngle = 3.7320507f;
    m_InvCosHalfSpotAngle = 1.0352762f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    // An ID that resolves to no object skips these checks and is kept.
    if (Object* cookie = Resolve(m_CookieID))
    {
        const bool isCubemap = cookie->GetClassID() == kCubemapClassID;
        // A point light keeps only a cubemap, and the other types keep only a cookie that is not
        // one.
        const bool keep = m_Type == kLightPoint ? isCubemap : !isCubemap;
        if (!keep)
            m_CookieID = 0;
        else if (m_Type == kLightSpot)
        {
            Texture* texture = dynamic_cast<Texture*>(cookie);
            if (texture != nullptr && texture->GetDataWidth() != texture->GetDataHeight())
            {
                ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", this);
                m_CookieID = 0;
            }
        }
    }
    m_Type = std::min(std::max(m_Type, 0), 3);
    // Exactly one of the low three bits may be set: 0 or 3 falls back to realtime, while 1, 2 and
    // 4 stay.
    const int lowBits = m_Lightmapping & 7;
    if (lowBits != 1 && lowBits != 2 && lowBits != 4)
        m_Lightmapping = kLightmappingRealtime;
    m_Range = std::max(m_Range, 0.0f);
    // Half the angle then lies between 0.5 and 89.5 degrees, where sine and cosine are both above
    // zero, so the divisions in Precalc stay finite.
    m_SpotAngle = Clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = Clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = Clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    m_Shadows.m_Softness = Clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = Clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    // Has to come before the cookie size, which old data derives from it: an angle of 30 gives a
    // size of 60.
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    // Version 2 and older had no cookie size: a directional cookie spanned twice the spot angle.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
        m_CookieSize = m_SpotAngle * 2.0f;
    else
        transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    // The member is a bare instance ID, so a temporary PPtr carries it through as a reference. The
    // ID is copied back afterwards because a read or a remap can change it; the flare below works
    // the same way.
    PPtr<Texture> cookie(m_CookieID);
    transfer.Transfer(cookie, "m_Cookie");
    m_CookieID = cookie.GetInstanceID();
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800001);
    // Pads after the two bools, so that the flare reference starts aligned.
    transfer.Align();
    PPtr<FlareReference> flare(m_FlareID);
    transfer.Transfer(flare, "m_Flare");
    m_FlareID = flare.GetInstanceID();
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    LightBitField mask = {m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
}

// Makes one override for each transfer type and instantiates the template for it. The body of
// Transfer is only in this file, so a new transfer type needs a line here as well as its
// declaration.
#define ORVEX_LIGHT_REDIRECT(TransferType)                                                                   \
    void Light::VirtualRedirectTransfer(TransferType& transfer)                                              \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Light::Transfer<TransferType>(TransferType&);
ORVEX_LIGHT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LIGHT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LIGHT_REDIRECT(RemapPPtrTransfer)
ORVEX_LIGHT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LIGHT_REDIRECT(SafeBinaryRead)
ORVEX_LIGHT_REDIRECT(ProxyTransfer)
ORVEX_LIGHT_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_LIGHT_REDIRECT

bool Light::IsEnabledAndActive() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActive();
}

// Without a transform the last values stay. The matrix leaves out the transform's scale, so
// distances in light space remain world units and GetMatrix can divide them by the range.
void Light::RefreshWorldCache()
{
    if (Transform* transform = TransformOf(*this))
    {
        m_WorldToLocalMatrix = transform->GetWorldToLocalMatrixNoScale();
        m_WorldPosition = transform->GetPosition();
    }
}

Vector3f Light::GetWorldDirection() const
{
    Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f))
                                : Vector3f(0.0f, 0.0f, -1.0f);
}

// The world cache is refreshed before Precalc, since the halo and flare set up there use
// m_WorldPosition. Precalc runs whatever the mode, because the settings it derives from may just
// have been read.
void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 1) == 0 && IsEnabledAndActive())
        RefreshWorldCache();
    m_CachedVertexLightValid = false;
    Precalc();
}

// The position has to be fresh before the halo and flare are placed with it. The flare's colour is
// m_FinalColor as the last Precalc left it.
void Light::AddToManager()
{
    RefreshWorldCache();
    if (LightManager* manager = GetLightManagerPtr())
        manager->AddLight(this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    if (m_ManagerLinked)
        if (LightManager* manager = GetLightManagerPtr())
            manager->RemoveLight(this);
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManagerPtr())
            halos->DeleteHalo(m_HaloHandle);
        // Cleared even when there is no halo manager, so that a later SetupHalo asks for a new
        // entry instead of updating a stale one.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        FlareManager::Get().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// An unregistered light only drops its vertex cache, because AddToManager reads the transform
// again when the light is registered.
void Light::TransformChanged()
{
    if (IsAddedToManager())
    {
        RefreshWorldCache();
        Precalc();
    }
    m_CachedVertexLightValid = false;
}

// Needed after a change to the type, colour, intensity, range, spot angle or cookie. The final
// colour comes first because SetupFlare hands it on, and the halo and flare steps also add or
// release their entries.
void Light::Precalc()
{
    m_FinalColor = LinearizedColor(m_Color) * m_Intensity;
    // Half the spot angle in radians: 30 degrees gives 15, which is about 0.2618.
    const float half = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(half);
    SetupAttenuation();
    SetupHalo();
    SetupFlare();
}

// Texture, matrix mode and keyword are chosen together and must agree, because the mode tells
// GetMatrix how to map positions into the chosen texture.
void Light::SetupAttenuation()
{
    Texture* cookie = GetCookie();
    switch (m_Type)
    {
    // Without a cookie there is nothing to sample: the texture ID is 0, and mode 3 makes GetMatrix
    // write no matrix.
    case kLightDirectional:
        m_AttenuationTexture = cookie != nullptr ? cookie->GetInstanceID() : 0;
        m_TextureMatrixMode = cookie != nullptr ? 2 : 3;
        m_LightKeyword = cookie != nullptr ? keywords::kDirectionalCookie : keywords::kDirectional;
        break;
    case kLightPoint:
    {
        Texture* attenuation = cookie;
        // Without a cookie a point light still samples a texture, the built-in falloff, under the
        // same matrix mode but another keyword.
        if (attenuation == nullptr)
            attenuation = builtintex::GetAttenuationTexture();
        m_AttenuationTexture = attenuation != nullptr ? attenuation->GetInstanceID() : 0;
        m_TextureMatrixMode = 1;
        m_LightKeyword = cookie != nullptr ? keywords::kPointCookie : keywords::kPoint;
        break;
    }
    case kLightSpot:
    {
        Texture* attenuation = cookie;
        if (attenuation == nullptr && IsEnabledAndActive())
            if (RenderSettings* settings = GetRenderSettingsPtr())
                attenuation = settings->GetDefaultSpotCookie();
        m_AttenuationTexture = attenuation != nullptr ? attenuation->GetInstanceID() : 0;
        m_TextureMatrixMode = 0;
        // One keyword serves with and without a cookie of its own, since the default cookie takes
        // the same place.
        m_LightKeyword = keywords::kSpot;
        break;
    }
    default:
        break;
    }
}

// Adds or updates the entry while a halo is wanted and the light is active, and otherwise releases
// it, so it can be called after any change.
void Light::SetupHalo()
{
    // A scene without a halo manager draws no halos.
    HaloManager* manager = GetHaloManagerPtr();
    if (m_DrawHalo && IsEnabledAndActive() && manager != nullptr)
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
        HaloManager& halos = *manager;
        if (m_HaloHandle == 0)
            m_HaloHandle = halos.AddHalo();
        // The manager gave no entry. The handle stays 0, so the next call tries again.
        if (m_HaloHandle == 0)
            return;
        // Uses m_Color as stored, not the linearized colour the flare gets. With intensity 1,
        // strength 0.5 and alpha 1, k is 0.5 and a red of 1 becomes byte 128.
        const float k = m_Intensity * strength * m_Color.a;
        const ColorRGBA32 color(HaloByte(m_Color.r * k), HaloByte(m_Color.g * k), HaloByte(m_Color.b * k),
                                HaloByte(k * m_Color.a));
        // Not null here, as IsEnabledAndActive has checked it. The layer becomes a one-bit mask,
        // so layer 5 gives 0x20, and the & 31 keeps the shift within the 32 bits.
        Orvex::GameObject* gameObject = GetGameObjectPtr();
        halos.UpdateHalo(m_HaloHandle, m_WorldPosition, color, m_Range * strength,
                         1u << (gameObject->GetLayer() & 31));
    }
    else if (m_HaloHandle != 0)
    {
        if (manager != nullptr)
            manager->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Follows the same pattern as SetupHalo: a slot is taken once, reused for later updates, and
// released when the flare no longer resolves or the light is inactive.
void Light::SetupFlare()
{
    Object* flare = Resolve(m_FlareID);
    if (flare != nullptr && IsEnabledAndActive())
    {
        const bool directional = m_Type == kLightDirectional;
        Vector3f position = m_WorldPosition;
        if (directional)
        {
            Transform* transform = TransformOf(*this);
            // A directional light is placed by direction instead of position: its +z axis, the
            // opposite of GetWorldDirection. The directional flag passed below tells the manager
            // which of the two it gets.
            position = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                            : Vector3f(0.0f, 0.0f, 1.0f);
        }
        FlareManager& flares = FlareManager::Get();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        // Without render settings the flare falls back to strength 1 and fade speed 3.
        const RenderSettings* settings = GetRenderSettingsPtr();
        flares.UpdateFlare(m_FlareHandle, m_FlareID, position, directional,
                           settings != nullptr ? settings->GetFlareStrength() : 1.0f, m_FinalColor,
                           settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f, 6u);
    }
    else if (m_FlareHandle != -1)
    {
        FlareManager::Get().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::SetPropsToGlintwork(float multiplier) const
{
    if (!IsGfxDevice())
        return;
    const ColorRGBAf color = m_FinalColor * multiplier;
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecPixelLightColor0,
                                                          Vector4f(color.r, color.g, color.b, color.a));
    // If the ID resolves to no texture, the _LightTexture0 property keeps what it held before.
    Texture* texture = dynamic_cast<Texture*>(Resolve(m_AttenuationTexture));
    if (texture != nullptr && Glintwork::g_SharedPassContext != nullptr)
    {
        // Static, so the name is set up once, on the first call that gets here.
        static const Glintwork::FastPropertyName s_LightTexture0 = NameOf("_LightTexture0");
        Glintwork::g_SharedPassContext->m_Properties.SetTexture(s_LightTexture0, texture);
    }
}

void Light::SetLightKeyword() const
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return;
    ShaderKeywordSet& set = Glintwork::g_SharedPassContext->m_Keywords;
    // Clears the whole range first, so that a previous light's keyword does not stay on beside
    // this one. This relies on the light keywords being consecutive, with kSpot first and
    // kPointCookie last.
    for (int keyword = keywords::kSpot; keyword <= keywords::kPointCookie; ++keyword)
        set.Disable(keyword);
    set.Enable(m_LightKeyword);
}

// Takes positions from world space to light space, then to texture space. The factors apply from
// right to left, so worldToLight acts first.
void Light::GetMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& output) const
{
    const float invRange = 1.0f / m_Range;
    switch (m_TextureMatrixMode)
    {
    case 0:
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        Matrix4x4f projection;
        projection.SetIdentity();
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        // Makes w equal 2 * z * tan(half angle), with z already divided by the range. After the
        // divide by w the cone's edge lands at 0.5 at every depth: with range 10 and 30 degrees, a
        // depth of 4 gives w = 0.214 and an edge x of 0.107.
        projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        output = projection * scale * worldToLight;
        break;
    }
    case 1:
    {
        Matrix4x4f scale;
        // A point at the full range ends up at length 1: with range 10, a distance of 5 becomes
        // 0.5.
        scale.SetScale(Vector3f(invRange, invRange, invRange));
        output = scale * worldToLight;
        break;
    }
    case 2:
    {
        // A cookie size of 0 would divide by zero: it counts as the smallest size.
        const float size = m_CookieSize < 1e-4f ? 1e-4f : m_CookieSize;
        Matrix4x4f scale;
        // The cookie repeats nothing of the depth, so z is scaled to 0. With size 10, x from -5 to
        // 5 becomes -0.5 to 0.5, and the translation then moves it to 0 to 1.
        scale.SetScale(Vector3f(1.0f / size, 1.0f / size, 0.0f));
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        output = translate * scale * worldToLight;
        break;
    }
    default:
        break;
    }
}

// Reads the transform directly, so the result does not depend on RefreshWorldCache having run; the
// cached position serves only when there is no transform.
void Light::ComputeGfxLight(GfxVertexLight& output) const
{
    output.type = m_Type;
    Transform* transform = TransformOf(*this);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : m_WorldPosition;
    const Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                                  : Vector3f(0.0f, 0.0f, 1.0f);
    auto set4 = [](float* out, float x, float y, float z, float w)
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = w;
    };
    switch (m_Type)
    {
    case kLightSpot:
        set4(output.position, position.x, position.y, position.z, 1.0f);
        set4(output.spotDirection, forward.x, forward.y, forward.z, 0.0f);
        // With range 10 this is 25 / 100 = 0.25.
        output.quadAtten = CalcQuadFac(m_Range);
        output.spotAngle = m_SpotAngle;
        break;
    case kLightDirectional:
        // A w of 0 marks a direction, where the point and spot cases use 1 for a position.
        // Directions do not fall off, so quadAtten is 0.
        set4(output.position, forward.x, forward.y, forward.z, 0.0f);
        set4(output.spotDirection, 1.0f, 0.0f, 0.0f, 0.0f);
        output.quadAtten = 0.0f;
        // -1 stands for a light without a cone, here and for point lights.
        output.spotAngle = -1.0f;
        break;
    case kLightPoint:
        set4(output.position, position.x, position.y, position.z, 1.0f);
        set4(output.spotDirection, 1.0f, 0.0f, 0.0f, 0.0f);
        output.quadAtten = CalcQuadFac(m_Range);
        output.spotAngle = -1.0f;
        break;
    // Position, direction and attenuation keep what the output already held; only the type, colour
    // and range are written.
    case kLightArea:
        break;
    default:
        ErrorStringObject("Unsupported light type", this);
        break;
    }
    set4(output.color, m_FinalColor.r, m_FinalColor.g, m_FinalColor.b, m_FinalColor.a);
    output.range = m_Range;
}

// The cached part is rebuilt only after a change, but the colour is written on each call because
// the multiplier may differ between calls. That is why the multiplier plays no part in the valid
// flag.
void Light::SetupVertexLight(int slot, float multiplier)
{
    if (!m_CachedVertexLightValid)
    {
        ComputeGfxLight(m_CachedVertexLight);
        m_CachedVertexLightValid = true;
    }
    m_CachedVertexLight.color[0] = m_FinalColor.r * multiplier;
    m_CachedVertexLight.color[1] = m_FinalColor.g * multiplier;
    m_CachedVertexLight.color[2] = m_FinalColor.b * multiplier;
    m_CachedVertexLight.color[3] = 1.0f;
    if (IsGfxDevice())
        GetGfxDevice().SetLight(slot, m_CachedVertexLight);
}

// The type decides which fields ComputeGfxLight fills and what SetupAttenuation chooses, so the
// cached light and the derived values are both renewed.
void Light::SetType(int type)
{
    m_Type = type;
    m_CachedVertexLightValid = false;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_CachedVertexLightValid = false;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    // An intensity of 12 is stored as 8. The limit belongs to this setter; CheckConsistency does
    // not touch the intensity.
    m_Intensity = Clamp(intensity, 0.0f, 8.0f);
    m_CachedVertexLightValid = false;
    Precalc();
}

void Light::SetCookie(Texture* cookie)
{
    const int id = cookie != nullptr ? cookie->GetInstanceID() : 0;
    if (id == m_CookieID)
        return;
    m_CookieID = id;
    // May set the ID back to 0 if the cookie does not suit the light type, so it has to run before
    // Precalc picks the texture. The cached vertex light holds nothing of the cookie and stays
    // valid.
    CheckConsistency();
    Precalc();
}

void Light::SetFlare(Object* flare)
{
    const int id = flare != nullptr ? flare->GetInstanceID() : 0;
    if (id == m_FlareID)
        return;
    m_FlareID = id;
    // An inactive light only stores the ID, and AddToManager sets the flare up later. Passing null
    // on an active light releases the slot.
    if (IsEnabledAndActive())
        SetupFlare();
}

void Light::SetActuallyLightmapped(bool lightmapped)
{
    if (lightmapped == m_ActuallyLightmapped)
        return;
    m_ActuallyLightmapped = lightmapped;
    m_CachedVertexLightValid = false;
}

void Light::SetRange(float range)
{
    m_Range = std::max(range, 0.0f);
    m_CachedVertexLightValid = false;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    // Brings the angle into 1 to 179 before Precalc divides by its sine: 200 becomes 179. It
    // checks the whole light, so other fields may be corrected too.
    CheckConsistency();
    m_CachedVertexLightValid = false;
    Precalc();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    // Raises a negative size to 0, which GetMatrix then treats as its smallest size.
    CheckConsistency();
    m_CachedVertexLightValid = false;
    Precalc();
}

// Nothing in Precalc depends on the mode, so it is not run.
void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    m_CachedVertexLightValid = false;
}

int Light::GetFinalShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The count is tested before GetCurrent, so an empty list of quality levels gives 0, as does
    // having no settings at all.
    return quality != nullptr && quality->GetQualitySettingsCount() > 0
               ? quality->GetCurrent().shadowResolution
               : 0;
}

bool Light::IsValidToRender() const
{
    // The range is a divisor in GetMatrix and CalcQuadFac, and CheckConsistency allows 0, so point
    // and spot lights with almost none are turned down here. The other types pass whatever their
    // range.
    switch (m_Type)
    {
    case kLightSpot:
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    case kLightPoint:
        return m_Range >= 1e-8f;
    default:
        return true;
    }
}

// An area light counts as baked only, whatever mode is stored.
int Light::GetLightmappingForBake() const
{
    return m_Type == kLightArea ? kLightmappingBakedOnly : m_Lightmapping;
}

int Light::GetLightmappingState() const
{
    if (m_Type == kLightArea)
        return 2;
    if (!m_ActuallyLightmapped)
        return 0;
    return m_Lightmapping == kLightmappingBakedOnlyOther ? 1 : 2;
}

// Takes the distance squared, so no root is needed. With range 10, a distance of 5 gives 1 / (1 +
// 6.25), about 0.138. At the full range it is still 1 / 26, because unlike AttenuateNormalized it
// has no fade to 0.
float Light::AttenuateApprox(float squaredDistance) const
{
    return 1.0f / (1.0f + 25.0f * squaredDistance / (m_Range * m_Range));
}

// Null when no cookie is set, and also when the ID resolves to something other than a texture.
Texture* Light::GetCookie() const
{
    return dynamic_cast<Texture*>(Resolve(m_CookieID));
}

void Light::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              LightTransformChangedHandler, kMessageParameterInt);
    // Lets data stored under the name m_IndirectIntensity load into m_BounceIntensity.
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Light, "Light", true)

void SetupVertexLights(const Light* const* lights, int count)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Ambient stays black when there are no render settings.
    ColorRGBAf ambient(0.0f, 0.0f, 0.0f, 1.0f);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        ambient = LinearizedColor(settings->GetAmbientEquatorColor());
    device.SetAmbient(ColorRGBAf(ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a));
    // The device has only so many fixed-function slots: lights past them are left out.
    const int maxLights = std::min(gGraphicsCaps.maxLights, (int)kMaxSupportedVertexLights);
    int used = 0;
    for (int i = 0; i < count && used < maxLights; ++i)
    {
        // The const is cast away because SetupVertexLight fills the light's cache.
        Light* light = const_cast<Light*>(lights[i]);
        // A null entry uses up no slot: for A, null, B the lights go to slots 0 and 1, and
        // DisableLights then gets 2.
        if (light == nullptr)
            continue;
        light->SetupVertexLight(used, 1.0f);
        ++used;
    }
    device.DisableLights(used);
}

// The light's rectangle is given in fractions of the viewport: x = 0.25 in a viewport 800 wide
// gives 200. If that viewport starts at 100, the result is 300 unless viewportRelative is set.
void SetLightScissorRect(const Rectf& lightRect, const Rectf& viewport, bool viewportRelative,
                         GfxDevice& device)
{
    Rectf rect(lightRect.x * viewport.width, lightRect.y * viewport.height, lightRect.width * viewport.width,
               lightRect.height * viewport.height);
    if (!viewportRelative)
    {
        rect.x += viewport.x;
        rect.y += viewport.y;
    }
    RectT<int> scissor = RectfToRectInt(rect);
    FlipScreenRectIfNeeded(device, scissor);
    device.SetScissorRect(scissor);
}

// The saved rectangle is used only when restore is set.
void ClearScissorRect(bool restore, const RectT<int>& saved, GfxDevice& device)
{
    if (restore)
        device.SetScissorRect(saved);
    else
        device.DisableScissor();
}

namespace
{
void RegisterClass_LightReal()
{
    RegisterInitializeClassCallback(Light::GetClassIDStatic(), Light::RegisterClass, Light::InitializeClass,
                                    nullptr, Light::CleanupClass);
}
} // namespace

// Only stores the function pointer; the class is registered when that function is called.
void InstallLightClass()
{
    g_RegisterClassLight = RegisterClass_LightReal;
}

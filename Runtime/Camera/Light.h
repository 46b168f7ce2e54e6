#pragma once

// The light component: one spot, directional, point or area light. It keeps its stored settings,
// the values derived from them (final colour, spot-angle terms, the attenuation texture and
// keyword the shaders use, a cached fixed-function light), sits in the light manager's list while
// enabled on an active game object, and keeps its halo entry and flare slot in step. The render
// loops ask it to write its values into the device's built-in parameters. Main thread only.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class Texture;
class GfxDevice;

enum LightRenderMode
{
    kLightAuto = 0,
    kLightImportant = 1,
    kLightNotImportant = 2,
};

enum LightmappingMode
{
    kLightmappingBakedOnlyOther = 1,
    kLightmappingBakedOnly = 2,
    kLightmappingRealtime = 4,
};

// The inline shadow settings record of a light.
struct ShadowSettings
{
    int m_Type = 0;        // 0 none, 1 hard, 2 soft
    int m_Resolution = -1; // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.0f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() { *this = ShadowSettings(); }
};

// A reference type for the lens-flare asset, whose class is not built here: only its instance ID
// is kept and resolved as a plain object.
struct FlareReference
{
    static const char* GetClassStringStatic() { return "Flare"; }
};

// r, g and b through the sRGB curve in linear colour space; unchanged in gamma space.
ColorRGBAf LinearizedColor(const ColorRGBAf& color);
// 0 auto, +1000 important, -1000 not important; other modes 0.
float GetRenderModeSortBias(int renderMode);

class Light final : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Light, Behaviour, 108)
    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Cookie kind and shape checks, then the clamps in field order.
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 5 after the behaviour's fields: type, colour, intensity, range, spot angle, cookie
    // size, shadows, cookie, draw halo, actually lightmapped (aligned), flare, render mode,
    // culling mask, lightmapping, bounce intensity.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void AddToManager() override;
    void RemoveFromManager() override;

    // The derived values: final colour, spot-angle terms, then attenuation, halo and flare.
    void Precalc();
    void SetupAttenuation();
    void SetupHalo();
    void SetupFlare();
    // "_LightColor0" = final colour × multiplier; the attenuation texture as "_LightTexture0".
    void SetPropsToGlintwork(float multiplier) const;
    void SetLightKeyword() const;
    // The light-texture matrix for the world-to-light matrix; mode 3 leaves output untouched.
    void GetMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& output) const;
    void ComputeGfxLight(GfxVertexLight& output) const;
    void SetupVertexLight(int slot, float multiplier);
    // The transform-changed message: cached matrix and position while registered, then Precalc.
    void TransformChanged();

    void SetType(int type);
    void SetColor(const ColorRGBAf& color);
    void SetIntensity(float intensity);
    void SetCookie(Texture* cookie);
    void SetFlare(Object* flare);
    void SetShadows(int type) { m_Shadows.m_Type = type; }
    void SetActuallyLightmapped(bool lightmapped);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCookieSize(float size);
    void SetRenderMode(int mode);
    void SetCullingMask(UInt32 mask) { m_CullingMask = mask; }
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }
    void SetDrawHalo(bool drawHalo) { m_DrawHalo = drawHalo; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }

    int GetType() const { return m_Type; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    // Strength, biases and softness take effect on the next shadow render: nothing is derived.
    ShadowSettings& GetShadowSettingsForEditing() { return m_Shadows; }
    int GetShadows() const { return m_Shadows.m_Type; }
    int GetCookieInstanceID() const { return m_CookieID; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    int GetFlareInstanceID() const { return m_FlareID; }
    int GetRenderMode() const { return m_RenderMode; }
    UInt32 GetCullingMask() const { return m_CullingMask; }
    int GetLightmapping() const { return m_Lightmapping; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocalMatrix; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int GetAttenuationTextureID() const { return m_AttenuationTexture; }
    int GetTextureMatrixMode() const { return m_TextureMatrixMode; }
    int GetLightKeyword() const { return m_LightKeyword; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    bool IsCachedVertexLightValid() const { return m_CachedVertexLightValid; }
    // The light transform's -z axis in world space: the way a directional light shines.
    Vector3f GetWorldDirection() const;

    int GetFinalShadowResolution() const;
    bool IsValidToRender() const;
    int GetLightmappingForBake() const;
    // 0 not baked; 1 baked in mode 1; 2 baked otherwise (always for area lights).
    int GetLightmappingState() const;
    float AttenuateApprox(float squaredDistance) const;
    Texture* GetCookie() const;

    // 25 / range²: the fixed-function equivalent of the built-in falloff.
    static float CalcQuadFac(float range) { return 25.0f / (range * range); }
    // 1 / (1 + 25 d), faded linearly to 0 between d = 0.64 and d = 1; 0 beyond 1. The constants
    // are the single-precision values the falloff has always been baked with.
    static float AttenuateNormalized(float distance)
    {
        if (distance > 1.0f)
            return 0.0f;
        const float attenuation = 1.0f / (1.0f + 25.0f * distance);
        if (distance < 0.64000005f)
            return attenuation;
        return attenuation * (1.0f + (distance - 0.64000005f) / -0.35999995f);
    }

    static void InitializeClass();
    static void CleanupClass() {}

    // The light manager's intrusive list node (the manager owns the links).
    Light* m_ManagerPrev = nullptr;
    Light* m_ManagerNext = nullptr;
    bool m_ManagerLinked = false;
    bool IsManagerLinked() const { return m_ManagerLinked; }

  private:
    void RefreshWorldCache();
    bool IsEnabledAndActive() const;

    int m_Type;
    ColorRGBAf m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    ShadowSettings m_Shadows;
    int m_CookieID;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    int m_FlareID;
    int m_RenderMode;
    UInt32 m_CullingMask;
    int m_Lightmapping;
    float m_BounceIntensity;

    Matrix4x4f m_WorldToLocalMatrix;
    Vector3f m_WorldPosition;
    ColorRGBAf m_FinalColor;
    float m_CotanHalfSpotAngle;
    float m_InvCosHalfSpotAngle;
    int m_AttenuationTexture; // instance ID; 0 none
    int m_TextureMatrixMode;
    int m_LightKeyword;
    int m_HaloHandle;  // 0 none
    int m_FlareHandle; // -1 none
    GfxVertexLight m_CachedVertexLight;
    bool m_CachedVertexLightValid;
};

// The scripting API's fixed-function lights: ambient from the render settings, then one device
// slot per non-null light, up to the device's fixed-function maximum; the rest switched off.
void SetupVertexLights(const Light* const* lights, int count);
// The light's viewport-fraction rectangle as the device's scissor.
void SetLightScissorRect(const Rectf& lightRect, const Rectf& viewport, bool viewportRelative,
                         GfxDevice& device);
void ClearScissorRect(bool restore, const RectT<int>& saved, GfxDevice& device);

// Puts the class's registration where the class registry looks for it.
void InstallLightClass();

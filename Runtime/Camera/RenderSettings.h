#pragma once

// The scene's lighting environment: fog, ambient light (three colours or a probe baked from the
// skybox), the skybox material, halo and flare strengths, the default spot cookie, the default
// reflection and the sun. Class 104 in manager slot 18, loaded with each scene. It turns its
// values into global shader state and computes the ambient probe the render loops use; its class
// initialisation creates the light manager and the reflection-probe manager. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/SphericalHarmonics.h"

class Cubemap;
class Light;
class Texture2D;
namespace Orvex
{
class Material;
}

// Bakes a skybox material into an order-2 probe in the given colour space; false leaves the output
// zero. The baker draws through the render-texture pool of the GI library, which sits above this
// one and fills the slot at start-up; while it is empty nothing is baked.
using AmbientProbeBakeFunction = bool (*)(Orvex::Material* skybox, ColorSpace colorSpace,
                                          SphericalHarmonicsL2& output);
inline AmbientProbeBakeFunction g_AmbientProbeBakeSlot = nullptr;

class RenderSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    RenderSettings(MemLabelId label, ObjectCreationMode mode);
    ~RenderSettings() override;

    enum AmbientMode
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
    };
    enum LightsUpdateType
    {
        kUpdateAll = 0,
        kUpdateHalos = 1,
        kUpdateFlares = 2,
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 4; older layouts convert after all fields (v1 ambient light, v3 flat sky, v2 probe).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void UpdateFinalAmbientProbe();
    // Once per pass: the fixed-function ambient and "orvex_AmbientSky"/"orvex_AmbientGround".
    void SetupAmbient() const;
    void ApplyFogParams() const;
    void ApplyHaloTexture() const;
    void ApplyLightChanges(LightsUpdateType type) const;
    void UpdateDefaultReflection() const;
    void CalculateAmbientProbeFromSkybox();
    float CalcFogFactor(float distance) const;
    Texture2D* GetDefaultSpotCookie() const;
    Cubemap* GetCustomReflection() const;
    Cubemap* GetGeneratedSkyboxReflection() const;
    void CleanupGeneratedSkyboxReflection(const char* reason);
    // m_Sun when it resolves, else the brightest directional light of the light manager.
    Light* GetSun() const;

    void SetUseFog(bool fog);
    void SetUseFogNoDirty(bool fog);
    void SetFogMode(int mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetAmbientEquatorColor(const ColorRGBAf& color);
    void SetAmbientGroundColor(const ColorRGBAf& color);
    void SetAmbientLightOld(const ColorRGBAf& color);
    void SetAmbientMode(int mode);
    void SetAmbientSkyboxAmount(float amount);
    void SetAmbientProbe(const SphericalHarmonicsL2& probe, const SphericalHarmonicsL2& probeInGamma);
    void SetSkyboxMaterial(Orvex::Material* material);
    void SetDefaultReflectionMode(int mode);
    void SetCustomReflection(Cubemap* cubemap);
    void SetGeneratedSkyboxReflection(Cubemap* cubemap);
    void SetDefaultReflectionResolution(int resolution);
    void SetReflectionBounces(int bounces);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    void SetReflectionIntensity(float intensity) { m_ReflectionIntensity = intensity; }
    void SetSun(Light* sun);

    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientSkyboxAmount() const { return m_AmbientSkyboxAmount; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetAmbientProbeInGamma() const { return m_AmbientProbeInGamma; }
    int GetAmbientMode() const { return m_AmbientMode; }
    int GetSkyboxMaterialInstanceID() const { return m_SkyboxMaterial; }
    Orvex::Material* GetSkyboxMaterial() const;
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    int GetHaloTextureInstanceID() const { return m_HaloTexture; }
    int GetSpotCookieInstanceID() const { return m_SpotCookie; }
    int GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int GetSunInstanceID() const { return m_Sun; }
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }

    // The name conversion of "m_Ambient", then the light and reflection-probe managers.
    static void InitializeClass();
    // Once the device exists: the built-in textures.
    static void PostInitializeClass();
    static void CleanupClass();

  private:
    bool m_Fog;
    ColorRGBAf m_FogColor;
    int m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    float m_AmbientSkyboxAmount;
    SphericalHarmonicsL2 m_AmbientProbe;
    SphericalHarmonicsL2 m_AmbientProbeInGamma;
    int m_AmbientMode;
    int m_SkyboxMaterial; // instance IDs of the six references
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    int m_HaloTexture;
    int m_SpotCookie;
    int m_DefaultReflectionMode;
    int m_DefaultReflectionResolution;
    int m_ReflectionBounces;
    float m_ReflectionIntensity;
    int m_CustomReflection;
    int m_GeneratedSkyboxReflection;
    int m_Sun;

    SphericalHarmonicsL2 m_FinalAmbientProbe;
};

// Puts the class's registration where the class registry looks for it.
void InstallRenderSettingsClass();

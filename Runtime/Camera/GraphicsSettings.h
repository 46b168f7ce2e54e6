#pragma once

// The global manager naming the shaders the engine needs beyond those materials reference: the
// lighting shaders of the deferred paths, the shaders every build keeps and the variant
// collections compiled at start-up. Class 30 in manager slot 6, read from "mainData". Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <vector>

class Shader;
class ShaderVariantCollection;
namespace Orvex
{
class Material;
}

// A shader choice for one built-in pass; the mode is stored, never consulted by the player.
struct BuiltinShaderSettings
{
    int m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Makes the caller's material use the configured shader when that shader resolves and its
    // active subshader has at least minimumPasses passes: created (hide flags 61) when null,
    // switched otherwise. A shader with fewer passes is reported and the material left alone.
    void CreateMaterialIfNeeded(Orvex::Material** material, int minimumPasses) const;
};

class GraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30)
    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    // Nothing is derived at wake-up, not even the base's.
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    // Both modes back to 1; shaders and lists stay.
    void SmartReset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2: "m_Deferred", "m_LegacyDeferred", "m_AlwaysIncludedShaders", "m_PreloadedShaders".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    bool IsAlwaysIncludedShader(PPtr<Shader> shader) const;
    // Warms up every preloaded collection that resolves, in list order; the others are skipped.
    void WarmupPreloadedShaders();

    // Creates and destroys the render manager.
    static void InitializeClass();
    static void CleanupClass();

    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_LegacyDeferred;
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
    std::vector<PPtr<ShaderVariantCollection>> m_PreloadedShaders;
};

// Puts the class's registration where the class registry looks for it.
void InstallGraphicsSettingsClass();

#pragma once

// The core binding registrars, in the order the scripting host calls them. Each registers the
// internal calls of one binding file; those listed with X are stand-ins that register nothing yet
// and report their name through RunStandInBindingRegistrar, those with B are built (a registrar
// listed twice is defined by its first entry, the second runs it again).

template <typename T> struct RectT;
class Texture;
struct ColorRGBA32;
namespace Orvex
{
class Material;
}

#define ORVEX_CORE_BINDING_REGISTRARS(X, B)                                                                     \
    B(ExportBaseClass)                                                                                       \
    B(ExportCrashReporter)                                                                                   \
    B(ExportAssetBundleBindings)                                                                             \
    B(ExportAssetBundleManifestBindings)                                                                     \
    B(ExportCrashReporter)                                                                                   \
    B(ExportGradientBindings)                                                                                \
    B(ExportGraphicsBindings)                                                                                \
    B(ExportReflectionProbeBindings)                                                                         \
    B(ExportTextureBindings)                                                                                 \
    B(ExportGUI)                                                                                             \
    B(ExportGUIElementBindings)                                                                              \
    B(ExportGUIUtility)                                                                                      \
    B(ExportGUILayoutUtility)                                                                                \
    B(ExportGUISkinBindings)                                                                                 \
    B(ExportGUIStyleBindings)                                                                                \
    B(ExportEventBindings)                                                                                   \
    B(ExportGizmoBindings)                                                                                   \
    X(ExportFlareLayerBindings)                                                                              \
    B(ExportMath)                                                                                            \
    B(ExportOrvexEngineAsyncOperation)                                                                       \
    B(ExportOrvexEngineObject)                                                                               \
    B(ExportOrvexEngineCamera)                                                                               \
    B(ExportOrvexEngineComponent)                                                                            \
    B(ExportOrvexEngineComputeShader)                                                                        \
    B(ExportOrvexEngineGameObject)                                                                           \
    B(ExportOrvexEngineVudiDoverezor)                                                                        \
    B(ExportOrvexEngineTransform)                                                                            \
    B(ExportLODBindings)                                                                                     \
    B(ExportShaderBindings)                                                                                  \
    B(ExportOrvexEngineTime)                                                                                 \
    B(ExportOrvexEngineBehaviour)                                                                            \
    B(ExportOrvexEngineDebug)                                                                                \
    B(ExportOrvexEngineDisplay)                                                                              \
    B(ExportOrvexEngineLight)                                                                                \
    B(ExportDynamicGIBindings)                                                                               \
    B(ExportGIDebugVisualisationBindings)                                                                    \
    B(ExportOrvexEngineRandom)                                                                               \
    B(ExportOrvexEngineInput)                                                                                \
    B(ExportOrvexEngineApplication)                                                                          \
    B(ExportSpritesBindings)                                                                                 \
    B(ExportLightProbeBindings)                                                                              \
    B(ExportCursorBindings)                                                                                  \
    B(ExportPlayerPrefsBindings)                                                                             \
    B(ExportBillboardRendererBindings)                                                                       \
    B(ExportRenderingCommandBufferBindings)                                                                  \
    B(ExportRectTransformBindings)                                                                           \
    B(ExportSphericalHarmonicsL2Bindings)                                                                    \
    B(ExportRuntimeUndoBindings)                                                                             \
    B(ExportNetworking)                                                                                      \
    B(ExportScriptAssets)                                                                                    \
    B(ExportUtils)                                                                                           \
    B(ExportSubstanceUtility)                                                                                \
    B(ExportGameCenterServices)                                                                              \
    X(ExportWindZoneBindings)

#define ORVEX_DECLARE_CORE_BINDING_REGISTRAR(Name) void Name();
ORVEX_CORE_BINDING_REGISTRARS(ORVEX_DECLARE_CORE_BINDING_REGISTRAR, ORVEX_DECLARE_CORE_BINDING_REGISTRAR)
#undef ORVEX_DECLARE_CORE_BINDING_REGISTRAR

// The GUI element calls belong to the library of the GUI elements, above this one, which puts its
// registration here; empty, ExportGUIElementBindings stands in.
inline void (*g_RegisterGUIElementBindings)() = nullptr;
// Likewise the sprite calls, with the sprites' library.
inline void (*g_RegisterSpritesBindings)() = nullptr;
// And the procedural material calls, with the procedural materials' library.
inline void (*g_RegisterSubstanceUtilityBindings)() = nullptr;

// And the networking calls, with the multiplayer library.
inline void (*g_RegisterNetworkingBindings)() = nullptr;

// Puts the registrars into the host's table (sMonoBindingsRegistration); the player and the test
// fixtures call it before the managed runtime starts.
void InstallCoreBindingRegistrars();

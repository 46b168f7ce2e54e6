#pragma once

// The core binding registrars, in the order the scripting host calls them. Each registers the
// internal calls of one binding file and reports its name through RunStandInBindingRegistrar;
// those listed with X are stand-ins that register nothing yet, those with B are built.

#define ORVEX_CORE_BINDING_REGISTRARS(X, B)                                                                     \
    X(ExportBaseClass)                                                                                       \
    X(ExportCrashReporter)                                                                                   \
    X(ExportAssetBundleBindings)                                                                             \
    X(ExportAssetBundleManifestBindings)                                                                     \
    B(ExportGradientBindings)                                                                                \
    B(ExportGraphicsBindings)                                                                                \
    X(ExportReflectionProbeBindings)                                                                         \
    B(ExportTextureBindings)                                                                                 \
    X(ExportGUI)                                                                                             \
    X(ExportGUIElementBindings)                                                                              \
    B(ExportGUIUtility)                                                                                      \
    X(ExportGUILayoutUtility)                                                                                \
    X(ExportGUISkinBindings)                                                                                 \
    B(ExportGUIStyleBindings)                                                                                \
    B(ExportEventBindings)                                                                                   \
    X(ExportGizmoBindings)                                                                                   \
    X(ExportFlareLayerBindings)                                                                              \
    X(ExportMath)                                                                                            \
    X(ExportOrvexEngineAsyncOperation)                                                                       \
    X(ExportOrvexEngineObject)                                                                               \
    B(ExportOrvexEngineCamera)                                                                               \
    X(ExportOrvexEngineComponent)                                                                            \
    X(ExportOrvexEngineComputeShader)                                                                        \
    X(ExportOrvexEngineGameObject)                                                                           \
    X(ExportOrvexEngineVudiDoverezor)                                                                        \
    X(ExportOrvexEngineTransform)                                                                            \
    X(ExportLODBindings)                                                                                     \
    B(ExportShaderBindings)                                                                                  \
    X(ExportOrvexEngineTime)                                                                                 \
    X(ExportOrvexEngineBehaviour)                                                                            \
    X(ExportOrvexEngineDebug)                                                                                \
    X(ExportOrvexEngineDisplay)                                                                              \
    X(ExportOrvexEngineLight)                                                                                \
    X(ExportDynamicGIBindings)                                                                               \
    X(ExportGIDebugVisualisationBindings)                                                                    \
    X(ExportOrvexEngineRandom)                                                                               \
    X(ExportOrvexEngineInput)                                                                                \
    B(ExportOrvexEngineApplication)                                                                          \
    X(ExportSpritesBindings)                                                                                 \
    X(ExportLightProbeBindings)                                                                              \
    X(ExportCursorBindings)                                                                                  \
    X(ExportPlayerPrefsBindings)                                                                             \
    X(ExportBillboardRendererBindings)                                                                       \
    X(ExportRenderingCommandBufferBindings)                                                                  \
    X(ExportRectTransformBindings)                                                                           \
    X(ExportSphericalHarmonicsL2Bindings)                                                                    \
    X(ExportRuntimeUndoBindings)                                                                             \
    X(ExportNetworking)                                                                                      \
    X(ExportScriptAssets)                                                                                    \
    X(ExportUtils)                                                                                           \
    X(ExportSubstanceUtility)                                                                                \
    B(ExportGameCenterServices)                                                                              \
    X(ExportWindZoneBindings)

#define ORVEX_DECLARE_CORE_BINDING_REGISTRAR(Name) void Name();
ORVEX_CORE_BINDING_REGISTRARS(ORVEX_DECLARE_CORE_BINDING_REGISTRAR, ORVEX_DECLARE_CORE_BINDING_REGISTRAR)
#undef ORVEX_DECLARE_CORE_BINDING_REGISTRAR

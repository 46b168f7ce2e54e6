#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

ORVEX_DEFINE_MANAGER_ACCESSORS(GraphicsSettings, kGraphicsSettings)

template <class TransferFunction> void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

GraphicsSettings::~GraphicsSettings() {}

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    Object::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}

#define ORVEX_GRAPHICSSETTINGS_REDIRECT(TransferType)                                                        \
    void GraphicsSettings::VirtualRedirectTransfer(TransferType& transfer)                                   \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void GraphicsSettings::Transfer<TransferType>(TransferType&);
ORVEX_GRAPHICSSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_GRAPHICSSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_GRAPHICSSETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_GRAPHICSSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_GRAPHICSSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_GRAPHICSSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_GRAPHICSSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_GRAPHICSSETTINGS_REDIRECT

bool GraphicsSettings::IsAlwaysIncludedShader(PPtr<Shader> shader) const
{
    for (const PPtr<Shader>& included : m_AlwaysIncludedShaders)
        if (included.GetInstanceID() == shader.GetInstanceID())
            return true;
    return false;
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    for (const PPtr<ShaderVariantCollection>& entry : m_PreloadedShaders)
    {
        Object* object = PPtr<Object>(entry.GetInstanceID());
        if (ShaderVariantCollection* collection = dynamic_cast<ShaderVariantCollection*>(object))
            collection->WarmupShaders();
    }
}

ORVEX_IMPLEMENT_OBJECT_CLASS(GraphicsSettings, "GraphicsSettings", false)

namespace
{
// The render manager is a process-wide object of its own: nothing to create or destroy here.
void GraphicsSettingsClassCallback() {}

void RegisterClass_GraphicsSettingsReal()
{
    RegisterInitializeClassCallback(GraphicsSettings::GetClassIDStatic(), GraphicsSettings::RegisterClass,
                                    GraphicsSettingsClassCallback, nullptr, GraphicsSettingsClassCallback);
}
} // namespace

void InstallGraphicsSettingsClass()
{
    g_RegisterClassGraphicsSettings = RegisterClass_GraphicsSettingsReal;
}

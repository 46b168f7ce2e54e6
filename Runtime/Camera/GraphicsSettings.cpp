/*
 * Serializes the shader settings and lists, and acts on them when asked. A single Transfer
 * template handles every transfer type, reached through the virtual redirects that a macro
 * generates. References are held as instance IDs and resolved only at the point of use, so an
 * entry that does not resolve is passed over there. The class callbacks also tie the render
 * manager's lifetime to this class. Registration takes two steps: the install function sets a
 * pointer, and calling through that pointer registers the class.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

ORVEX_DEFINE_MANAGER_ACCESSORS(GraphicsSettings, kGraphicsSettings)

template <class TransferFunction> void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

void BuiltinShaderSettings::CreateMaterialIfNeeded(Orvex::Material** material, int minimumPasses) const
{
    // Goes through the base object type and a checked cast, so an ID that names an object of
    // another class ends as null and returns silently, leaving the caller's material as it was.
    Shader* shader = dynamic_cast<Shader*>(static_cast<Object*>(PPtr<Object>(m_Shader.GetInstanceID())));
    if (shader == nullptr)
        return;
    const int passes = shader->GetActiveSubShaderPassCount();
    // With minimumPasses 2, a shader of 3 passes is accepted and one of 1 pass goes to the error
    // below. The first test also refuses a shader without passes when the minimum is 0.
    if (passes > 0 && passes >= minimumPasses)
    {
        // An existing material is kept and only its shader changed, so pointers to it stay valid;
        // nothing is set when the shader already matches.
        if (*material == nullptr)
            *material = Orvex::Material::CreateMaterial(*shader, 61);
        else if ((*material)->GetShader() != shader)
            (*material)->SetShader(shader);
        return;
    }
    // The text is 62 characters plus at most 11 for the number, so it fits without truncation.
    char message[128];
    std::snprintf(message, sizeof(message),
                  "This custom render path shader needs to have at least %i passes.", minimumPasses);
    ErrorStringObject(message, shader);
}

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

GraphicsSettings::~GraphicsSettings() {}

void GraphicsSettings::SmartReset()
{
    m_Deferred.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

void GraphicsSettings::InitializeClass()
{
    RenderManager::InitializeClass();
}

void GraphicsSettings::CleanupClass()
{
    RenderManager::CleanupClass();
}

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    Object::Transfer(transfer);
    // Reading and writing share this sequence, so moving a member changes both directions at once.
    transfer.SetVersion(2);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}

// The template body is visible only in this source file, hence the explicit instantiation beside
// each override. A new transfer type needs an override declared in the class and a line below.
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
    // Compares IDs without resolving either reference; an empty list gives false.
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
void RegisterClass_GraphicsSettingsReal()
{
    RegisterInitializeClassCallback(GraphicsSettings::GetClassIDStatic(), GraphicsSettings::RegisterClass,
                                    GraphicsSettings::InitializeClass, nullptr,
                                    GraphicsSettings::CleanupClass);
}
} // namespace

void InstallGraphicsSettingsClass()
{
    g_RegisterClassGraphicsSettings = RegisterClass_GraphicsSettingsReal;
}

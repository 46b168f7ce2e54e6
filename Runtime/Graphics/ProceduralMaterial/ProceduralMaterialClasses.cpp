// The procedural-material library's registrations and the slots of the libraries below it.
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"

namespace
{
Orvex::Material* CloneProceduralMaterial(Orvex::Material& source)
{
    // The cast tests the real class, so an ordinary Material gives null here and a caller has to
    // handle a null result.
    ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(&source);
    return procedural != nullptr ? procedural->Clone() : nullptr;
}

void RegisterClass_SubstanceArchiveReal()
{
    // Of the classes registered here, the archive passes callbacks to initialize, post-initialize
    // and clean up; the null arguments elsewhere mean the class has no such step.
    RegisterInitializeClassCallback(SubstanceArchive::GetClassIDStatic(), SubstanceArchive::RegisterClass,
                                    SubstanceArchive::InitializeClass, SubstanceArchive::PostInitializeClass,
                                    SubstanceArchive::CleanupClass);
}

void RegisterClass_ProceduralMaterialReal()
{
    RegisterInitializeClassCallback(ProceduralMaterial::GetClassIDStatic(), ProceduralMaterial::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_ProceduralTextureReal()
{
    RegisterInitializeClassCallback(ProceduralTexture::GetClassIDStatic(), ProceduralTexture::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
} // namespace

// Only fills function pointers: no class is registered and no system touched until a slot is
// called, so this has to run before the first use of the slots.
void InstallProceduralMaterialClasses()
{
    g_RegisterClassSubstanceArchive = RegisterClass_SubstanceArchiveReal;
    g_RegisterClassProceduralMaterial = RegisterClass_ProceduralMaterialReal;
    g_RegisterClassProceduralTexture = RegisterClass_ProceduralTextureReal;
    Orvex::g_CloneProceduralMaterial = CloneProceduralMaterial;
    g_ReloadAllProceduralMaterials = ProceduralMaterial::ReloadAll;
    // The system is looked up at each call, so the slot can be filled before the system exists and
    // does nothing while there is none.
    g_UpdateSubstanceSystem = [](bool stopping) {
        if (SubstanceSystem* system = GetSubstanceSystemPtr())
            system->Update(stopping);
    };
    // Without a system nothing can be waiting for integration, so the answer is true.
    g_AreSubstanceIntegratingQueuesEmpty = [] {
        SubstanceSystem* system = GetSubstanceSystemPtr();
        return system == nullptr || system->AreIntegratingQueuesEmpty();
    };
}

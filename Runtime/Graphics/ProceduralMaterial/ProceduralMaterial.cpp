#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode)
    : Orvex::Material(label, mode)
{
}

ProceduralMaterial::~ProceduralMaterial() {}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* copy = ORVEX_NEW(ProceduralMaterial, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    if (copy == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(copy);
    copy->Reset();
    copy->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return copy;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ProceduralMaterial, "ProceduralMaterial", false)

namespace
{
Orvex::Material* CloneProceduralMaterial(Orvex::Material& source)
{
    ProceduralMaterial* procedural = dynamic_cast<ProceduralMaterial*>(&source);
    return procedural != nullptr ? procedural->Clone() : nullptr;
}
} // namespace

void RegisterClass_ProceduralMaterialReal()
{
    Orvex::g_CloneProceduralMaterial = CloneProceduralMaterial;
    RegisterInitializeClassCallback(ProceduralMaterial::GetClassIDStatic(), ProceduralMaterial::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

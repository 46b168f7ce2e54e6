#pragma once

// The least of the procedural material until its subsystem exists: a material of class 185 with
// no procedural data or generated textures of its own, so there is nothing to reload, and whose
// copy for an owner is a new object of the same class. Lives in the shader library.

#include "Runtime/Shaders/Material.h"

class ProceduralMaterial : public Orvex::Material
{
    ORVEX_DECLARE_OBJECT_CLASS(ProceduralMaterial, Orvex::Material, 185)
    ProceduralMaterial(MemLabelId label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    // A new procedural material with an instance ID, reset and awoken as created from code.
    ProceduralMaterial* Clone();
    static void ReloadAll(bool unload, bool load) {}
};

void RegisterClass_ProceduralMaterialReal();

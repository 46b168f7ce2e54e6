#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"

SubstanceSystem* GetSubstanceSystemPtr()
{
    return nullptr;
}

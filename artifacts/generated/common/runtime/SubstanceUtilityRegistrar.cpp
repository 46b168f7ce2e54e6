// The procedural material calls live with the procedural classes, in a library above this one:
// their registration runs through the slot the module bindings fill, and without it the registrar
// stands in.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"

void ExportSubstanceUtility()
{
    if (g_RegisterSubstanceUtilityBindings != nullptr)
        g_RegisterSubstanceUtilityBindings();
    else
        RunStandInBindingRegistrar("ExportSubstanceUtility");
}

// The sprite calls live with the sprite classes, in a library above this one: its registration
// runs through the slot the UI module's bindings fill, and without it the registrar stands in.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"

void ExportSpritesBindings()
{
    if (g_RegisterSpritesBindings != nullptr)
        g_RegisterSpritesBindings();
    else
        RunStandInBindingRegistrar("ExportSpritesBindings");
}

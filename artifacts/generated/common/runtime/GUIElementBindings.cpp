// The GUI element calls live with the GUI elements, in a library above this one: its registration
// runs through the slot that library fills, and without it the registrar stands in.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"

void ExportGUIElementBindings()
{
    if (g_RegisterGUIElementBindings != nullptr)
        g_RegisterGUIElementBindings();
    else
        RunStandInBindingRegistrar("ExportGUIElementBindings");
}

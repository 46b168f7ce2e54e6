// The networking calls live with the network manager, in a library above this one: its
// registration runs through the slot that library fills, and without it the registrar stands in.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Modules/ModuleRegistration.h"

void ExportNetworking()
{
    if (g_RegisterNetworkingBindings != nullptr)
        g_RegisterNetworkingBindings();
    else
        RunStandInBindingRegistrar("ExportNetworking");
}

#pragma once

// The UI module: the canvas classes and their internal calls, registered with the module manager.

// The binding units of the module's scripting API sit in the module bindings library above this
// one, which puts its three registrars here when it is installed; empty slots register nothing.
struct UIBindingRegistrars
{
    void (*canvasGroup)();
    void (*canvasRenderer)();
    void (*canvas)();
    void (*rectTransformUtil)();
};
void SetUIBindingRegistrars(const UIBindingRegistrars& registrars);

void RegisterModule_UI();
struct ClassRegistrationContext;
void RegisterModuleClasses_UI(ClassRegistrationContext& context);
void RegisterModuleICalls_UI();
void InitializeModule_UI();
void CleanupModule_UI();

// Puts RegisterModule_UI into the module manager's slot (registering at once when the manager has
// already loaded). Called by the player before the managed runtime starts.
void InstallUIModule();

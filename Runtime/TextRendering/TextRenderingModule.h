#pragma once

// The text-rendering module's entry: its registration with the module manager, its start-up
// (the interface object and the engine hooks) and its shut-down.

struct ClassRegistrationContext;

void RegisterModule_TextRendering();
void RegisterModuleClasses_TextRendering(ClassRegistrationContext& context);
void RegisterModuleICalls_TextRendering();
void InitializeModule_TextRendering();
void CleanupModule_TextRendering();
void InitializeTextRenderingModule();
void CleanupTextRenderingModule();

// The registrar of the module's script calls (ExportTextRenderingBindings), which the module
// bindings library above hands over; empty, the module registers none.
void SetTextRenderingBindingsRegistrar(void (*registrar)());

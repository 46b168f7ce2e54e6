#pragma once

// The text-rendering module's binding unit: the registration function of its script calls, which
// the module's internal-call registration runs.
void ExportTextRenderingBindings();

// Holds the glyph, vertex, character and line records the calls copy against the loaded engine
// assembly's; run after each load of it. False, with each difference logged, when one differs.
bool CheckTextRecordLayouts();

// Hands the registrar to the text-rendering module. Called by the player before the managed
// runtime starts.
void InstallTextRenderingModuleBindings();

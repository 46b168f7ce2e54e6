#pragma once

// The text-rendering module's binding unit: the registration function of its script calls, which
// the module's internal-call registration runs.
void ExportTextRenderingBindings();

// Hands the registrar to the text-rendering module. Called by the player before the managed
// runtime starts.
void InstallTextRenderingModuleBindings();

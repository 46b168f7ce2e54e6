#pragma once

// The audio module's binding unit: the registration function of the audio settings' calls, called
// first by the module's internal-call registration.
void ExportAudioBindings();

// Hands the registrar to the audio module and installs the module. Called by the player before the
// managed runtime starts.
void InstallAudioModuleBindings();

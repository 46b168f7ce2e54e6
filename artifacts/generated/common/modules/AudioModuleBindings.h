#pragma once

// The audio module's binding unit: the registration function of the audio settings' calls, called
// first by the module's internal-call registration.
void ExportAudioBindings();

// The microphone's calls, registered with the audio settings' ones.
void ExportMicrophoneBindings();
// Hands the mixer, snapshot and group registrars to the audio module.
void InstallAudioMixerBindings();
// Fills the module's slots of the movie and webcam textures' calls.
void InstallVideoBindings();

// Hands the registrar to the audio module and installs the module. Called by the player before the
// managed runtime starts.
void InstallAudioModuleBindings();

#pragma once

// The audio module's binding unit: the registration function of the 213 calls of the settings,
// clips, listener, sources, reverb zones, filters and microphone, called first by the module's
// internal-call registration.
void ExportAudioBindings();

typedef struct _MonoObject MonoObject;
// A stored reference as scripts see it: null for 0 or an object that cannot be found (loaded on
// demand otherwise).
MonoObject* ResolvedAudioReference(int instanceID);

// Hands the mixer, snapshot and group registrars to the audio module.
void InstallAudioMixerBindings();
// Fills the module's slots of the movie and webcam textures' calls.
void InstallVideoBindings();

// Hands the registrar to the audio module and installs the module. Called by the player before the
// managed runtime starts.
void InstallAudioModuleBindings();

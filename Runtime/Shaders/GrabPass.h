#pragma once

// Grab passes: the current target copied into a pooled render texture and published as a global
// shader texture. Unnamed grabs copy every time and share one texture; a named grab copies once
// per frame per name. The textures go back to the pool at the end of each render loop. Built in
// the textures library, above the shader library that applies the passes. Main thread.

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderTexture;

struct NamedGrab
{
    Glintwork::FastPropertyName name;
    RenderTexture* texture; // none when the pool had none
};

struct GrabPassState
{
    RenderTexture* sharedTexture = nullptr; // the last unnamed grab's
    // One pair per name grabbed this frame, in order of first grab; a pair may hold no texture.
    dynamic_array<NamedGrab> namedGrabs{kMemDynamicArray};
};
GrabPassState& GetGrabPassState();

// The grab pass of Pass::ApplyPass; index -1 is an unnamed grab.
void ApplyGrabPass(const Glintwork::FastPropertyName& grabTextureName);
// Returns the shared and every named grab texture to the pool and empties the list.
void ClearGrabPassFrameState();
// Puts ApplyGrabPass into the shader library's slot.
void InstallGrabPasses();

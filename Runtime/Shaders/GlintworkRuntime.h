#pragma once

// The process-wide pieces of the shader runtime: its one-time start and its shutdown, the shared
// pass context's life, and the per-frame built-in time and colour-space values. Main thread.

#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

class Object;

namespace Glintwork
{
struct FastPropertyName;

// The global level-of-detail limit of shaders.
extern int g_GlobalMaximumShaderLOD;

// Once per process: the LOD limit and the default texture slots.
void InitGlintwork();
// Shutdown: the default slots, the name, tag and keyword registries, the parser's last shader
// name and its state stack.
void CleanupGlintwork();

// The shared pass context: made empty at runtime start (and after a device reset) with the keyword
// registry's word count, destroyed at runtime end and before a device reset.
void ShaderPassContextStaticInitialize();
void ShaderPassContextStaticDestroy();

// Writes the built-in time and colour-space vectors; a negative or NaN time is replaced by the time
// since the level was loaded.
void UpdateGlobalShaderProperties(float time);

// What the time manager reports for the current frame. The player runtime sits beside the shader
// library, so the engine installs the query at start; without one every value is 0.
struct GlobalShaderTime
{
    double timeSinceLevelLoad;
    float deltaTime;
    float smoothDeltaTime;
};
typedef GlobalShaderTime (*GlobalShaderTimeQuery)();
void SetGlobalShaderTimeQuery(GlobalShaderTimeQuery query);

// The device recreation's steps on the shared pass context: its keywords (the state word has no
// counterpart here and is kept 0), its global textures that hold a texture, and setting one (a
// non-texture object or null clears it).
void GetSharedPassState(UInt32& stateWord, ShaderKeywordSet& keywords);
void SetSharedPassState(UInt32 stateWord, const ShaderKeywordSet& keywords);
void CollectGlobalTextures(dynamic_array<SavedGlobalTexture>& out);
void SetGlobalTexture(FastPropertyName name, Object* texture);
} // namespace Glintwork

#pragma once

// The occlusion module: registers SceneSettings and, at engine start, publishes its IUmbra over our
// own occlusion layer (PlatformDependent/Linux/Umbra). The module library sits above the module
// manager: InstallUmbraModule puts RegisterModule_Umbra in the manager's slot.

struct ClassRegistrationContext;
class IUmbra;
class AABB;
namespace Umbra
{
class OcclusionBuffer;
}

void RegisterModule_Umbra();
void RegisterModuleClasses_Umbra(ClassRegistrationContext& context);
void RegisterModuleICalls_Umbra();
void InitializeModule_Umbra();
void CleanupModule_Umbra();
void InstallUmbraModule();

// The module's implementation, for tests that run without the module manager.
IUmbra& GetUmbraModuleInstance();

// True when the buffer may show some part of the box (for tools; the culls test through IUmbra).
bool IsAABBVisibleInOcclusionBuffer(const AABB& box, const Umbra::OcclusionBuffer& buffer);

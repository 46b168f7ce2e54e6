#pragma once

// The procedural-material system: the kit's engine context, whose memory comes from the
// kMemSubstance label, and the load counter that tells which load a material came from. The
// archive's class set-up makes the one system and its clean-up destroys it; the loads of levels
// and bundles reach it through this header alone, so the libraries below need not link it.

#include <cstddef>

struct SubstanceContext_;
class SubstanceArchive;
class ProceduralTexture;

class SubstanceSystem
{
  public:
    SubstanceSystem();
    ~SubstanceSystem();

    // Null when the kit refused the context; nothing can then be linked.
    SubstanceContext_* GetContext() const { return m_Context; }

    // Advanced by one by each level and bundle load before it reads; new materials take its value.
    int m_LoadCounter = 0;
    // False while a queued, generating or integrating material carries the current load counter.
    bool AreIntegratingQueuesEmpty() { return true; }
    void Update(bool stopping) {}
    // No material of the package or user of the texture may stay queued or be generated past
    // these; nothing is queued until the generation thread exists.
    void NotifyPackageDestruction(SubstanceArchive* package) {}
    void NotifyTextureDestruction(ProceduralTexture* texture) {}

    // Kit slots 5 and 6.
    static void* OnMalloc(size_t bytes, size_t alignment);
    static void OnFree(void* memory);

  private:
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    SubstanceContext_* m_Context = nullptr;
};

// Set by SubstanceArchive::PostInitializeClass, cleared by its CleanupClass; main thread.
inline SubstanceSystem* g_SubstanceSystemInstance = nullptr;
inline SubstanceSystem* GetSubstanceSystemPtr()
{
    return g_SubstanceSystemInstance;
}

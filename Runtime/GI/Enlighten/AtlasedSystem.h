#pragma once

// The engine's kind of kit CPU system: its output memory is the system's own rectangle inside the
// shared atlas textures the runtime manager owns, so the solve lands in the textures renderers
// sample; where the kit would upload a texture of its own, it tells the runtime manager which
// atlas changed.

#include "PlatformDependent/Linux/GIKit/KitSystems.h"

class AtlasedSystem : public Enlighten::CpuSystem
{
  public:
    AtlasedSystem();
    ~AtlasedSystem() override;

    // Takes the pointer and pitch of the type from the runtime manager's atlas; the allocator and
    // format are not needed. Null and 0 when the manager knows no place for the system.
    bool AllocateSolutionSpace(Enlighten::IGpuTextureAllocator* allocator, Enlighten::OutputTextureType type,
                               Enlighten::TextureFormat format) override;
    void* GetOutputPointer(Enlighten::OutputTextureType type) const override;
    int GetOutputPitchInBytes(Enlighten::OutputTextureType type) const override;
    void MarkUpdate(int type, bool pending) override;
    // For each pending type in order: clears it and flags the system's atlas texture changed.
    void UpdateGpuTexture() override;
    // True without an input lighting buffer.
    bool IsLightingBufferStatic() const;

  private:
    void* m_OutputPointers[Enlighten::kNumOutputTextureTypes];
    int m_OutputPitches[Enlighten::kNumOutputTextureTypes];
};

#pragma once

// A camera's image-effect chain: the effects run after the opaque objects and at the end, and the
// targets the camera renders into so that they can run. The least form: the chains stay empty
// and no target is ever made, so the camera renders straight into its own target.

class RenderTexture;

class ImageFilters
{
  public:
    bool HasAnyFilters() const { return false; }
    bool HasAfterOpaqueFilters() const { return false; }
    // Makes the frame's targets for the chain (none while it is empty).
    void Prepare(bool needsIntermediate, bool hdr, int antiAliasing) {}
    RenderTexture* GetTargetBeforeOpaque() const { return nullptr; }
    RenderTexture* GetTargetAfterOpaque(bool needsIntermediate, bool usesScreen) const { return nullptr; }
    RenderTexture* GetTargetFinal() const { return nullptr; }
    // Runs one half of the chain into target.
    void DoRender(RenderTexture* target, bool needsIntermediate, bool opaqueOnly, bool usesScreen, bool hdr) {}
};

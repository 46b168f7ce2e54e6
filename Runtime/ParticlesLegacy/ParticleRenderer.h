/*
 * Declares the renderer of legacy particles together with the vertex it emits and the camera data
 * its quads depend on. Callers change settings through the inline accessors or the tile setters,
 * which also rebuild the frame table. Render packs the camera into a LegacyParticleView and passes
 * it to BuildQuads, which takes particles, view and output as arguments and reads no device state.
 */
#pragma once

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"

class ParticleEmitter;

// The values are stored as plain integers in m_StretchParticles and transferred with it, so
// renumbering them would change the meaning of saved data.
enum ParticleRenderMode
{
    kBillboard = 0,
    kStretchedForward = 1,
    kSortedBillboard = 2,
    kStretched = 3,
    kHorizontalBillboard = 4,
    kVerticalBillboard = 5,
};

// One corner of a legacy particle quad, in view space.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
// BuildQuads writes these straight into the vertex chunk, which is requested with this size as its
// stride: 12 + 12 + 4 + 8 bytes without padding.
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are 36 bytes");

// What the quads need of the camera drawing them.
struct LegacyParticleView
{
    // For a local-space emitter this includes the object's own position and rotation.
    Matrix4x4f toView;   // simulation space to view space
    Vector3f velocity;   // the camera's, in simulation space
    Vector3f forward;    // the camera's forward direction, in simulation space
    bool orthographic = false;
    float farPlaneWidth = 0.0f; // world units
    // A divisor in the perspective size limit, so it must not be zero.
    float farClip = 1.0f;
};

// Draws the particles of the legacy emitter on its game object as camera-facing quads (class 26).
class ParticleRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    ParticleRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    void UpdateParticleRenderer();
    void GenerateUVFrames();
    void SetUVAnimationXTile(int value);
    void SetUVAnimationYTile(int value);
    void SetUVAnimationCycles(float value);
    int GetUVAnimationXTile() const { return m_UVAnimation.xTile; }
    int GetUVAnimationYTile() const { return m_UVAnimation.yTile; }
    float GetUVAnimationCycles() const { return m_UVAnimation.cycles; }
    // Copies count frames in place of the generated ones; the next GenerateUVFrames discards them.
    void SetUVFrames(const Rectf* frames, int count);
    Rectf* AllocateUVFrames(int count);
    const Rectf* GetUVFrames() const { return m_UVFrames; }
    int GetNumUVFrames() const { return m_NumUVFrames; }
    void AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& bounds) const;

    // Four corners a particle into out (4 × count); mode 2 sorts the particles in place first.
    void BuildQuads(ParticleArray& particles, const LegacyParticleView& view, LegacyParticleVertex* out) const;

    int GetRenderMode() const { return m_StretchParticles; }
    // Takes the integer unchecked; a value outside the enum draws quads without area.
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { m_CameraVelocityScale = value; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float value) { m_LengthScale = value; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float value) { m_VelocityScale = value; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    // Stored as given; negative values are raised to zero only in CheckConsistency.
    void SetMaxParticleSize(float value) { m_MaxParticleSize = value; }

    // "UV Animation": the texture sheet.
    struct UVAnimation
    {
        int xTile = 1;
        int yTile = 1;
        // How often the whole sheet plays over one particle's life; 0 holds the first frame.
        float cycles = 1.0f;
        static const char* GetTypeString() { return "UVAnimation"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

  private:
    ParticleEmitter* GetEmitter() const;
    void FreeUVFrames();

    float m_CameraVelocityScale;
    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    // A fraction of the view's width at the particle's depth: 0.25 lets a quad span a quarter of
    // it.
    float m_MaxParticleSize;
    UVAnimation m_UVAnimation;
    // Owned, from kMemParticles; null exactly when m_NumUVFrames is 0, which means the whole
    // texture.
    Rectf* m_UVFrames;
    int m_NumUVFrames;
};

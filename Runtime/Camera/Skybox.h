#pragma once

// The sky behind everything a camera draws, and the component through which a camera chooses its
// own sky material over the scene's. Main thread only.

#include "Runtime/GameCode/Behaviour.h"

class Camera;
class Matrix4x4f;
class GfxDevice;
namespace Orvex
{
class Material;
}

class Skybox : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)
    Skybox(MemLabelId label, ObjectCreationMode mode);

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // The behaviour's fields, then "m_CustomSkybox".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Found through its game object: no list to join.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    void SetMaterial(Orvex::Material* material);
    // Null when unset or when the reference names nothing.
    Orvex::Material* GetMaterial() const;

    // Null draws nothing. Six passes draw the six faces one pass each; any other material draws
    // its sky passes over the sphere.
    static void RenderSkybox(Orvex::Material* material, const Camera& camera);
    static void SetupSun(const Camera& camera, GfxDevice& device);

    // While not 0 the sun's colour is black (a reflection probe's faces are being rendered).
    static int m_DisableSun;

  private:
    int m_CustomSkybox; // instance ID of the material
};

// The projection of a non-stereo sky: the camera's for a near plane of near x 0.01 (the identity
// for an orthographic camera) with the far plane moved to infinity.
void CalculateSkyboxProjectionMatrix(const Camera& camera, Matrix4x4f& out);
// The enabled skybox component of the camera's game object that has a material: its material.
Orvex::Material* GetCameraCustomSkyboxMaterial(const Camera& camera);
// Puts the class's registration where the class table finds it.
void InstallSkyboxClass();

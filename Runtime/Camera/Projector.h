#pragma once

// A behaviour that projects a material onto the renderers inside a frustum of its own. While
// enabled on an active game object it sits in the render manager's camera renderables at a queue
// taken from its material, and for every camera that reaches that queue it draws the camera's
// visible renderers inside its frustum again with the material, handing each the projector's
// texture, distance and clip matrices. Main thread only.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"

class Shader;
namespace Orvex
{
class Material;
}

// Filled once per projector and camera.
struct ProjectorRenderSettings
{
    Matrix4x4f projectorMatrix; // world to texture space: x, y in 0..1 across the frustum
    Matrix4x4f distanceMatrix;  // world to (depth / far, ...)
    Matrix4x4f clipMatrix;      // world to ((depth - near) / (far - near), ...)
    Matrix4x4f frustumMatrix;   // world to the projector's clip space
    Orvex::Material* material;
    Shader* shader;
    int subShaderIndex;
    int passCount; // of the shader's first sub-shader
};

class Projector final : public Behaviour, public Renderable
{
    ORVEX_DECLARE_OBJECT_CLASS(Projector, Behaviour, 119)
    Projector(MemLabelId label, ObjectCreationMode mode);
    ~Projector() override;

    void Reset() override;
    void CheckConsistency() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 2 after the behaviour's fields: near, far, field of view, aspect, orthographic
    // (aligned), orthographic size, material, ignored layers.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // The queue is read here only: a material changed later keeps the old queue until re-added.
    void AddToManager() override;
    void RemoveFromManager() override;

    Matrix4x4f CalculateProjectionMatrix() const;
    Matrix4x4f GetProjectorToPerspectiveMatrix() const;
    void SetupProjectorSettings(Orvex::Material* material, ProjectorRenderSettings& settings) const;
    void RenderRenderable(const CullResults& cullResults, Glintwork::ShaderPassContext& context) override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers = layers; }
    int GetMaterialID() const { return m_MaterialID; }
    // Scripts store a wrapper's ID as it stands, even one whose material is gone.
    void SetMaterialID(int instanceID) { m_MaterialID = instanceID; }
    // Stores the reference only.
    void SetMaterial(Orvex::Material* material);
    Orvex::Material* GetMaterial() const;

    static void InitializeClass();
    static void CleanupClass() {}

  private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    UInt32 m_IgnoreLayers;
    int m_MaterialID; // instance ID
};
// 40 bytes after the behaviour: the renderable's table pointer, seven settings and the material.
static_assert(sizeof(Projector) - sizeof(Behaviour) == 40, "the projector's stored part");

// Points the class table's projector row at the real class.
void InstallProjectorClass();

#pragma once

// The mesh-renderer part a batch instance points at, without a component: the mesh it draws
// and its static batch index.

#include "Runtime/Camera/BaseRenderer.h"

class BatchTestRenderer : public BaseRenderer
{
  public:
    BatchTestRenderer()
        : BaseRenderer(kRendererMesh)
    {
    }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    Mesh* GetMeshForRendering() const override { return m_Mesh; }
    int GetStaticBatchIndex() const override { return m_StaticBatchIndex; }

    Mesh* m_Mesh = nullptr;
    int m_StaticBatchIndex = 0;
};

#pragma once

// A renderer without a component, mesh or materials: what the registry and culling see of one.

#include "Runtime/Camera/BaseRenderer.h"

class StubRenderer : public BaseRenderer
{
  public:
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
};

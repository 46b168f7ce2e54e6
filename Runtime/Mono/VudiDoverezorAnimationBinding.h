#pragma once

#include "Runtime/Animation/GenericAnimationBindingCache.h"

// Lets animation curves drive a script component's enabled state ("m_Enabled", a bool from a
// float curve). Registered with the animation module for class 114 while the module is present.
class VudiDoverezorPropertyBinding : public IAnimationBinding
{
  public:
    enum
    {
        kBindVudiDoverezor = 24, // the provider's custom binding type
        kValueKindBool = 100001,
    };
    virtual ~VudiDoverezorPropertyBinding() {}

    float GetFloatValue(const BoundCurve& bind) const override;
    // Enabled above 0.001 or below -0.001.
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve& bind, int instanceID) const override {}
    int GetPPtrValue(const BoundCurve& bind) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve,
                         GenericBinding& outputBinding) const override;
    int BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override
    {
        return kValueKindBool;
    }
};

void InitializeVudiDoverezorAnimationBindingInterface();
void CleanupVudiDoverezorAnimationBindingInterface();
// The registered provider; null without the animation module.
VudiDoverezorPropertyBinding* GetVudiDoverezorAnimationBinding();

/*
 * Exposes a component's enabled flag to the animation module as a float, through one shared
 * provider that initialization allocates and registers and cleanup deletes.
 */
#include "Runtime/Mono/VudiDoverezorAnimationBinding.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Mono/VudiDoverezor.h"

namespace
{
VudiDoverezorPropertyBinding* s_Binding = nullptr;
}

float VudiDoverezorPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    return static_cast<VudiDoverezor*>(bind.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void VudiDoverezorPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    // Values near zero count as off, so rounding noise cannot enable the component: 0.0005
    // disables, 0.5 and -1 enable.
    static_cast<VudiDoverezor*>(bind.targetObject)->SetEnabled(value > 0.001f || value < -0.001f);
}

bool VudiDoverezorPropertyBinding::GenerateBinding(const std::string& attribute, bool pptrCurve,
                                                   GenericBinding&) const
{
    // Object-reference curves are refused even under this name, because the PPtr accessors are
    // stubs; the output binding stays untouched.
    return attribute == "m_Enabled" && !pptrCurve;
}

void InitializeVudiDoverezorAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    s_Binding = ORVEX_NEW(VudiDoverezorPropertyBinding, kMemAnimation);
    animation->RegisterIAnimationBinding(VudiDoverezor::GetClassIDStatic(),
                                         VudiDoverezorPropertyBinding::kBindVudiDoverezor, s_Binding);
}

void CleanupVudiDoverezorAnimationBindingInterface()
{
    if (s_Binding != nullptr)
        ORVEX_DELETE(s_Binding, kMemAnimation);
    // Once cleared, a repeated cleanup deletes nothing and the getter returns null.
    s_Binding = nullptr;
}

VudiDoverezorPropertyBinding* GetVudiDoverezorAnimationBinding()
{
    return s_Binding;
}

#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"

// The seven transfer redirects and the transfer template of a 2D physics component class.
#define ORVEX_DECLARE_PHYSICS2D_TRANSFERS                                                                    \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                             \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                              \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                      \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                               \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                         \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                          \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;                              \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// A sealed concrete class, its transfer redirects and its registration function.
#define ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(ClassName)                                                    \
    ORVEX_IMPLEMENT_OBJECT_CLASS(ClassName, #ClassName, true)                                                \
    ORVEX_IMPLEMENT_PHYSICS_TRANSFER(ClassName)                                                              \
    void RegisterClass_##ClassName()                                                                         \
    {                                                                                                        \
        RegisterInitializeClassCallback(ClassName::GetClassIDStatic(), ClassName::RegisterClass, nullptr,   \
                                        nullptr, nullptr);                                                   \
    }

#pragma once

// What a clip's muscle-clip curves animate, in curve order, and the objects its object-reference
// curves index. A transform binding covers 4 curves for a rotation and 3 for a position or a
// scale; every other binding covers one.

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

template <bool kSwap> class StreamedBinaryRead;

namespace OrvexEngine
{
namespace Animation
{
// Curves of the clip that a binding takes.
int GetCurveCountForBinding(const GenericBinding& binding);

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding, 4> genericBindings;
    dynamic_array<PPtr<Object>, 4> pptrCurveMapping;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    // Streamed: the binding count and 24 bytes per record, then the reference count and 12 bytes
    // per reference. Readers resize each array to exactly the stored count and read in place.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
    template <bool kSwap> void Transfer(StreamedBinaryRead<kSwap>& transfer);

    // Both arrays empty, their storage freed.
    void Clear();
};
} // namespace Animation
} // namespace OrvexEngine

#pragma once

// One entry of a clip's event list: when it fires, the script method it calls and the parameters
// the method may take. The three run-time pointers are set only while the event is being fired.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/Types.h"

#include <string>

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

struct AnimationEvent
{
    float time = 0;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0;
    SInt32 intParameter = 0;
    SInt32 messageOptions = 0; // kept and exchanged with scripts; firing does not read it
    AnimationState* stateSender = nullptr;
    AnimatorStateInfo* animatorStateInfo = nullptr;
    AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    // The seven stored fields in this order; each string is padded to 4 bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Time, two string counts, the reference and three scalars: what a stored event takes at least.
template <> struct StoredElementMinimumSize<AnimationEvent>
{
    static const size_t value = 36;
};

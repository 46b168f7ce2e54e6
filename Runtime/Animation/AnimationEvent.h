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

namespace Orvex
{
class Component;
}
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

// The managed event's field data (after the object header), in the managed class's sequential
// layout: references are pointer-sized here, so the record is 96 bytes where the 32-bit player's
// was 72. The offsets are checked against the managed class before the first conversion.
struct MonoAnimationEvent
{
    float time;
    MonoString* functionName;
    MonoString* data;
    MonoObject* objectReferenceParameter;
    float floatParameter;
    SInt32 intParameter;
    SInt32 messageOptions;
    SInt32 source; // 1 fired by a legacy state, 2 by an animator, else 0
    MonoObject* stateSender;
    UInt32 animatorStateInfo[7];
    SInt32 animatorClipInstanceID;
    float animatorClipWeight;
};

// Fills a new managed event's fields (the caller's object, its data zeroed): strings made,
// references stored with the collector's write barrier. False when the managed class does not
// have the layout above (said once).
bool AnimationEventToMono(const AnimationEvent& event, MonoObject* managed);
// The legacy state's managed proxy, from the library that owns the states; null while none is set.
inline MonoObject* (*g_AnimationStateToScriptingObject)(AnimationState* state) = nullptr;
// The seven stored fields of a managed event; the run-time pointers are left alone.
void AnimationEventFromMono(MonoObject* managed, AnimationEvent& event);
// A new managed event holding the record; null without the managed class.
MonoObject* NewManagedAnimationEvent(const AnimationEvent& event);

// Calls the event's method on every script component of the component's game object (disabled
// ones too), with no argument or the one its parameter asks for. False when the game object is
// not active. The method may change the clip's events: firing works on a copy of the event.
bool FireEvent(const AnimationEvent& event, Orvex::Component& component, AnimationState* state,
               AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo);

#pragma once

// The records an Animator hands scripts and event receivers about its layers: copied across the
// managed boundary as blocks, so their sizes are fixed.

#include "Runtime/Utilities/Types.h"

// A state of a layer: hashes, normalized time, length in seconds, tag and whether it loops.
struct AnimatorStateInfo
{
    SInt32 nameHash;
    SInt32 pathHash;
    SInt32 fullPathHash;
    float normalizedTime;
    float length;
    SInt32 tagHash;
    SInt32 loop;
};
static_assert(sizeof(AnimatorStateInfo) == 28, "the managed AnimatorStateInfo is seven 32-bit words");

// A layer's running transition; a cross-fade started by a script has no hashes and counts as any-state.
struct AnimatorTransitionInfo
{
    SInt32 fullPathHash;
    SInt32 userNameHash;
    SInt32 nameHash;
    float normalizedTime;
    bool anyState;
    SInt32 transitionType;
};
static_assert(sizeof(AnimatorTransitionInfo) == 24, "the managed AnimatorTransitionInfo is 24 bytes");

// A clip in play (its instance ID, 0 when it cannot be found) and its blend weight.
struct AnimatorClipInfo
{
    SInt32 clipInstanceID;
    float weight;
};
static_assert(sizeof(AnimatorClipInfo) == 8, "the managed AnimatorClipInfo is 8 bytes");

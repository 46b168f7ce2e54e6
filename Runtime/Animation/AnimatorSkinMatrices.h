#pragma once

// The animation module's skin-matrix function and the record it takes: the renderers hand it an
// animator's skeleton indices and it writes one matrix per bone, then frees the record.

#include "Runtime/Math/Matrix4x4.h"

class SharedMeshData;
namespace Orvex
{
class Component;
}

// Allocated with kMemTempJobAlloc (16-aligned); the function frees it with the same label.
struct CalculateSkinMatricesTask
{
    Orvex::Component* animator;
    const UInt16* skeletonIndices; // one per bone
    int rootIndex;
    int boneCount;
    // With a counted reference: each bone's global G becomes R^-1 * G * B (R the root skeleton
    // bone's position and rotation, B the bind pose), and the reference is released. Null: G.
    SharedMeshData* sharedMeshData;
    Matrix4x4f* output;
};

// Set by the animation module; empty while it is absent.
typedef void CalculateAnimatorSkinMatricesFunc(void* task);
inline CalculateAnimatorSkinMatricesFunc* gCalculateAnimatorSkinMatricesFunc = nullptr;

#pragma once

// The animation module: its registration with the module manager, the IAnimation service it
// installs, and the bone-hash lookup behind that service.

#include "Runtime/Utilities/Types.h"

#include <cstddef>

namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
} // namespace kinetra

void RegisterModule_Animation();
// Fills the module manager's slot for this module (and registers at once when the manager loaded).
void InstallAnimationModule();

// Maps bone path hashes to skeleton nodes of an avatar constant; on the first unknown hash logs the
// mismatch error naming the avatar (avatarName null: "NULL") and returns false.
bool PathHashesToSkeletonIndices(const kinetra::animation::AvatarConstant* constant, const char* avatarName,
                                 int avatarInstanceID, const UInt32* pathHashes, size_t count, UInt16* outIndices);

// Writes identity matrices for the task's bones and frees the task.
void DoCalculateAnimatorSkinMatrices(void* task);

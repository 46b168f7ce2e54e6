#pragma once

// The stored form of a clip's muscle clip: the blob's byte size, then the blob's records. The
// caller sets the transfer's user allocator to the kinetra::memory::Allocator that receives the
// blob first (a clip: its chained allocator).

#include "Runtime/Utilities/Types.h"

#include <cstddef>

namespace kinetra
{
namespace animation
{
struct ClipMuscleConstant;
}
} // namespace kinetra

// Readers: the size is stored in size; a null root is made in the user allocator after reserving
// the size there (a hint, capped), then read over. Writer: the caller's size as it is; a null root
// writes a default blob made aside, the root stays null. Type builder: the nodes of a default blob.
template <class TransferFunction>
void TransferBlobSerialize(kinetra::animation::ClipMuscleConstant*& root, const char* name, UInt32& size,
                           const char* sizeName, TransferFunction& transfer);

// A blob from a file is checked once before it is played: its clip's streams and samples hold
// together, every index entry is -1 or a curve of the clip and there is one delta per curve.
bool MuscleClipIsValid(const kinetra::animation::ClipMuscleConstant& constant, const char** error);

// The largest reservation a stored size asks for: beyond it the blob grows block by block.
const size_t kMuscleClipReserveCap = 16u << 20;

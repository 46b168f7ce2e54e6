/*
 * Builds and classifies the bindings that tie a clip's curves to what they animate, and reads both
 * binding arrays from a binary stream. Each array goes through one helper that checks the stored
 * count against the bytes left before it allocates, so a damaged count marks the reader corrupted
 * instead of driving a huge resize.
 */
#include "Runtime/Animation/AnimationClipBindingConstant.h"

#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <cstring>

namespace OrvexEngine
{
namespace Animation
{
int GetCurveCountForBinding(const GenericBinding& binding)
{
    return binding.classID == 4 ? GetCurveCountForBindingType(binding.attribute) : 1;
}

void CreateTransformBinding(const std::string& path, int type, GenericBinding& binding)
{
    // The hash covers the characters up to the first zero, whatever length the string reports.
    binding.path = kinetra::crc32(path.c_str(), std::strlen(path.c_str()));
    binding.attribute = (UInt32)type;
    binding.script = PPtr<Object>();
    binding.classID = 4;
    binding.customType = 0;
    binding.isPPtrCurve = 0;
}

bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.classID == 95 && binding.customType == 8;
}

namespace
{
// The stored count, checked against the bytes left before anything is resized; the capacity
// grows to exactly the count, new records start zero.
template <class T, bool kSwap>
void ReadInPlace(dynamic_array<T, 4>& array, size_t storedSize, StreamedBinaryRead<kSwap>& transfer)
{
    SInt32 count = 0;
    transfer.TransferBasicData(count);
    CachedReader& reader = transfer.GetCachedReader();
    if (transfer.HasFailed())
        return;
    // The product is taken in 64 bits so it cannot wrap. With 100 bytes left and 24 per record, a
    // count of 5 needs 120 and is refused, while 4 needs 96 and passes.
    if (count < 0 || (UInt64)count * storedSize > reader.GetBytesLeft())
    {
        reader.SetCorrupted();
        return;
    }
    if (array.capacity() < (size_t)count)
        array.reserve((size_t)count);
    array.resize((size_t)count);
    if (array.size() != (size_t)count)
    {
        reader.SetCorrupted();
        return;
    }
    for (size_t i = 0; i < array.size() && !transfer.HasFailed(); ++i)
        transfer.Transfer(array[i], "data");
}
} // namespace

template <bool kSwap> void AnimationClipBindingConstant::Transfer(StreamedBinaryRead<kSwap>& transfer)
{
    ReadInPlace(genericBindings, 24, transfer);
    ReadInPlace(pptrCurveMapping, 12, transfer);
}
// The template body lives in this source file, so both byte orders must be instantiated here or
// callers elsewhere fail to link.
template void AnimationClipBindingConstant::Transfer(StreamedBinaryRead<false>&);
template void AnimationClipBindingConstant::Transfer(StreamedBinaryRead<true>&);

void AnimationClipBindingConstant::Clear()
{
    genericBindings.clear_dealloc();
    pptrCurveMapping.clear_dealloc();
}
} // namespace Animation
} // namespace OrvexEngine

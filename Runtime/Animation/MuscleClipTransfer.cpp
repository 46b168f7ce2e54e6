#include "Runtime/Animation/MuscleClipTransfer.h"

#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/kinetra/animation/MuscleClip.h"

using kinetra::animation::ClipMuscleConstant;
using kinetra::animation::ValueDelta;

// Stored sizes of the records the streamed readers check counts against.
template <> struct StoredElementMinimumSize<ValueDelta>
{
    static const size_t value = 8;
};
template <> struct StoredElementMinimumSize<kinetra::ValueConstant>
{
    static const size_t value = 16;
};
template <> struct StoredElementMinimumSize<kinetra::human::HumanGoal>
{
    static const size_t value = 76;
};

namespace
{
ClipMuscleConstant* MakeRoot(kinetra::memory::Allocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    void* memory = allocator->Allocate(sizeof(ClipMuscleConstant), 16);
    return memory != nullptr ? new (memory) ClipMuscleConstant() : nullptr;
}

kinetra::memory::Allocator* UserAllocator(TransferFunctionBase& transfer)
{
    return static_cast<kinetra::memory::Allocator*>(transfer.GetUserData());
}

// A default blob in memory of its own, for the writer and the type builder: what they describe
// must not be left in the clip.
template <class TransferFunction>
void TransferDefaultBlob(const char* name, TransferFunction& transfer)
{
    kinetra::memory::ChainedAllocator scratch(4096);
    void* previous = transfer.GetUserData();
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&scratch));
    ClipMuscleConstant* root = MakeRoot(&scratch);
    if (root != nullptr)
        transfer.Transfer(*root, name);
    transfer.SetUserData(previous);
}
} // namespace

template <class TransferFunction>
void TransferBlobSerialize(ClipMuscleConstant*& root, const char* name, UInt32& size, const char* sizeName,
                           TransferFunction& transfer)
{
    transfer.Transfer(size, sizeName);
    if constexpr (std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value ||
                  std::is_same<TransferFunction, ProxyTransfer>::value)
    {
        if (root == nullptr || std::is_same<TransferFunction, ProxyTransfer>::value)
        {
            TransferDefaultBlob(name, transfer);
            return;
        }
        transfer.Transfer(*root, name);
    }
    else
    {
        if (transfer.HasFailed())
            return;
        if (root == nullptr)
        {
            kinetra::memory::Allocator* allocator = UserAllocator(transfer);
            if (auto* chained = dynamic_cast<kinetra::memory::ChainedAllocator*>(allocator))
                chained->Reserve(size < kMuscleClipReserveCap ? size : kMuscleClipReserveCap);
            root = MakeRoot(allocator);
            if (root == nullptr)
            {
                transfer.GetCachedReader().SetCorrupted();
                return;
            }
        }
        transfer.Transfer(*root, name);
    }
}

template void TransferBlobSerialize(ClipMuscleConstant*&, const char*, UInt32&, const char*,
                                    StreamedBinaryWrite<false>&);
template void TransferBlobSerialize(ClipMuscleConstant*&, const char*, UInt32&, const char*,
                                    StreamedBinaryRead<false>&);
template void TransferBlobSerialize(ClipMuscleConstant*&, const char*, UInt32&, const char*,
                                    StreamedBinaryRead<true>&);
template void TransferBlobSerialize(ClipMuscleConstant*&, const char*, UInt32&, const char*, SafeBinaryRead&);
template void TransferBlobSerialize(ClipMuscleConstant*&, const char*, UInt32&, const char*, ProxyTransfer&);

bool MuscleClipIsValid(const ClipMuscleConstant& constant, const char** error)
{
    const kinetra::animation::Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
    {
        *error = "the muscle clip has no clip";
        return false;
    }
    if (!kinetra::animation::ClipIsValid(*clip, error))
        return false;
    const kinetra::animation::DenseClip& dense = clip->m_DenseClip;
    if (dense.m_CurveCount != 0 && (UInt64)dense.m_SampleArraySize != (UInt64)dense.m_FrameCount * dense.m_CurveCount)
    {
        *error = "the dense samples are not one per frame and curve";
        return false;
    }
    const UInt32 curveCount = kinetra::animation::GetClipCurveCount(clip);
    for (int i = 0; i < kinetra::animation::kMuscleClipCurveCount; ++i)
    {
        const SInt32 index = constant.m_IndexArray[i];
        if (index < -1 || (index >= 0 && (UInt32)index >= curveCount))
        {
            *error = "a muscle curve names a curve the clip does not have";
            return false;
        }
    }
    if (constant.m_ValueArrayDeltaCount != curveCount ||
        (curveCount > 0 && constant.m_ValueArrayDelta.IsNull()))
    {
        *error = "the start and stop values do not match the clip's curves";
        return false;
    }
    return true;
}

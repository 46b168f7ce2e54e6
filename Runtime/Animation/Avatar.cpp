#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarTransfer.h"

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/human/HumanCollider.h"

#include <cstring>

using kinetra::animation::AvatarConstant;
namespace skeleton = kinetra::skeleton;
namespace human = kinetra::human;

namespace kinetra
{
namespace animation
{
AvatarConstant* CopyBlob(const AvatarConstant& source, memory::Allocator& allocator, size_t& size)
{
    BlobWrite::container blob(kMemDynamicArray);
    BlobWrite writer(blob, 0, BuildTargetSelection::kNoTargetPlatform);
    // The writer only reads the tree; its transfer signature is the shared non-const one.
    writer.Transfer(const_cast<AvatarConstant&>(source), "Base");
    size = blob.size();
    void* copy = allocator.Allocate(blob.size(), 16);
    if (copy != nullptr)
        memcpy(copy, blob.data(), blob.size());
    return static_cast<AvatarConstant*>(copy);
}

namespace
{
template <class T> bool ArrayPresent(UInt32 count, const OffsetPtr<T>& array)
{
    return count == 0 || !array.IsNull();
}

// -1 or below limit.
bool IndexInRange(SInt32 index, UInt32 limit)
{
    return index == -1 || (index >= 0 && (UInt32)index < limit);
}

bool IndicesInRange(const SInt32* indices, UInt32 count, UInt32 limit)
{
    for (UInt32 i = 0; i < count; ++i)
        if (!IndexInRange(indices[i], limit))
            return false;
    return true;
}

bool SkeletonIsValid(const skeleton::Skeleton* s, const char** error)
{
    if (s == nullptr)
        return true;
    if (!ArrayPresent(s->m_Count, s->m_Node) || !ArrayPresent(s->m_Count, s->m_ID) ||
        !ArrayPresent(s->m_AxesCount, s->m_AxesArray))
    {
        *error = "a skeleton's nodes, identifiers or axes are missing or their counts differ";
        return false;
    }
    for (UInt32 i = 0; i < s->m_Count; ++i)
    {
        const skeleton::Node& node = s->m_Node[i];
        if (node.m_ParentId != -1 && (node.m_ParentId < 0 || (UInt32)node.m_ParentId >= i))
        {
            *error = "a skeleton node's parent does not come before it";
            return false;
        }
        if (!IndexInRange(node.m_AxesId, s->m_AxesCount))
        {
            *error = "a skeleton node names axes the skeleton does not have";
            return false;
        }
    }
    return true;
}

UInt32 NodeCount(const skeleton::Skeleton* s)
{
    return s != nullptr ? s->m_Count : 0;
}

bool PoseIsValid(const skeleton::SkeletonPose* pose, const skeleton::Skeleton* s, const char** error)
{
    if (pose == nullptr)
        return true;
    if (!ArrayPresent(pose->m_Count, pose->m_X) || pose->m_Count != NodeCount(s))
    {
        *error = "a pose does not hold one transform per skeleton node";
        return false;
    }
    return true;
}

bool HumanIsValid(const human::Human& h, const char** error)
{
    const skeleton::Skeleton* s = h.m_Skeleton.Get();
    if (!SkeletonIsValid(s, error) || !PoseIsValid(h.m_SkeletonPose.Get(), s, error))
        return false;
    const UInt32 nodes = NodeCount(s);
    if (!ArrayPresent(h.m_HandlesCount, h.m_Handles) || !ArrayPresent(h.m_ColliderCount, h.m_ColliderArray))
    {
        *error = "the human's handles or colliders are missing";
        return false;
    }
    const hand::Hand* hands[2] = {h.m_LeftHand.Get(), h.m_RightHand.Get()};
    bool handsInRange = true;
    for (const hand::Hand* fingers : hands)
        if (fingers != nullptr)
            handsInRange = handsInRange && IndicesInRange(fingers->m_HandBoneIndex, hand::s_BoneCount, nodes);
    if (!IndicesInRange(h.m_HumanBoneIndex, human::kLastBone, nodes) || !handsInRange)
    {
        *error = "a human or finger bone names a node the human skeleton does not have";
        return false;
    }
    if (!IndicesInRange(h.m_ColliderIndex, human::kLastBone, h.m_ColliderCount))
    {
        *error = "a human bone names a collider the human does not have";
        return false;
    }
    return true;
}
} // namespace

bool AvatarConstantIsValid(const AvatarConstant& constant, const char** error)
{
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const UInt32 avatarNodes = NodeCount(avatarSkeleton);
    if (!SkeletonIsValid(avatarSkeleton, error) ||
        !PoseIsValid(constant.m_AvatarSkeletonPose.Get(), avatarSkeleton, error) ||
        !PoseIsValid(constant.m_DefaultPose.Get(), avatarSkeleton, error))
        return false;
    if (!ArrayPresent(constant.m_SkeletonNameIDCount, constant.m_SkeletonNameIDArray) ||
        !ArrayPresent(constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray) ||
        !ArrayPresent(constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray) ||
        !ArrayPresent(constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray))
    {
        *error = "an index array is missing";
        return false;
    }
    const human::Human* h = constant.m_Human.Get();
    if (h != nullptr && !HumanIsValid(*h, error))
        return false;
    const UInt32 humanNodes = h != nullptr ? NodeCount(h->m_Skeleton.Get()) : 0;
    if (!IndicesInRange(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount,
                        avatarNodes) ||
        !IndicesInRange(constant.m_HumanSkeletonReverseIndexArray.Get(),
                        constant.m_HumanSkeletonReverseIndexCount, humanNodes))
    {
        *error = "a human skeleton index names a node that does not exist";
        return false;
    }
    if (!IndexInRange(constant.m_RootMotionBoneIndex, avatarNodes))
    {
        *error = "the root motion bone is not an avatar node";
        return false;
    }
    // The chain's pose may be empty: the runtime's constructor leaves it so, and the chain's
    // defaults come from the avatar pose.
    const skeleton::Skeleton* chain = constant.m_RootMotionSkeleton.Get();
    const skeleton::SkeletonPose* chainPose = constant.m_RootMotionSkeletonPose.Get();
    if (!SkeletonIsValid(chain, error) ||
        (chainPose != nullptr && chainPose->m_Count != 0 && !PoseIsValid(chainPose, chain, error)))
        return false;
    if (!IndicesInRange(constant.m_RootMotionSkeletonIndexArray.Get(),
                        constant.m_RootMotionSkeletonIndexCount, avatarNodes))
    {
        *error = "a root motion index names a node that does not exist";
        return false;
    }
    return true;
}
} // namespace animation
} // namespace kinetra

namespace
{
AvatarConstant* MakeDefaultConstant(kinetra::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AvatarConstant), 16);
    return memory != nullptr ? new (memory) AvatarConstant() : nullptr;
}

// The writer and the type builder describe a default constant made aside: the avatar itself stays
// without one.
template <class TransferFunction> void TransferDefaultConstant(TransferFunction& transfer)
{
    kinetra::memory::ChainedAllocator scratch(4096);
    void* previous = transfer.GetUserData();
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&scratch));
    if (AvatarConstant* constant = MakeDefaultConstant(scratch))
        transfer.Transfer(*constant, "m_Avatar");
    transfer.SetUserData(previous);
}
} // namespace

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_AvatarAllocator(4096)
    , m_Avatar(nullptr)
    , m_AvatarSize(0)
    , m_ObjectUsers(this, kMemDynamicArray)
{
}

Avatar::~Avatar()
{
    m_ObjectUsers.Clear();
    m_TOS.clear();
    m_Avatar = nullptr;
    m_AvatarAllocator.ReleaseAll();
}

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers(kDidModifyAvatar);
}

void Avatar::MainThreadCleanup()
{
    NotifyObjectUsers(kDidModifyAvatar);
    Super::MainThreadCleanup();
}

void Avatar::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessage(message);
}

void Avatar::AddObjectUser(UserList& user)
{
    m_ObjectUsers.AddUser(user);
}

void Avatar::SetAsset(const AvatarConstant* constant, const TOSMap& tos)
{
    // The copy is made before the old blob goes: the source may lie in it.
    kinetra::memory::ChainedAllocator fresh(m_AvatarAllocator.GetBlockSize());
    size_t size = 0;
    AvatarConstant* copy =
        constant != nullptr ? kinetra::animation::CopyBlob(*constant, fresh, size) : nullptr;
    if (&tos != &m_TOS)
        m_TOS = tos;
    m_AvatarAllocator.Swap(fresh);
    m_Avatar = copy;
    m_AvatarSize = (UInt32)size;
    fresh.ReleaseAll();
    NotifyObjectUsers(kDidModifyAvatar);
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && m_Avatar->isHuman();
}

bool Avatar::HasRootMotion() const
{
    return m_Avatar != nullptr && m_Avatar->m_RootMotionBoneIndex != -1;
}

float Avatar::GetHumanScale() const
{
    return IsHuman() ? m_Avatar->m_Human->m_Scale : 1.0f;
}

float Avatar::GetLeftFeetBottomHeight() const
{
    return IsHuman() ? human::HumanGetFootHeight(m_Avatar->m_Human.Get(), true) : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    return IsHuman() ? human::HumanGetFootHeight(m_Avatar->m_Human.Get(), false) : 0.0f;
}

void Avatar::SetParameter(int parameter, float value)
{
    human::Human* h = m_Avatar != nullptr ? m_Avatar->m_Human.Get() : nullptr;
    if (h == nullptr)
        return;
    float* const fields[] = {&h->m_ArmTwist,   &h->m_ForeArmTwist, &h->m_UpperLegTwist, &h->m_LegTwist,
                             &h->m_ArmStretch, &h->m_LegStretch,   &h->m_FeetSpacing};
    if (parameter >= 0 && parameter < (int)(sizeof(fields) / sizeof(fields[0])))
        *fields[parameter] = value;
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsHuman())
        return;
    const skeleton::Skeleton* humanSkeleton = m_Avatar->m_Human->m_Skeleton.Get();
    const UInt32 count = humanSkeleton->m_Count;
    if (m_Avatar->m_HumanSkeletonIndexCount == count)
        return;
    // Counted and filled only once the memory is there.
    SInt32* indices = static_cast<SInt32*>(m_AvatarAllocator.Allocate((size_t)count * sizeof(SInt32), 4));
    if (indices == nullptr)
        return;
    const skeleton::Skeleton* avatarSkeleton = m_Avatar->m_AvatarSkeleton.Get();
    if (avatarSkeleton != nullptr)
        skeleton::SkeletonBuildIndexArray(indices, humanSkeleton, avatarSkeleton);
    else
        for (UInt32 i = 0; i < count; ++i)
            indices[i] = -1;
    m_Avatar->m_HumanSkeletonIndexArray = indices;
    m_Avatar->m_HumanSkeletonIndexCount = count;
}

void Avatar::DropConstant()
{
    m_Avatar = nullptr;
    m_AvatarSize = 0;
    m_AvatarAllocator.ReleaseAll();
}

void Avatar::ValidateReadConstant()
{
    if (m_Avatar == nullptr)
        return;
    const char* error = "";
    if (kinetra::animation::AvatarConstantIsValid(*m_Avatar, &error))
        return;
    ErrorStringObject(
        Format("The avatar '%s' holds a constant that cannot be used (%s); it is dropped.", GetName(), error),
        this);
    DropConstant();
}

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_AvatarAllocator));
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    constexpr bool kDescribes = std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value ||
                                std::is_same<TransferFunction, ProxyTransfer>::value;
    if constexpr (kDescribes)
    {
        if (m_Avatar == nullptr || std::is_same<TransferFunction, ProxyTransfer>::value)
            TransferDefaultConstant(transfer);
        else
            transfer.Transfer(*m_Avatar, "m_Avatar");
    }
    else
    {
        if (m_Avatar == nullptr && !transfer.HasFailed())
        {
            // The stored size is a hint from the file: capped.
            m_AvatarAllocator.Reserve(m_AvatarSize < kAvatarReserveCap ? m_AvatarSize : kAvatarReserveCap);
            m_Avatar = MakeDefaultConstant(m_AvatarAllocator);
        }
        if (m_Avatar == nullptr)
        {
            if constexpr (!std::is_same<TransferFunction, SafeBinaryRead>::value)
                transfer.GetCachedReader().SetCorrupted();
        }
        else if (!transfer.HasFailed())
            transfer.Transfer(*m_Avatar, "m_Avatar");
    }
    transfer.Transfer(m_TOS, "m_TOS");
    if constexpr (!kDescribes)
    {
        if (transfer.HasFailed())
        {
            if (m_Avatar != nullptr)
                ErrorStringObject(
                    Format("The avatar '%s' could not be read; it is left without a constant.", GetName()),
                    this);
            DropConstant();
        }
        else
            ValidateReadConstant();
    }
}

template <> void Avatar::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_AvatarAllocator));
}

#define ORVEX_AVATAR_REDIRECT(TransferType)                                                                  \
    void Avatar::VirtualRedirectTransfer(TransferType& transfer)                                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_AVATAR_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_AVATAR_REDIRECT(StreamedBinaryRead<false>)
ORVEX_AVATAR_REDIRECT(StreamedBinaryRead<true>)
ORVEX_AVATAR_REDIRECT(SafeBinaryRead)
ORVEX_AVATAR_REDIRECT(ProxyTransfer)
ORVEX_AVATAR_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_AVATAR_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(Avatar, "Avatar", false)

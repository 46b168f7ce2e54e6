#pragma once

// A character's rig for the animator: one position-independent avatar constant (skeleton, poses,
// the optional human model, root motion) kept in the asset's own chained allocator, and the table
// of strings naming its transform paths. Animators keep pointers into the constant, so it is only
// ever replaced whole through SetAsset, which tells them.

#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <map>
#include <string>

class MessageIdentifier;

namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
} // namespace kinetra

class Avatar : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Avatar, NamedObject, 90)
    typedef std::map<UInt32, std::string> TOSMap;

    Avatar(MemLabelId label, ObjectCreationMode mode);
    ~Avatar() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Copies the constant (it may lie in this avatar's own blob) and the table, then tells the
    // users once.
    void SetAsset(const kinetra::animation::AvatarConstant* constant, const TOSMap& tos);
    kinetra::animation::AvatarConstant* GetAsset() { return m_Avatar; }
    const kinetra::animation::AvatarConstant* GetAsset() const { return m_Avatar; }
    const TOSMap& GetTOS() const { return m_TOS; }
    UInt32 GetAssetSize() const { return m_AvatarSize; }

    bool IsValid() const { return m_Avatar != nullptr; }
    // A human whose skeleton has nodes.
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    // 0 arm twist, 1 forearm twist, 2 upper-leg twist, 3 leg twist, 4 arm stretch, 5 leg stretch,
    // 6 feet spacing; in place, nobody is told.
    void SetParameter(int parameter, float value);

    // The frame of a humanoid bone (script numbering); neutral values without one.
    float GetAxisLength(int bone) const;
    Quaternionf GetPreRotation(int bone) const;
    Quaternionf GetPostRotation(int bone) const;
    Vector3f GetLimitSign(int bone) const;
    Quaternionf GetZYRoll(int bone, const Vector3f& uvw) const;
    Quaternionf GetZYPostQ(int bone, const Quaternionf& parentQ, const Quaternionf& q) const;
    // Degrees; edits the shared constant in place, nobody is told.
    void SetMuscleMinMax(int muscle, float minDegrees, float maxDegrees);

    void NotifyObjectUsers(const MessageIdentifier& message);
    void AddObjectUser(UserList& user);
    UserList& GetUserList() { return m_ObjectUsers; }

    kinetra::memory::ChainedAllocator& GetAvatarAllocator() { return m_AvatarAllocator; }

  private:
    // A read constant that fails the checks is dropped with an error naming the avatar.
    void ValidateReadConstant();
    void DropConstant();

    kinetra::memory::ChainedAllocator m_AvatarAllocator;
    kinetra::animation::AvatarConstant* m_Avatar;
    TOSMap m_TOS;
    UInt32 m_AvatarSize;
    UserList m_ObjectUsers;
};

// The largest reservation a stored size asks for: beyond it the constant grows block by block.
const size_t kAvatarReserveCap = 16u << 20;

namespace kinetra
{
namespace animation
{
// One block of allocator memory (16-aligned) holding the whole tree; null when the allocator has
// none. size gets the blob's bytes either way.
AvatarConstant* CopyBlob(const AvatarConstant& source, memory::Allocator& allocator, size_t& size);
// Every index and count of a constant from a file is in range; error says which is not.
bool AvatarConstantIsValid(const AvatarConstant& constant, const char** error);
} // namespace animation
} // namespace kinetra

// Fills the avatar's class slot and its and the avatar builder's script calls' slots.
void InstallAvatarClasses();

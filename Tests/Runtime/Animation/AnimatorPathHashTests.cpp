/*
 * Checks how transform paths are hashed and how those hashes find the transform an avatar's
 * skeleton belongs to. A path hash grows by one name per level and must equal the CRC-32 of the
 * whole path, with zlib as the independent reference. The skeleton stores such hashes as bone IDs,
 * so counting the matches below a transform tells how well it fits as the root.
 */
#include "Runtime/Animation/TransformPathHash.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/memory/Allocator.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"

#include <zlib.h>

#include <cstring>

namespace
{
UInt32 ZlibCrc(const char* text)
{
    return (UInt32)crc32(0L, (const Bytef*)text, (uInt)std::strlen(text));
}

class AnimatorPathHashTest : public AnimatorFixture
{
  protected:
    Transform& MakeChild(const char* name, Transform& parent)
    {
        Transform& child = *CreateGameObject(name, "Transform", nullptr).QueryComponentTransform();
        child.SetParent(&parent, kParentKeepLocalValues);
        return child;
    }
};

TEST_F(AnimatorPathHashTest, PathsHashLevelByLevelWithSlashes)
{
    EXPECT_EQ(PathHashOf(AppendPathToHash(kPathHashInitial, "a")), ZlibCrc("a"));
    EXPECT_EQ(PathHashOf(AppendPathToHash(AppendPathToHash(kPathHashInitial, "a"), "b")), ZlibCrc("a/b"));
    // An empty name adds neither text nor a slash, so the hash stays that of the empty path, 0.
    EXPECT_EQ(PathHashOf(AppendPathToHash(kPathHashInitial, "")), 0u);
    EXPECT_EQ(PathHashOf(kPathHashInitial), 0u);
}

TEST_F(AnimatorPathHashTest, TheAvatarRootIsTheOutermostBestMatch)
{
    // scene / rig / hips / spine, and a decoy "hips" beside rig; the skeleton is root, hips, spine.
    Transform& scene = *CreateGameObject("scene", "Transform", nullptr).QueryComponentTransform();
    Transform& decoy = MakeChild("hips", scene);
    Transform& rig = MakeChild("rig", scene);
    Transform& hips = MakeChild("hips", rig);
    MakeChild("spine", hips);
    (void)decoy;

    // The list starts with scene itself and holds all four descendants, siblings in child order.
    dynamic_array<Transform*> list(kMemTempAlloc);
    BuildTransformList(scene, list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1], &decoy);
    EXPECT_EQ(list[2], &rig);

    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(3, 0, allocator);
    // Bone IDs are hashes of paths relative to the root, whose own path is empty and hashes to 0.
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = ZlibCrc("hips");
    skeleton->m_ID[2] = ZlibCrc("hips/spine");
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    // Below rig, "hips" and "hips/spine" match, which makes 2; the root bone is not counted. Below
    // scene only the decoy matches, since the real bones have the paths "rig/hips" and
    // "rig/hips/spine" there.
    EXPECT_EQ(HiearchyMatches(&rig, skeleton, 0, kPathHashInitial), 2);
    EXPECT_EQ(HiearchyMatches(&scene, skeleton, 0, kPathHashInitial), 1);
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, scene, true), &rig);

    // Flattened: bones named as direct children; the scene (two matches) wins over rig (one).
    const UInt32 names[3] = {ZlibCrc("root"), ZlibCrc("hips"), ZlibCrc("rig")};
    EXPECT_EQ(HiearchyMatchesOpt(&scene, skeleton, names), 2);
    EXPECT_EQ(FindAvatarRoot(skeleton, names, scene, false), &scene);

    // Nothing matches: null.
    skeleton->m_ID[1] = ZlibCrc("nothing");
    // The ID of "hips/spine" is still in the skeleton, but a bone below an unmatched parent does
    // not make a root.
    EXPECT_EQ(FindAvatarRoot(skeleton, nullptr, scene, true), nullptr);
    // Takes the allocator that created the skeleton, and comes after its last use.
    kinetra::skeleton::DestroySkeleton(skeleton, allocator);
}
} // namespace

/*
 * Builds avatars from small transform hierarchies and checks the resulting constant, the table of
 * path strings and the returned message, which is empty on success. The table kTPose feeds both
 * the live hierarchy of MakeMannequin and the HumanDescription of Mapping, so the two agree until
 * a test changes one of them. The generic tests make a few transforms of their own and pass
 * default options. The humanoid tests call MakeMannequin first, because it fills the m_Bones that
 * Root() reads.
 */
#include "Runtime/Animation/AvatarBuilder.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/human/Human.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace
{
using kinetra::animation::AvatarConstant;

// Hashes the characters without the terminating zero. A whole path gives the value expected in
// m_ID, a bare name the one in m_SkeletonNameIDArray.
UInt32 AvatarPathCrc(const char* text)
{
    return (UInt32)crc32(0L, (const Bytef*)text, (uInt)std::strlen(text));
}

// A T-pose of the 15 required bones and Chest under World/Root, the right side at +x: each bone's
// parent and global position.
struct PoseBone
{
    const char* name;
    const char* parent;
    float x, y, z;
};
// A parent must come before its children: both users look it up with operator[], which inserts an
// empty entry for an unseen name instead of failing. The row numbers count too, since one refusal
// case erases an entry by index.
const PoseBone kTPose[] = {
    {"Hips", "Root", 0, 1, 0},
    {"Spine", "Hips", 0, 1.1f, 0},
    {"Chest", "Spine", 0, 1.3f, 0},
    {"Head", "Chest", 0, 1.6f, 0},
    {"LeftUpperLeg", "Hips", -0.1f, 1, 0},
    {"LeftLowerLeg", "LeftUpperLeg", -0.1f, 0.55f, 0},
    {"LeftFoot", "LeftLowerLeg", -0.1f, 0.1f, 0},
    {"RightUpperLeg", "Hips", 0.1f, 1, 0},
    {"RightLowerLeg", "RightUpperLeg", 0.1f, 0.55f, 0},
    {"RightFoot", "RightLowerLeg", 0.1f, 0.1f, 0},
    {"LeftUpperArm", "Chest", -0.2f, 1.4f, 0},
    {"LeftLowerArm", "LeftUpperArm", -0.5f, 1.4f, 0},
    {"LeftHand", "LeftLowerArm", -0.8f, 1.4f, 0},
    {"RightUpperArm", "Chest", 0.2f, 1.4f, 0},
    {"RightLowerArm", "RightUpperArm", 0.5f, 1.4f, 0},
    {"RightHand", "RightLowerArm", 0.8f, 1.4f, 0},
};

class AvatarBuilderTest : public AnimatorFixture
{
  protected:
    Transform& Make(const char* name, Transform* parent = nullptr, Vector3f local = Vector3f(0, 0, 0))
    {
        Transform& t = *CreateGameObject(name, "Transform", nullptr).QueryComponentTransform();
        // Parented first with local values kept, so the position set afterwards is relative to the
        // parent.
        if (parent != nullptr)
            t.SetParent(parent, kParentKeepLocalValues);
        t.SetLocalPosition(local);
        return t;
    }
    Avatar* NewAvatar() { return static_cast<Avatar*>(ProduceNew(Avatar::GetClassIDStatic())); }

    // World/Root and the T-pose; m_Bones by name.
    void MakeMannequin()
    {
        // World gives Root a parent, which makes the paths start with "Root"; it is not entered in
        // m_Bones.
        Transform& world = Make("World");
        m_Bones["Root"] = &Make("Root", &world, Vector3f(0, 0, 0));
        std::map<std::string, Vector3f> global = {{"Root", Vector3f(0, 0, 0)}};
        for (const PoseBone& bone : kTPose)
        {
            const Vector3f at(bone.x, bone.y, bone.z);
            // Nothing here is rotated or scaled, so a local position is a difference of global
            // ones: LeftLowerLeg gets (-0.1, 0.55, 0) - (-0.1, 1, 0) = (0, -0.45, 0).
            m_Bones[bone.name] = &Make(bone.name, m_Bones[bone.parent], at - global[bone.parent]);
            global[bone.name] = at;
        }
    }
    // Every T-pose bone mapped onto the transform of its name; the skeleton is Root and the bones
    // in their T-pose, which the human is built from.
    static HumanDescription Mapping()
    {
        // Works from the table alone and returns a new description per call, so a caller may edit
        // it. It holds 16 human entries and 17 skeleton entries; Root is the one without a human
        // bone.
        HumanDescription description;
        description.m_Skeleton.push_back(SkeletonBone());
        description.m_Skeleton.back().m_Name = "Root";
        std::map<std::string, Vector3f> global = {{"Root", Vector3f(0, 0, 0)}};
        for (const PoseBone& bone : kTPose)
        {
            description.m_Human.push_back(HumanBone(bone.name));
            description.m_Human.back().m_BoneName = bone.name;
            description.m_Skeleton.push_back(SkeletonBone());
            description.m_Skeleton.back().m_Name = bone.name;
            // Stored before the subtraction, as later rows need it for their parent. The
            // difference equals the local position MakeMannequin gives the same bone.
            global[bone.name] = Vector3f(bone.x, bone.y, bone.z);
            description.m_Skeleton.back().m_Position = global[bone.name] - global[bone.parent];
        }
        return description;
    }
    static AvatarBuilder::Options Humanoid()
    {
        AvatarBuilder::Options options;
        options.avatarType = kHumanoid;
        options.useSkeletonNames = true;
        return options;
    }
    // Needs MakeMannequin to have run: for a missing name the lookup inserts a null pointer, which
    // would be dereferenced here.
    const Orvex::GameObject& Root() { return m_Bones["Root"]->GetGameObject(); }

    std::map<std::string, Transform*> m_Bones;
};

TEST_F(AvatarBuilderTest, ALoneObjectIsOneNodeWithTheEmptyPath)
{
    // Coordinates other than zero let the pose checks below tell a pose taken from the transform
    // from one left at identity.
    Transform& lone = Make("Lone", nullptr, Vector3f(1, 2, 3));
    Avatar* avatar = NewAvatar();
    EXPECT_EQ("", AvatarBuilder::BuildAvatar(*avatar, lone.GetGameObject(), HumanDescription(), {}));
    const AvatarConstant& c = *avatar->GetAsset();
    ASSERT_EQ(1u, c.m_AvatarSkeleton->m_Count);
    EXPECT_EQ(0u, c.m_AvatarSkeleton->m_ID[0]);
    ASSERT_EQ(1u, c.m_SkeletonNameIDCount);
    EXPECT_EQ(0u, c.m_SkeletonNameIDArray[0]);
    EXPECT_EQ((Avatar::TOSMap{{0, ""}}), avatar->GetTOS());
    EXPECT_TRUE(c.m_Human.IsNull());
    EXPECT_EQ(-1, c.m_RootMotionBoneIndex);
    EXPECT_FALSE(avatar->IsHuman());
    // The skeleton pose from identity, the default pose from the hierarchy.
    EXPECT_EQ(0.0f, c.m_AvatarSkeletonPose->m_X[0].t.x);
    EXPECT_EQ(2.0f, c.m_DefaultPose->m_X[0].t.y);
}

TEST_F(AvatarBuilderTest, PathsRunBelowTheTopAndTheRootMotionChainEndsOnItsBone)
{
    Transform& world = Make("World");
    Transform& root = Make("Root", &world, Vector3f(0, 1, 0));
    Make("Hips", &root, Vector3f(0, 2, 0));
    HumanDescription description;
    description.m_RootMotionBoneName = "Hips";
    Avatar* avatar = NewAvatar();
    // Root is built while World stays above it, so its path is "Root"; an object without a parent
    // has the empty path instead.
    EXPECT_EQ("", AvatarBuilder::BuildAvatar(*avatar, root.GetGameObject(), description, {}));
    const AvatarConstant& c = *avatar->GetAsset();
    ASSERT_EQ(2u, c.m_AvatarSkeleton->m_Count);
    EXPECT_EQ(AvatarPathCrc("Root"), c.m_AvatarSkeleton->m_ID[0]);
    EXPECT_EQ(AvatarPathCrc("Root/Hips"), c.m_AvatarSkeleton->m_ID[1]);
    EXPECT_EQ(-1, c.m_AvatarSkeleton->m_Node[0].m_ParentId);
    EXPECT_EQ(0, c.m_AvatarSkeleton->m_Node[1].m_ParentId);
    // Name IDs hash only the last part of a path. Node 0 has the same value in both arrays because
    // its path is just its name; node 1 has "Root/Hips" in one and "Hips" in the other.
    EXPECT_EQ(AvatarPathCrc("Root"), c.m_SkeletonNameIDArray[0]);
    EXPECT_EQ(AvatarPathCrc("Hips"), c.m_SkeletonNameIDArray[1]);
    EXPECT_EQ((Avatar::TOSMap{{AvatarPathCrc("Root"), "Root"}, {AvatarPathCrc("Root/Hips"), "Root/Hips"}}),
              avatar->GetTOS());
    // Index into the avatar skeleton, where node 1 is Hips. The chain is a skeleton of its own
    // with the nodes from the root down to that bone, here two.
    EXPECT_EQ(1, c.m_RootMotionBoneIndex);
    ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
    ASSERT_EQ(2u, c.m_RootMotionSkeleton->m_Count);
    EXPECT_EQ(0, c.m_RootMotionSkeleton->m_Node[1].m_ParentId);
    EXPECT_EQ(AvatarPathCrc("Root/Hips"), c.m_RootMotionSkeleton->m_ID[1]);
    EXPECT_TRUE(avatar->HasRootMotion());
    EXPECT_EQ(0.0f, c.m_RootMotionBoneX.t.y); // from the identity pose
    EXPECT_EQ(2.0f, c.m_DefaultPose->m_X[1].t.y);

    // A root-motion name the hierarchy lacks fails and leaves the avatar as it was.
    description.m_RootMotionBoneName = "X";
    // Taken before the failing call, which must leave the size, the strings and the root-motion
    // index of the successful build unchanged.
    const UInt32 size = avatar->GetAssetSize();
    EXPECT_EQ("AvatarBuilder 'Root': Cannot find root motion transform 'X'",
              AvatarBuilder::BuildAvatar(*avatar, root.GetGameObject(), description, {}));
    EXPECT_EQ(size, avatar->GetAssetSize());
    EXPECT_EQ(2u, avatar->GetTOS().size());
    EXPECT_EQ(1, avatar->GetAsset()->m_RootMotionBoneIndex);
}

TEST_F(AvatarBuilderTest, ATPoseBuildsAHumanOnItsNodes)
{
    MakeMannequin();
    HumanDescription description = Mapping();
    for (HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == "LeftUpperArm")
        {
            // Only this bone is marked as modified. Its -90 and 90 degrees come out as -1.5707963
            // and 1.5707963 radians, while the leg checked below keeps another limit.
            bone.m_Limit.m_Modified = true;
            bone.m_Limit.m_Min = Vector3f(-90, -90, -90);
            bone.m_Limit.m_Max = Vector3f(90, 90, 90);
        }
    Avatar* avatar = NewAvatar();
    ASSERT_EQ("", AvatarBuilder::BuildAvatar(*avatar, Root(), description, Humanoid()));
    ASSERT_TRUE(avatar->IsHuman());
    const AvatarConstant& c = *avatar->GetAsset();
    const kinetra::human::Human& human = *c.m_Human;
    const kinetra::skeleton::Skeleton& humanSkeleton = *human.m_Skeleton;
    // Root and 16 bones; the human skeleton: node 0 for Root, then the 16.
    EXPECT_EQ(17u, c.m_AvatarSkeleton->m_Count);
    ASSERT_EQ(17u, humanSkeleton.m_Count);
    EXPECT_EQ(AvatarPathCrc("Root"), humanSkeleton.m_ID[0]);
    EXPECT_EQ(AvatarPathCrc("Root/Hips"), humanSkeleton.m_ID[1]);
    EXPECT_EQ(0, humanSkeleton.m_Node[1].m_ParentId);
    for (int bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
    {
        // A node of the human skeleton, or -1 for a bone that is not mapped. Chest is not among
        // the required bones, but the table maps it, so it must be found as well.
        const int node = HumanTrait::GetBoneId(*avatar, bone);
        if (!HumanTrait::RequiredBone(bone) && bone != kinetra::human::kChest)
        {
            EXPECT_EQ(-1, node) << bone;
            continue;
        }
        ASSERT_GE(node, 0) << bone;
        // Turns a human skeleton node into an avatar skeleton node. Equal path IDs show that both
        // stand for the same transform.
        const int avatarNode = c.m_HumanSkeletonIndexArray[node];
        EXPECT_EQ(c.m_AvatarSkeleton->m_ID[avatarNode], humanSkeleton.m_ID[node]) << bone;
        EXPECT_NE(-1, humanSkeleton.m_Node[node].m_AxesId) << bone;
    }
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
    EXPECT_TRUE(human.m_LeftHand.IsNull());
    EXPECT_TRUE(human.m_RightHand.IsNull());
    EXPECT_GT(human.m_Scale, 0.5f);
    // The way to a limit has three steps: body bone to skeleton node, node to axes entry, axes
    // entry to limit. The loop above checks that a mapped bone's axes index is not -1.
    const int arm = human.m_HumanBoneIndex[kinetra::human::kLeftUpperArm];
    const math::Limit& limit = humanSkeleton.m_AxesArray[humanSkeleton.m_Node[arm].m_AxesId].m_Limit;
    EXPECT_FLOAT_EQ(-1.5707963f, limit.m_Min.x);
    EXPECT_FLOAT_EQ(1.5707963f, limit.m_Max.z);
    const int leg = human.m_HumanBoneIndex[kinetra::human::kLeftUpperLeg];
    const math::Limit& kept = humanSkeleton.m_AxesArray[humanSkeleton.m_Node[leg].m_AxesId].m_Limit;
    EXPECT_NE(-1.5707963f, kept.m_Min.x);

    // The hierarchy still matches; one node moved by 2 % of the scale is reported, its children not.
    AvatarBuilder::NamedTransforms transforms;
    // The list is collected once and used for both comparisons, so the knee moved later must show
    // through the entries already in it.
    ASSERT_EQ("", AvatarBuilder::GenerateAvatarMap(Root(), transforms, description, kHumanoid, true));
    std::string report;
    EXPECT_TRUE(AvatarBuilder::TPoseMatch(c, transforms, report));
    EXPECT_EQ("", report);
    Transform& knee = *m_Bones["LeftLowerLeg"];
    // The report counts in thousandths of the scale: 0.02 * 1000 = 20.0. The foot moves along
    // globally, but its local position is unchanged, so the report has a single line.
    knee.SetLocalPosition(knee.GetLocalPosition() + Vector3f(0.02f * human.m_Scale, 0, 0));
    EXPECT_FALSE(AvatarBuilder::TPoseMatch(c, transforms, report));
    ASSERT_EQ(0u, report.find("'LeftLowerLeg' : position error = 20.0"));
    EXPECT_EQ(1, std::count(report.begin(), report.end(), '\n'));
}

TEST_F(AvatarBuilderTest, AMappingThatDoesNotFitIsRefusedBeforeAnythingIsBuilt)
{
    MakeMannequin();
    struct Case
    {
        const char* change;
        std::function<void(HumanDescription&)> edit;
        const char* message;
    };
    auto mapTo = [](const char* human, const char* bone)
    {
        // Captures by value, since the returned function outlives this call. Entries are found by
        // human name, so the transform name may be one that does not exist.
        return [=](HumanDescription& d)
        {
            for (HumanBone& b : d.m_Human)
                if (b.m_HumanName == human)
                    b.m_BoneName = bone;
        };
    };
    auto add = [](const char* human, const char* bone)
    {
        return [=](HumanDescription& d)
        {
            // Appended, so this is the later entry of the pair, and the messages name it first. No
            // transform is called Extra: the duplicate is reported before a missing transform
            // would be.
            d.m_Human.push_back(HumanBone(human));
            d.m_Human.back().m_BoneName = bone;
        };
    };
    // Index 12 of the first case is LeftHand, as Mapping fills m_Human in the order of kTPose.
    const Case cases[] = {
        {"no LeftHand", [](HumanDescription& d) { d.m_Human.erase(d.m_Human.begin() + 12); },
         "Required human bone 'LeftHand' not found"},
        {"Head twice", add("Head", "Extra"),
         "Found duplicate human bone 'Head' with transform 'Extra' and 'Head'"},
        {"the Head transform twice", add("Neck", "Head"),
         "Found duplicate transform 'Head' for human bone 'Neck' and 'Head'"},
        {"missing hips", mapTo("Hips", "Nowhere"), "Transform 'Nowhere' for human bone 'Hips' not found"},
        {"missing foot", mapTo("LeftFoot", "NoFoot"),
         "Transform 'NoFoot' for human bone 'LeftFoot' not found"},
        {"knee below foot",
         [&](HumanDescription& d)
         {
             // Ends with the two transforms exchanged. Both exist and neither is used twice, so
             // the refusal can only come from their order in the hierarchy.
             mapTo("LeftLowerLeg", "Tmp")(d);
             mapTo("LeftFoot", "LeftLowerLeg")(d);
             mapTo("LeftLowerLeg", "LeftFoot")(d);
         },
         "Transform 'LeftFoot' is not an ancestor of 'LeftLowerLeg'"},
    };
    for (const Case& c : cases)
    {
        // A new description and avatar per case, so that no edit or result reaches the next one.
        HumanDescription description = Mapping();
        c.edit(description);
        Avatar* avatar = NewAvatar();
        EXPECT_EQ(std::string("AvatarBuilder 'Root': ") + c.message,
                  AvatarBuilder::BuildAvatar(*avatar, Root(), description, Humanoid()))
            << c.change;
        EXPECT_FALSE(avatar->IsValid()) << c.change;
        EXPECT_TRUE(avatar->GetTOS().empty()) << c.change;
    }

    // The hips as the top of the whole hierarchy, and the hips as the root without its parent.
    Avatar* avatar = NewAvatar();
    m_Bones["Hips"]->SetParent(nullptr, kParentKeepLocalValues);
    EXPECT_EQ("AvatarBuilder 'Hips': Hips bone 'Hips' must have a parent",
              AvatarBuilder::BuildAvatar(*avatar, m_Bones["Hips"]->GetGameObject(), Mapping(), Humanoid()));
    // Hips has a parent again, but the build starts at Hips, so Root lies above the collected
    // transforms. Those are what is searched for the parent's name.
    m_Bones["Hips"]->SetParent(m_Bones["Root"], kParentKeepLocalValues);
    EXPECT_EQ(
        "AvatarBuilder 'Hips': Hips bone parent 'Root' must be included in the HumanDescription Skeleton",
        AvatarBuilder::BuildAvatar(*avatar, m_Bones["Hips"]->GetGameObject(), Mapping(), Humanoid()));

    // A collected transform that only carries the parent's name passes; the hips then hang under
    // nothing in the list, and the extra node 0 gets the ID 0.
    Make("Root", m_Bones["Head"]);
    // The new Root sits below Head and is collected with the rest; m_Bones["Root"] still points to
    // the real parent of Hips.
    EXPECT_EQ("",
              AvatarBuilder::BuildAvatar(*avatar, m_Bones["Hips"]->GetGameObject(), Mapping(), Humanoid()));
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_EQ(0u, avatar->GetAsset()->m_Human->m_Skeleton->m_ID[0]);
    EXPECT_EQ(-1, avatar->GetAsset()->m_Human->m_Skeleton->m_Node[1].m_ParentId);
}

TEST_F(AvatarBuilderTest, NonHumanLeavesGoOneLevelPerPass)
{
    MakeMannequin();
    Transform& prop = Make("Prop", m_Bones["RightHand"]);
    Make("PropTip", &prop);
    AvatarBuilder::NamedTransforms transforms;
    AvatarBuilder::GetAllChildren(*m_Bones["Root"], transforms, AvatarBuilder::Names());
    const size_t all = transforms.size();
    const HumanDescription description = Mapping();
    // Root is not a leaf; PropTip goes first, then Prop, then nothing.
    EXPECT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(transforms, description));
    // A pass returns true when it removed something, so it can be repeated until it returns false.
    // Prop survives the first pass because it still had a child; mapped bones such as the hands
    // stay even as leaves.
    EXPECT_EQ(all - 1, transforms.size());
    EXPECT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(transforms, description));
    EXPECT_EQ(all - 2, transforms.size());
    EXPECT_FALSE(AvatarBuilder::RemoveAllNoneHumanLeaf(transforms, description));

    AvatarBuilder::NamedTransforms parents;
    // The list runs from the top down and ends with prop itself. World has the empty path, and its
    // name is absent from the paths below it.
    AvatarBuilder::GetAllParent(prop, parents, AvatarBuilder::Names(), true);
    ASSERT_EQ(9u, parents.size()); // World, Root, Hips, Spine, Chest, the arm's three and Prop
    EXPECT_EQ("", parents[0].path);
    EXPECT_EQ("Root/Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand/Prop", parents.back().path);
}
} // namespace

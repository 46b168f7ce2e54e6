/*
 * Turns a fixed table of bones into a hierarchy of game objects and, in the same loop, into a
 * human description, then passes both to the avatar builder. The names tie the two together: each
 * bone uses one name for its game object, its skeleton entry and its human bone. The caller
 * supplies the root and gets back a newly produced avatar.
 */
#pragma once

// A T-posed humanoid rig under a game object and its avatar, built by the avatar builder.

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <vector>

// A humanoid of the 15 required bones and Chest under the Animator's game object, T-posed.
inline Avatar& MakeHumanoid(Orvex::GameObject& root)
{
    // Positions are given in the root's space. A row must come after its parent's row, because the
    // loop below reads the parent from the transforms made so far.
    struct Bone
    {
        const char* name;
        int parent; // index into this table, -1 for the root
        Vector3f global;
    };
    const Bone bones[] = {
        {"Hips", -1, Vector3f(0, 1, 0)},          {"Spine", 0, Vector3f(0, 1.1f, 0)},
        {"Chest", 1, Vector3f(0, 1.3f, 0)},       {"Head", 2, Vector3f(0, 1.6f, 0)},
        {"LeftUpperLeg", 0, Vector3f(-0.1f, 1, 0)}, {"LeftLowerLeg", 4, Vector3f(-0.1f, 0.55f, 0)},
        {"LeftFoot", 5, Vector3f(-0.1f, 0.1f, 0)}, {"RightUpperLeg", 0, Vector3f(0.1f, 1, 0)},
        {"RightLowerLeg", 7, Vector3f(0.1f, 0.55f, 0)}, {"RightFoot", 8, Vector3f(0.1f, 0.1f, 0)},
        {"LeftUpperArm", 2, Vector3f(-0.2f, 1.4f, 0)}, {"LeftLowerArm", 10, Vector3f(-0.5f, 1.4f, 0)},
        {"LeftHand", 11, Vector3f(-0.8f, 1.4f, 0)}, {"RightUpperArm", 2, Vector3f(0.2f, 1.4f, 0)},
        {"RightLowerArm", 13, Vector3f(0.5f, 1.4f, 0)}, {"RightHand", 14, Vector3f(0.8f, 1.4f, 0)},
    };
    std::vector<Transform*> made;
    HumanDescription description;
    // The root is the first skeleton entry, so the skeleton ends with 17 entries against 16 human
    // bones.
    description.m_Skeleton.push_back(SkeletonBone());
    description.m_Skeleton.back().m_Name = root.GetName();
    for (const Bone& bone : bones)
    {
        Transform& t = *CreateGameObject(bone.name, "Transform", nullptr).QueryComponentTransform();
        // No bone is rotated or scaled, so subtracting the parent's position is enough:
        // LeftLowerArm at x -0.5 under LeftUpperArm at -0.2 gets the local x -0.3.
        const Vector3f local = bone.parent < 0 ? bone.global : bone.global - bones[bone.parent].global;
        t.SetParent(bone.parent < 0 ? root.QueryComponentTransform() : made[(size_t)bone.parent],
                    kParentKeepLocalValues);
        t.SetLocalPosition(local);
        made.push_back(&t);
        description.m_Skeleton.push_back(SkeletonBone());
        description.m_Skeleton.back().m_Name = bone.name;
        description.m_Skeleton.back().m_Position = local;
        description.m_Human.push_back(HumanBone(bone.name));
        description.m_Human.back().m_BoneName = bone.name;
    }
    Avatar& avatar = *static_cast<Avatar*>(
        Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    avatar.Reset();
    AvatarBuilder::Options options;
    options.avatarType = kHumanoid;
    options.useSkeletonNames = true;
    // BuildAvatar returns its error text, empty on success. EXPECT is used because ASSERT needs a
    // function that returns void; after a failure the avatar is therefore still returned.
    EXPECT_EQ("", AvatarBuilder::BuildAvatar(avatar, root, description, options));
    return avatar;
}


/*
 * Checks how a physics material keeps its own fields, its stored form and the kit's PxMaterial in
 * step. Values go in through setters, a desc or stored bytes, and are read back from both the
 * fields and the kit's material. Combine modes have one order for scripts and another for storage
 * and the kit, so tests that cross that border expect different numbers on each side. Further
 * tests cover the project's default material, copies made for an owner, and a kit that has no room
 * for another material.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace physx;

namespace
{
using PhysicMaterialTests = PhysicsTest;

TEST_F(PhysicMaterialTests, CombineModesSwapMultiplyAndMinimumBetweenScriptsAndStorage)
{
    struct Case
    {
        int script;  // set
        int stored;  // the kit's order
        int read;    // got back
    };
    // Script values 1 and 2 trade places in storage, while 0 and 3 stay. Setting 1 stores 2 and
    // reads back as 1. Values outside 0 to 3, here 7 and -1, are stored as 0.
    const Case cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {7, 0, 0}, {-1, 0, 0}};
    PhysicMaterial& material = NewMaterial("Stone");
    for (const Case& c : cases)
    {
        material.SetFrictionCombine(c.script);
        material.SetBounceCombine(c.script);
        PhysicMaterial::PhysicMaterialDesc desc;
        material.DumpDesc(desc);
        EXPECT_EQ(c.stored, desc.frictionCombine) << c.script;
        EXPECT_EQ(c.stored, desc.bounceCombine) << c.script;
        EXPECT_EQ(c.read, material.GetFrictionCombine()) << c.script;
        // The kit's enum is compared as a plain number with the stored value, so the stored order
        // has to remain the kit's own.
        EXPECT_EQ(c.stored, (int)material.GetPxMaterial()->getFrictionCombineMode()) << c.script;
        EXPECT_EQ(c.stored, (int)material.GetPxMaterial()->getRestitutionCombineMode()) << c.script;
    }
    // A stored value out of range reads as average.
    PhysicMaterial::PhysicMaterialDesc desc;
    material.DumpDesc(desc);
    // Loading a desc puts the 9 into the field without the setter's correction, so the getter has
    // to cope with it by itself.
    desc.frictionCombine = 9;
    material.LoadDesc(desc);
    EXPECT_EQ(0, material.GetFrictionCombine());
}

TEST_F(PhysicMaterialTests, SettersCorrectOutOfRangeValuesAndSayWhich)
{
    struct Case
    {
        // Member pointers let one loop drive every setter together with its own getter.
        void (PhysicMaterial::*set)(float);
        float (PhysicMaterial::*get)() const;
        float value, stored;
        const char* message; // null: none
    };
    // Frictions have a lower bound but no upper one: -1 becomes 0 and 3 stays 3. Bounciness is
    // held to 0 to 1 at both ends, so 1.5 becomes 1. The message quotes the rejected value, not
    // the corrected one.
    const Case cases[] = {
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, -1, 0,
         "Physics material Stone cannot have dynamicFriction = -1.000000"},
        {&PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction, 3, 3, nullptr},
        {&PhysicMaterial::SetStaticFriction, &PhysicMaterial::GetStaticFriction, -0.5f, 0,
         "Physics material Stone cannot have staticFriction = -0.500000"},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 1.5f, 1,
         "Physics material Stone cannot have bounciness = 1.500000"},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, -0.25f, 0,
         "Physics material Stone cannot have bounciness = -0.250000"},
        {&PhysicMaterial::SetBounciness, &PhysicMaterial::GetBounciness, 0.5f, 0.5f, nullptr},
        {&PhysicMaterial::SetDynamicFriction2, &PhysicMaterial::GetDynamicFriction2, -2, 0,
         "Physics material Stone cannot have dynamicFriction2 = -2.000000"},
        {&PhysicMaterial::SetStaticFriction2, &PhysicMaterial::GetStaticFriction2, -2, 0,
         "Physics material Stone cannot have staticFriction2 = -2.000000"},
    };
    PhysicMaterial& material = NewMaterial("Stone");
    for (const Case& c : cases)
    {
        // The captured logs are emptied for each case, because the checks below count them and
        // read the first entry.
        s_Logs.clear();
        (material.*c.set)(c.value);
        EXPECT_EQ(c.stored, (material.*c.get)()) << c.value;
        if (c.message != nullptr)
        {
            ASSERT_EQ(1u, s_Logs.size()) << c.message;
            EXPECT_EQ(c.message, s_Logs[0].message);
            EXPECT_EQ(kLogModeError, s_Logs[0].mode);
        }
        else
            EXPECT_TRUE(s_Logs.empty()) << c.value;
    }
    // The kit's material follows the first frictions and the bounciness, never the second ones.
    material.SetDynamicFriction(0.3f);
    // This follows the first friction's 0.3, so if the second friction reached the kit's material,
    // the check for 0.3 below would find 0.9.
    material.SetDynamicFriction2(0.9f);
    material.SetStaticFriction(0.4f);
    material.SetBounciness(0.2f);
    EXPECT_FLOAT_EQ(0.3f, material.GetPxMaterial()->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.4f, material.GetPxMaterial()->getStaticFriction());
    EXPECT_FLOAT_EQ(0.2f, material.GetPxMaterial()->getRestitution());
}

TEST_F(PhysicMaterialTests, StoredFormAndTheOldBouncinessKey)
{
    PhysicMaterial& material = NewMaterial("Felt");
    material.SetBounciness(0.5f);
    material.SetFrictionCombine(1);
    material.SetFrictionDirection2(Vector3f(1, 0, 0));
    TypeTree tree;
    BuildTypeTree(material, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // The order of the names is also the order of the bytes, which the offsets further down rely
    // on.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "dynamicFriction", "staticFriction", "bounciness", "frictionCombine",
                                        "bounceCombine", "frictionDirection2", "dynamicFriction2", "staticFriction2"}),
              names);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(material);
    // The name "Felt" (count, four bytes), then five values and a vector and two values.
    ASSERT_EQ(8u + 5 * 4 + 12 + 2 * 4, bytes.size());
    SInt32 frictionCombine = 0;
    // The name takes 8 bytes and the three floats before the combine mode take 12, so its word
    // starts at byte 20.
    memcpy(&frictionCombine, bytes.data() + 8 + 12, 4);
    EXPECT_EQ(2, frictionCombine) << "the kit's order is stored";

    // Data that still calls it "bouncyness" loads through the type-tree reader.
    TypeTreeIterator bounciness = tree.Root().Children().Next().Next().Next();
    // Three steps on from m_Name must land on the bounciness node; the check keeps the rename
    // below from hitting another field.
    ASSERT_EQ(std::string("bounciness"), bounciness.Name());
    // Only the name in the tree changes. The bytes stay as they were, so the value can arrive only
    // if the reader accepts the old key.
    tree.AssignNameString(bounciness, "bouncyness");
    PhysicMaterial& read = NewMaterial("Other");
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(0.5f, read.GetBounciness());
    // The bytes hold 2, which the getter turns back into the script's 1.
    EXPECT_EQ(1, read.GetFrictionCombine());
    EXPECT_EQ(std::string("Felt"), read.GetName());
}

TEST_F(PhysicMaterialTests, TheDefaultMaterialWritesThroughToTheKitsFirstMaterial)
{
    PhysicMaterial& project = NewMaterial("Project default");
    PhysicMaterial& other = NewMaterial("Other");
    // The friction is set while the material is still an ordinary one, so a later 0.25 in the
    // kit's material shows that becoming the default copies values already held.
    project.SetDynamicFriction(0.25f);
    PxMaterial& first = *PhysicsManager::GetDefaultPxMaterial();
    EXPECT_FLOAT_EQ(0.6f, first.getDynamicFriction()) << "not the default yet";

    // The manager resolves its stored reference when it wakes.
    PhysicsManager& manager = *m_Manager;
    dynamic_array<UInt8> bytes = WriteStreamed<false>(manager);
    // The reference starts at byte 12, right after the three floats of gravity.
    const SInt32 id = project.GetInstanceID();
    // With object links skipped, the reference's first word is read as the instance ID.
    memcpy(&bytes[12], &id, 4);
    ReadStreamed<false>(manager, bytes, (size_t)-1, kTransferSkipObjectLinks);
    manager.AwakeFromLoad(kAwakeFromLoadDefault);
    // Reading the bytes alone is not enough: the manager has to wake before the cached pointer can
    // be checked.
    ASSERT_EQ(&project, manager.GetCachedDefaultMaterial());
    EXPECT_FLOAT_EQ(0.25f, first.getDynamicFriction());
    struct Case
    {
        const char* name;
        void (*change)(PhysicMaterial&);
        float (*read)(const PxMaterial&);
        float expected;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointers above.
    // Script value 2 for the bounce combine is stored as 1, the kit's eMIN.
    const Case cases[] = {
        {"static friction", [](PhysicMaterial& m) { m.SetStaticFriction(0.9f); },
         [](const PxMaterial& m) { return m.getStaticFriction(); }, 0.9f},
        {"bounciness", [](PhysicMaterial& m) { m.SetBounciness(0.8f); },
         [](const PxMaterial& m) { return m.getRestitution(); }, 0.8f},
        {"bounce combine", [](PhysicMaterial& m) { m.SetBounceCombine(2); },
         [](const PxMaterial& m) { return (float)m.getRestitutionCombineMode(); }, (float)PxCombineMode::eMIN},
    };
    for (const Case& c : cases)
    {
        c.change(project);
        EXPECT_FLOAT_EQ(c.expected, c.read(first)) << c.name;
        c.change(other); // another material leaves the default alone
    }
    // The loop gave both materials the same values. This 0.01 differs from the project's 0.25, so
    // a write from the wrong material would show.
    other.SetDynamicFriction(0.01f);
    EXPECT_FLOAT_EQ(0.25f, first.getDynamicFriction());
}

TEST_F(PhysicMaterialTests, InstantiatedCopiesBelongToTheirOwner)
{
    PhysicMaterial& shared = NewMaterial("Rubber");
    shared.SetBounciness(0.9f);
    shared.SetFrictionCombine(3);
    // An owner is known by its instance ID, so another material can play that part here.
    PhysicMaterial& owner = NewMaterial("owner stand-in");
    PhysicMaterial& another = NewMaterial("another owner");

    PhysicMaterial& copy = PhysicMaterial::GetInstantiatedMaterial(&shared, owner);
    EXPECT_NE(&shared, &copy);
    EXPECT_EQ(std::string("Rubber (Instance)"), copy.GetName());
    EXPECT_EQ(0.9f, copy.GetBounciness());
    EXPECT_EQ(3, copy.GetFrictionCombine());
    EXPECT_EQ(owner.GetInstanceID(), copy.GetOwner());
    ASSERT_NE(nullptr, copy.GetPxMaterial());
    EXPECT_FLOAT_EQ(0.9f, copy.GetPxMaterial()->getRestitution());
    // Asking again with a material that already belongs to the owner returns it unchanged, so
    // repeated calls don't pile up copies.
    EXPECT_EQ(&copy, &PhysicMaterial::GetInstantiatedMaterial(&copy, owner)) << "the owner's copy is kept";
    // For a different owner even a copy is copied again, and the suffix is added once more.
    PhysicMaterial& copyOfCopy = PhysicMaterial::GetInstantiatedMaterial(&copy, another);
    EXPECT_NE(&copy, &copyOfCopy);
    EXPECT_EQ(std::string("Rubber (Instance) (Instance)"), copyOfCopy.GetName());

    // With no source material the copy starts from the default values and still gets the instance
    // suffix.
    PhysicMaterial& fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, owner);
    EXPECT_EQ(std::string("Default (Instance)"), fresh.GetName());
    EXPECT_FLOAT_EQ(0.6f, fresh.GetDynamicFriction());
    EXPECT_FLOAT_EQ(0.6f, fresh.GetStaticFriction());
    EXPECT_EQ(0.0f, fresh.GetBounciness());
    EXPECT_EQ(0, fresh.GetFrictionCombine());
}

TEST_F(PhysicMaterialTests, PastTheKitsLastMaterialTheFieldsStillChange)
{
    // The kit returns null once it has no room, which ends the loop. The pointers are kept so that
    // the room can be given back later.
    std::vector<PxMaterial*> taken;
    while (PxMaterial* material = GetDynamicsSDK()->createMaterial(0, 0, 0))
        taken.push_back(material);
    s_Logs.clear();
    PhysicMaterial& material = NewMaterial("One too many");
    EXPECT_EQ(nullptr, material.GetPxMaterial());
    EXPECT_EQ(1, CountLogsContaining("Could not create Material. Maybe you have too many materials in your scene. "
                                     "Only 65535 are allowed."));
    // The setter must work without a kit material: the field takes the value and there is nothing
    // to pass it on to.
    material.SetBounciness(0.4f);
    EXPECT_EQ(0.4f, material.GetBounciness());
    for (PxMaterial* kit : taken)
        kit->release();
    // Waking again retries the creation now that there is room, and the new kit material receives
    // the 0.4 set while there was none.
    material.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(nullptr, material.GetPxMaterial());
    EXPECT_FLOAT_EQ(0.4f, material.GetPxMaterial()->getRestitution());
}
} // namespace

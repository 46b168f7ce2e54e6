/*
 * Checks the table of 32 navigation areas: its names after a reset, its costs, its bounds checks
 * and what it keeps when stored data is loaded. A stand-alone struct writes lists of lengths the
 * class itself would not write, and the class then reads those bytes. Loads overwrite the object
 * in place, so the order in which a test loads its lists decides what the later checks see.
 */
#include "Runtime/NavMesh/NavMeshAreas.h"

#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class NavMeshAreasTests : public navtest::NavigationTest
{
  protected:
    void SetUp() override
    {
        // The base has to run first: it rebuilds the object registry that the class is then
        // registered in.
        navtest::NavigationTest::SetUp();
        NavMeshAreas::RegisterClass();
        Object* object = Object::Produce(NavMeshAreas::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        // The list owns the object and the base TearDown destroys it; m_Areas only points at it.
        m_Objects.push_back(object);
        m_Areas = static_cast<NavMeshAreas*>(object);
    }

    NavMeshAreas* m_Areas = nullptr;
};

// What older data stores: any number of entries, area 0 possibly under its former name.
struct StoredAreas
{
    std::vector<NavMeshAreas::NavMeshAreaData> areas;
    static const char* GetTypeString() { return "NavMeshAreas"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(areas, "areas", 2048);
    }
};

TEST_F(NavMeshAreasTests, ResetNamesThreeAreasAndNamesAreLookedUpExactly)
{
    EXPECT_TRUE(m_Areas->GetAreaNames().empty());
    m_Areas->Reset();
    EXPECT_EQ((std::vector<std::string>{"Walkable", "Not Walkable", "Jump"}), m_Areas->GetAreaNames());
    EXPECT_EQ(2.0f, m_Areas->GetAreaCost(2));
    EXPECT_EQ(1.0f, m_Areas->GetAreaCost(31));

    struct Case
    {
        const char* name;
        int area;
        bool warns;
    };
    // Matching is case sensitive: "Jump" gives 2 and "jump" gives -1. The former name "Default"
    // still finds area 0 but logs one warning, while "default" finds nothing and logs nothing.
    const Case cases[] = {{"Walkable", 0, false}, {"Jump", 2, false},    {"", 3, false},
                          {"jump", -1, false},    {"Default", 0, true}, {"default", -1, false}};
    for (const Case& c : cases)
    {
        navtest::LoggedErrors().clear();
        EXPECT_EQ(c.area, m_Areas->GetAreaFromName(c.name)) << c.name;
        EXPECT_EQ(c.warns ? std::vector<std::string>{NavMeshAreas::s_WarningUsingObsoleteAreaName}
                          : std::vector<std::string>(),
                  navtest::LoggedErrors())
            << c.name;
    }
    EXPECT_STREQ("The area name 'Default' is obsolete, please use 'Walkable' instead.",
                 NavMeshAreas::s_WarningUsingObsoleteAreaName);
}

TEST_F(NavMeshAreasTests, AreasOutOfRangeAreRefusedWithTheIndexError)
{
    m_Areas->Reset();
    // Costs are stored as given, negative ones included; only the index is checked.
    m_Areas->SetAreaCost(4, -3.0f);
    EXPECT_EQ(-3.0f, m_Areas->GetAreaCost(4));
    m_Areas->SetAreaCost(32, 7.0f);
    // As an unsigned index -1 is the largest value, so one upper bound catches it. The read gives
    // 0 and logs the second of the two errors.
    EXPECT_EQ(0.0f, m_Areas->GetAreaCost((unsigned int)-1));
    EXPECT_EQ((std::vector<std::string>{"Index out of bounds", "Index out of bounds"}), navtest::LoggedErrors());
}

TEST_F(NavMeshAreasTests, StoredListsOfAnyLengthFillAtMostThe32Areas)
{
    m_Areas->Reset();
    // The long list has to come first. It sets area 31 to 31 + 10 = 41 and its entries from 32 on
    // are dropped; the 5-entry list then writes areas 0 to 4 only, so 41 must still be there.
    for (size_t count : {40u, 5u})
    {
        StoredAreas stored;
        stored.areas.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            stored.areas[i].name = "Area" + std::to_string(i);
            stored.areas[i].cost = (float)i + 10.0f;
        }
        // Loading turns the former name into "Walkable", so the lookup below finds area 0 under
        // its present name.
        stored.areas[0].name = "Default";
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
        EXPECT_FALSE(ReadStreamed<false>(*m_Areas, bytes).failed) << count;
        EXPECT_EQ("Walkable", m_Areas->GetAreaName(0));
        EXPECT_EQ(0, m_Areas->GetAreaFromName("Walkable"));
        EXPECT_EQ(4, m_Areas->GetAreaFromName("Area4"));
        EXPECT_EQ(41.0f, m_Areas->GetAreaCost(31)) << "the 40-entry list left area 31 as it stood";
    }

    // Its own data round-trips as 32 entries, through the streamed and the type-tree readers.
    m_Areas->SetAreaCost(7, 3.5f);
    TypeTree tree;
    BuildTypeTree(*m_Areas, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*m_Areas);
    NavMeshAreas& copy = *static_cast<NavMeshAreas*>(
        Object::Produce(NavMeshAreas::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    m_Objects.push_back(&copy);
    ASSERT_TRUE(ReadSafe(copy, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(3.5f, copy.GetAreaCost(7));
    // All 32 areas have names by now, from the 40-entry list. After a plain reset the same call
    // returned three.
    EXPECT_EQ(32u, copy.GetAreaNames().size());
}
} // namespace

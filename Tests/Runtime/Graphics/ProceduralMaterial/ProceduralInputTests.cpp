/*
 * Sets and reads named inputs on materials that have not been linked, and checks clamping,
 * rounding, enumerations, unknown names and memory budgets. NewWithInput gives a material one
 * input described by hand; the setters change it directly, and the getters or the input's flags
 * show what landed. No test here generates a texture.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"

#include <gtest/gtest.h>

namespace
{
// Values set on an unlinked material land at once (no queue), so each case reads back directly.
class ProceduralInputTests : public ProceduralTestFixture
{
  protected:
    // The range 0 to 1 applies only when clamp raises the flag. The input is copied into the
    // material, so tests change it afterwards through FindSubstanceInput.
    ProceduralMaterial* NewWithInput(const char* name, int internalType, int type = 1, bool clamp = false)
    {
        ProceduralMaterial* material = NewMaterial("Inputs");
        SubstanceInput input;
        input.name = name;
        input.internalType = internalType;
        input.type = type;
        if (clamp)
        {
            input.flags |= kInputFlagClamp;
            input.minimum = 0;
            input.maximum = 1;
        }
        material->GetSubstanceInputs().push_back(input);
        return material;
    }
};

TEST_F(ProceduralInputTests, QueuedValuesAreClampedAndRoundedAsTheyLand)
{
    struct Case
    {
        int internalType;
        bool clamp;
        Vector4f set;
        Vector4f landed;
    };
    // Integers get a half added and are then cut towards zero: 2.6 becomes 3.1 and lands as 3,
    // while -2.6 becomes -2.1 and lands as -2, not -3. With clamping, 7.0 is held to the maximum
    // of 1.
    const Case cases[] = {
        {kSubstanceInputInteger, false, Vector4f(2.6f, 0, 0, 0), Vector4f(3, 0, 0, 0)},
        {kSubstanceInputInteger, false, Vector4f(-2.6f, 0, 0, 0), Vector4f(-2, 0, 0, 0)},
        {kSubstanceInputInteger2, true, Vector4f(0.4f, 7.0f, 0, 0), Vector4f(0, 1, 0, 0)},
        // Only the type's three components are clamped and copied; the fourth keeps its value.
        {kSubstanceInputFloat3, true, Vector4f(1.5f, -3.0f, 0.25f, 7.0f), Vector4f(1, 0, 0.25f, 0)},
        {kSubstanceInputFloat4, false, Vector4f(1.5f, -3.0f, 0.25f, 7.0f), Vector4f(1.5f, -3.0f, 0.25f, 7.0f)},
    };
    for (const Case& c : cases)
    {
        // A new material for each case, so that neither the value nor the changed flag carries
        // over from the one before.
        ProceduralMaterial* material = NewWithInput("v", c.internalType, 1, c.clamp);
        material->SetSubstanceVector("v", c.set);
        const Vector4f got = material->GetSubstanceVector("v");
        EXPECT_EQ(c.landed.x, got.x) << c.internalType;
        EXPECT_EQ(c.landed.y, got.y) << c.internalType;
        EXPECT_EQ(c.landed.z, got.z) << c.internalType;
        EXPECT_EQ(c.landed.w, got.w) << c.internalType;
        EXPECT_TRUE((material->FindSubstanceInput("v")->flags & kInputFlagChanged) != 0);
    }
}

TEST_F(ProceduralInputTests, EnumerationsBooleansAndUnknownNames)
{
    ProceduralMaterial* material = NewWithInput("mode", kSubstanceInputInteger, 7);
    SubstanceInput& mode = *material->FindSubstanceInput("mode");
    // An item's position and its value are different things: the enum calls use the position, 0 or
    // 1, and the float calls the value, 4 or 9. A stored 9 therefore reads back as enum 1.
    mode.enumValues.resize(2);
    mode.enumValues[0].value = 4;
    mode.enumValues[1].value = 9;
    mode.value.scalar[0] = 9;
    EXPECT_EQ(1, material->GetSubstanceEnum("mode"));
    material->SetSubstanceEnum("mode", 2); // two items: ignored
    EXPECT_EQ(9.0f, material->GetSubstanceFloat("mode"));
    material->SetSubstanceEnum("mode", 0);
    EXPECT_EQ(4.0f, material->GetSubstanceFloat("mode"));
    // A value that matches no item lands as the first item's.
    material->SetSubstanceFloat("mode", 5.0f);
    EXPECT_EQ(0, material->GetSubstanceEnum("mode"));

    ProceduralMaterial* flag = NewWithInput("on", kSubstanceInputFloat);
    // Exactly 0.5 still reads as false.
    flag->FindSubstanceInput("on")->value.scalar[0] = 0.5f;
    EXPECT_FALSE(flag->GetSubstanceBoolean("on"));
    flag->SetSubstanceBoolean("on", true);
    EXPECT_TRUE(flag->GetSubstanceBoolean("on"));
    // An equal value changes nothing.
    flag->FindSubstanceInput("on")->flags = 0;
    // True was stored as 1, so setting 1.0 is no change; the flags were cleared first to make a
    // raised one visible.
    flag->SetSubstanceFloat("on", 1.0f);
    EXPECT_EQ(0u, flag->FindSubstanceInput("on")->flags & kInputFlagChanged);

    // An unknown name is answered with a neutral result: false, -1 or a colour with alpha 0.
    EXPECT_FALSE(flag->HasSubstanceProperty("off"));
    EXPECT_EQ(-1, flag->GetSubstanceEnum("off"));
    EXPECT_EQ(0.0f, flag->GetSubstanceColor("off").a);
    flag->CacheSubstanceProperty("on", true);
    EXPECT_TRUE(flag->IsSubstancePropertyCached("on"));
    EXPECT_EQ(std::vector<std::string>{"on"}, flag->GetSubstanceProperties());
}

TEST_F(ProceduralInputTests, BudgetsFollowTheCacheSize)
{
    ProceduralMaterial* material = NewMaterial();
    EXPECT_EQ(kProceduralCacheTiny, material->GetWorkBudget());
    EXPECT_EQ(kProceduralCacheNone, material->GetSleepBudget());
    struct Case
    {
        int size;
        int work;
    };
    // The working level is one above the cache size but stops at 3, so 1 works at 2 and 3 stays at
    // 3. From 4 on it falls to 0, and 9 is treated like 4. The size itself is kept as given.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0}, {9, 0}};
    for (const Case& c : cases)
    {
        material->SetProceduralMemoryBudget((ProceduralCacheSize)c.size);
        EXPECT_EQ(c.size, (int)material->GetProceduralMemoryBudget());
        EXPECT_EQ(c.work, material->GetWorkBudget()) << c.size;
    }
    // A static setting, one for the whole class and not for a single material.
    ProceduralMaterial::SetProceduralProcessorUsage(kProceduralProcessorUsageAll);
    EXPECT_EQ(kProceduralProcessorUsageAll, ProceduralMaterial::GetProceduralProcessorUsage());
}
} // namespace

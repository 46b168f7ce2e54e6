/*
 * Checks the serialized layout and defaults of GISettings and how it reads version 1 data.
 * GISettingsVersion1 writes the older form, which the current class then reads through a type tree
 * built from it.
 */
#include "Runtime/Graphics/GISettings.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// Version-1 data: the current keys, then "m_DynamicEnv".
struct GISettingsVersion1
{
    float m_BounceScale = 2.0f;
    float m_IndirectOutputScale = 3.0f;
    float m_AlbedoBoost = 4.0f;
    bool m_EnableBakedLightmaps = false;
    bool m_EnableRealtimeLightmaps = true;
    bool m_DynamicEnv = false;
    // Not serialized itself; it decides whether the "m_DynamicEnv" key appears in the data at all.
    bool writeDynamicEnv = true;
    // Gives the same type name as the current class, so the data passes for an older GISettings.
    static const char* GetTypeString() { return "GISettings"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        if (writeDynamicEnv)
            transfer.Transfer(m_DynamicEnv, "m_DynamicEnv");
        transfer.Align();
    }
};

TEST(GISettingsTest, DefaultsAndTheEighteenByteLayout)
{
    GISettings settings;
    settings.m_IndirectOutputScale = 5.0f;
    settings.m_EnvironmentLightingMode = 1;
    settings.m_EnableRealtimeLightmaps = false;
    const dynamic_array<UInt8> native = WriteStreamed<false>(settings);
    // Three floats, a 32-bit mode and two bools make 12 + 4 + 2 = 18 bytes, which alignment pads
    // to 20. The bools are therefore bytes 16 and 17.
    EXPECT_EQ(20u, native.size());
    EXPECT_EQ(1, native[16]);
    EXPECT_EQ(0, native[17]);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(settings);
    // The mode takes bytes 12 to 15; with the byte order swapped, the 1 moves from the first of
    // them to the last.
    EXPECT_EQ(1, swapped[15]);
    GISettings read;
    read.Reset();
    ReadStreamed<true>(read, swapped);
    EXPECT_EQ(5.0f, read.m_IndirectOutputScale);
    EXPECT_EQ(1u, read.m_EnvironmentLightingMode);
    EXPECT_FALSE(read.m_EnableRealtimeLightmaps);
    read.Reset();
    EXPECT_EQ(1.0f, read.m_BounceScale);
    EXPECT_EQ(1.0f, read.m_IndirectOutputScale);
    EXPECT_EQ(1.0f, read.m_AlbedoBoost);
    EXPECT_EQ(0u, read.m_EnvironmentLightingMode);
    EXPECT_TRUE(read.m_EnableBakedLightmaps);
    EXPECT_TRUE(read.m_EnableRealtimeLightmaps);
}

TEST(GISettingsTest, VersionOneDataTakesItsLightingModeFromDynamicEnv)
{
    struct Case
    {
        bool hasKey;
        bool dynamicEnv;
        UInt32 mode;
    };
    // A stored false becomes mode 1 and a stored true mode 0. Without the key the mode is 0 too.
    for (const Case& c : {Case{true, false, 1}, Case{true, true, 0}, Case{false, false, 0}})
    {
        GISettingsVersion1 old;
        old.writeDynamicEnv = c.hasKey;
        old.m_DynamicEnv = c.dynamicEnv;
        TypeTree tree;
        BuildTypeTree(old, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
        GISettings read;
        // 7 is none of the expected modes, so even a result of 0 must have been set by the read.
        read.m_EnvironmentLightingMode = 7;
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(c.mode, read.m_EnvironmentLightingMode);
        EXPECT_EQ(3.0f, read.m_IndirectOutputScale);
        EXPECT_FALSE(read.m_EnableBakedLightmaps);
    }
}
} // namespace

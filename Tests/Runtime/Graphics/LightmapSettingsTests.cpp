/*
 * Checks the lightmap settings manager: its defaults, its stored form in both byte orders, the
 * conversion of older data, the lightmap limit, and the lookups for textures and light probes. The
 * conversion tests write small stand-alone structs that mimic older layouts, then read the bytes
 * back through their type tree. The last test places the settings in the manager slot, because the
 * free functions find them there, and empties the slot when done.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightProbesLegacy.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class LightmapSettingsTest : public RegisteredClassesTest
{
  protected:
    // Builds the object from its class ID, so it is registered like any other, and Reset gives it
    // the defaults the tests start from. Separate calls give separate objects, which lets a test
    // write one and read into another.
    static LightmapSettings& NewSettings()
    {
        LightmapSettings* settings = dynamic_cast<LightmapSettings*>(ProduceNew(157));
        EXPECT_NE(nullptr, settings);
        settings->Reset();
        return *settings;
    }
    static dynamic_array<LightmapData> Lightmaps(int count)
    {
        dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
        // The entries are default LightmapData values with no textures assigned, so only their
        // number matters until a test fills one in.
        lightmaps.resize_initialized((size_t)count, LightmapData());
        return lightmaps;
    }
};

// Version-2 data: the legacy mode stored under "m_LightmapsMode", no "m_LightmapsModeLegacy".
struct LightmapSettingsVersion2
{
    // 2 differs from the reset value 1, so finding it after the read proves it came from the data.
    int m_LightmapsMode = 2;
    int m_GIWorkflowMode = 0;
    // Names the root of the type tree after the real class, so the tree describes this struct as
    // if it were stored settings.
    static const char* GetTypeString() { return "LightmapSettings"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_GIWorkflowMode, "m_GIWorkflowMode");
        transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    }
};

// Version-1 data: the legacy probes under "m_LightProbes"; version 3: the current keys but no mode.
struct LightmapSettingsVersion1
{
    // The test overwrites this before building the tree, so one struct serves for versions 1 and
    // 3.
    int version = 1;
    PPtr<LightProbesLegacy> m_LightProbes = PPtr<LightProbesLegacy>(321);
    int m_LightmapsMode = 3;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_LightProbes, "m_LightProbes");
        // Up to version 2 the legacy mode used the plain key; version 3 already has the longer
        // one. The choice must follow the version set above, or the data would not match what it
        // claims to be.
        transfer.Transfer(m_LightmapsMode, version <= 2 ? "m_LightmapsMode" : "m_LightmapsModeLegacy");
    }
};

TEST_F(LightmapSettingsTest, AResetManagerStreamsEightyFourBytesAndRoundTrips)
{
    LightmapSettings& settings = NewSettings();
    EXPECT_EQ(157, settings.GetClassID());
    EXPECT_EQ(LightmapSettings::kGIWorkflowLegacy, settings.m_GIWorkflowMode);
    EXPECT_EQ(1, settings.m_LightmapsModeLegacy);
    EXPECT_EQ(1, settings.m_LightmapsMode);
    EXPECT_FALSE(settings.m_UseDualLightmapsInForward);
    EXPECT_EQ(25, settings.m_RuntimeCPUUsage);
    // Measured before the edits below, because array elements would add to the 84 bytes. A field
    // added to or taken from the stored layout changes this number.
    EXPECT_EQ(84u, WriteStreamed<false>(settings).size());

    // These values differ from the defaults checked above, so a field that is not carried over
    // shows up as its default.
    settings.m_GIWorkflowMode = 1;
    settings.m_LightmapsModeLegacy = 3;
    settings.m_LightmapsMode = 2;
    settings.m_RuntimeCPUUsage = 50;
    settings.m_GISettings.m_IndirectOutputScale = 4.0f;
    settings.m_Lightmaps = Lightmaps(2);
    settings.m_Lightmaps[1].m_IndirectLightmap = PPtr<Texture2D>(1234);
    settings.m_EnlightenSceneMapping.m_Renderers.push_back(EnlightenRendererInformation());
    // The byte order is a template argument and must be a compile-time constant, hence the two
    // branches. Writer and reader use the same order in each pass.
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        LightmapSettings& read = NewSettings();
        if (swap)
            ReadStreamed<true>(read, WriteStreamed<true>(settings));
        else
            ReadStreamed<false>(read, WriteStreamed<false>(settings));
        EXPECT_EQ(1, read.m_GIWorkflowMode);
        EXPECT_EQ(3, read.m_LightmapsModeLegacy);
        EXPECT_EQ(2, read.m_LightmapsMode);
        EXPECT_EQ(50, read.m_RuntimeCPUUsage);
        EXPECT_EQ(4.0f, read.m_GISettings.m_IndirectOutputScale);
        // Stops the test on a wrong size, since the next line indexes entry 1.
        ASSERT_EQ(2u, read.GetLightmaps().size());
        EXPECT_EQ(1234, read.GetLightmaps()[1].m_IndirectLightmap.GetInstanceID());
        EXPECT_EQ(1u, read.m_EnlightenSceneMapping.m_Renderers.size());
    }
}

TEST_F(LightmapSettingsTest, OldDataConvertsTheLegacyModeAndReadsModeOne)
{
    LightmapSettingsVersion2 old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    LightmapSettings& read = NewSettings();
    // Reset leaves 1 here, which is also the expected result. Starting from 0 shows that the read
    // itself sets the mode.
    read.m_LightmapsMode = 0;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    // The stored 2 moves to the legacy field, and the current mode does not take it over but
    // becomes 1.
    EXPECT_EQ(2, read.m_LightmapsModeLegacy);
    EXPECT_EQ(1, read.m_LightmapsMode);
    EXPECT_EQ(0, read.m_GIWorkflowMode);

    // Version 1: the probe key names the legacy asset; version 3: the mode becomes 1.
    for (int version : {1, 3})
    {
        SCOPED_TRACE(version);
        LightmapSettingsVersion1 older;
        older.version = version;
        TypeTree olderTree;
        BuildTypeTree(older, olderTree);
        const dynamic_array<UInt8> olderBytes = WriteStreamed<false>(older);
        LightmapSettings& converted = NewSettings();
        converted.m_LightmapsMode = 2;
        ASSERT_TRUE(ReadSafe(converted, olderTree, olderBytes.data(), olderBytes.size()));
        // The same key means different things by version. In version 1 the 321 lands in the legacy
        // reference and the current one stays 0; in version 3 it is the current reference and the
        // legacy one stays 0.
        EXPECT_EQ(version == 1 ? 321 : 0, converted.m_LightProbesLegacy);
        EXPECT_EQ(version == 1 ? 0 : 321, converted.m_LightProbes);
        EXPECT_EQ(3, converted.m_LightmapsModeLegacy);
        EXPECT_EQ(1, converted.m_LightmapsMode);
    }

    // Current data through the converting reader keeps its modes.
    LightmapSettings& current = NewSettings();
    // Neither 2 nor 0 is the reset value 1, so a conversion applied to current data by mistake
    // would be noticed.
    current.m_LightmapsMode = 2;
    current.m_LightmapsModeLegacy = 0;
    TypeTree currentTree;
    BuildTypeTree(current, currentTree);
    const dynamic_array<UInt8> currentBytes = WriteStreamed<false>(current);
    LightmapSettings& again = NewSettings();
    ASSERT_TRUE(ReadSafe(again, currentTree, currentBytes.data(), currentBytes.size()));
    EXPECT_EQ(2, again.m_LightmapsMode);
    EXPECT_EQ(0, again.m_LightmapsModeLegacy);
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimitWithTheCountsInTheError)
{
    struct Case
    {
        int current, added;
        const char* numbers; // in the error; null: none
        size_t after;
    };
    // With a limit of 254, 250 entries leave room for 4 of the 10, and 254 leave room for none.
    // SetLightmaps does not enforce the limit, so 300 entries stay 300 and the append adds 0
    // rather than a negative count. 3 + 4 = 7 fits and logs nothing.
    const Case cases[] = {
        {250, 10, "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 ",
         254},
        {254, 1, "Can't append 1 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 ", 254},
        {300, 2, "Appending only 0 lightmaps", 300},
        {3, 4, nullptr, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        // Errors collect across cases, so the list is emptied before the next one is judged.
        s_Errors.clear();
        LightmapSettings& settings = NewSettings();
        settings.SetLightmaps(Lightmaps(c.current));
        settings.AppendLightmaps(Lightmaps(c.added));
        EXPECT_EQ(c.after, settings.GetLightmaps().size());
        EXPECT_EQ((int)c.after, settings.GetLightmapTextureCount());
        if (c.numbers != nullptr)
            EXPECT_TRUE(LoggedErrorContaining(c.numbers));
        else
            EXPECT_TRUE(s_Errors.empty());
    }
    // The own array appends to itself.
    LightmapSettings& settings = NewSettings();
    settings.SetLightmaps(Lightmaps(2));
    // The source is the array being grown, so its elements must survive the growth until they are
    // copied: 2 + 2 = 4.
    settings.AppendLightmaps(settings.GetLightmaps());
    EXPECT_EQ(4u, settings.GetLightmaps().size());
    settings.ClearLightmaps();
    EXPECT_EQ(0, settings.GetLightmapTextureCount());
}

TEST_F(LightmapSettingsTest, TablesHandOutEmptyEntriesPastTheirEnd)
{
    // The black texture has to exist before its ID can serve as the expected value.
    builtintex::GenerateBuiltinTextures();
    LightmapSettings& settings = NewSettings();
    settings.SetLightmaps(Lightmaps(1)); // no textures: black
    EXPECT_EQ(builtintex::GetBlackTextureID(), settings.GetLightmapTexture(0).lightmap);
    EXPECT_EQ(builtintex::GetBlackTextureID(), settings.GetLightmapTexture(0).indirectLightmap);
    // An entry without textures gives black, but an index past the end or below zero gives the
    // empty ID, so callers can tell the two apart.
    EXPECT_EQ(TextureID(), settings.GetLightmapTexture(1).lightmap);
    EXPECT_EQ(TextureID(), settings.GetLightmapTexture(-1).lightmap);

    RealtimeLightmapIDData records[2] = {};
    // Only the last record is marked, so index 1 tests the end of the table and index 2 the first
    // step past it.
    records[1].normal = TextureID(77);
    settings.SetDynamicGILightmapTextures(records, 2);
    EXPECT_EQ(TextureID(77), settings.GetRealtimeLightmapTexture(1).normal);
    EXPECT_EQ(TextureID(), settings.GetRealtimeLightmapTexture(2).normal);
    // A count of 0 empties the table even though the pointer is valid, and index 1, which held 77
    // before, now gives the empty ID.
    settings.SetDynamicGILightmapTextures(records, 0);
    EXPECT_EQ(0u, settings.GetRealtimeTextureCount());
    EXPECT_EQ(TextureID(), settings.GetRealtimeLightmapTexture(1).normal);
}

TEST_F(LightmapSettingsTest, ModesAndProbesFollowTheWorkflow)
{
    LightmapSettings& settings = NewSettings();
    settings.m_LightmapsModeLegacy = 1;
    settings.m_UseDualLightmapsInForward = true;
    EXPECT_EQ(1, settings.GetLightmapsModeLegacy());
    settings.SetGIWorkflowMode(0);
    // The getter answers 0 under this workflow although 1 was assigned above, while the dual
    // lightmap flag is still reported as set.
    EXPECT_EQ(0, settings.GetLightmapsModeLegacy());
    EXPECT_TRUE(settings.GetUseDualLightmapsInForward());
    EXPECT_FALSE(settings.AreLightProbesBaked());
    EXPECT_FALSE(settings.HasLightProbeTetrahedra());
    // An ID without an object behind it counts as no probes: the getter gives null and the baked
    // query stays false.
    settings.m_LightProbes = 987654; // resolves to nothing
    EXPECT_EQ(nullptr, settings.GetLightProbes());
    EXPECT_FALSE(settings.AreLightProbesBaked());

    // In the manager slot, the settings carry the scene's GI block and probe reference.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, &settings);
    EXPECT_EQ(&settings, GetLightmapSettingsPtr());
    EXPECT_EQ(&settings.m_GISettings, &GetGISettings());
    LightProbes* probes = dynamic_cast<LightProbes*>(ProduceNew(258));
    ASSERT_NE(nullptr, probes);
    // The free function stores the instance ID in the settings found through the slot, so the slot
    // must be filled first.
    SetLightProbes(probes);
    EXPECT_EQ(probes->GetInstanceID(), settings.m_LightProbes);
    EXPECT_EQ(probes, GetLightProbes());
    // Empties the slot so that code running later does not find this test's settings there.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
}
} // namespace

/*
 * Checks how an AtlasedSystem finds its place in a shared atlas and reports finished outputs. The
 * fixture installs a scene mapping with one atlas and two systems, and each test system is looked
 * up there by its input hash. Allocation yields pointers into the atlas textures, while pending
 * flags travel from MarkUpdate through UpdateGpuTexture to the atlas's changed flags, which
 * UploadChangedAtlases then clears. The last tests cover the lighting buffer and the manager's
 * choice of system class.
 */
#include "Runtime/GI/Enlighten/AtlasedSystem.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
// The mapping and the test systems refer to the same system by passing the same byte, so different
// bytes stand for different systems.
Hash128 AtlasedSystemHash(UInt8 first)
{
    Hash128 hash;
    hash.hashData.bytes[0] = first;
    return hash;
}

// A system named and sized as the kit would name and size it from its core.
class AtlasedSystemUnderTest : public AtlasedSystem
{
  public:
    // The hash must be an input hash from the mapping for the system to have a place. m_Core
    // points into this very object, so a copy would still refer to the original's core.
    AtlasedSystemUnderTest(const Hash128& inputSystemHash, int width, int height)
    {
        m_TestCore.guid = Hash128ToGuid(inputSystemHash);
        m_TestCore.outputWidth = width;
        m_TestCore.outputHeight = height;
        m_Id = m_TestCore.guid;
        m_Core = &m_TestCore;
    }
    // The type indexes the flags directly, so it must be below kNumOutputTextureTypes.
    bool Pending(int type) const { return m_IsUpdatePending[type]; }
    void SetBuffer(Enlighten::InputLightingBuffer* buffer) { m_InputLightingBuffer = buffer; }

  private:
    Enlighten::RadSystemCore m_TestCore;
};

// The using lines make the allocation method callable from a test and inherit the constructors;
// nothing is overridden, so the behaviour is the base class's own.
class HLRTManagerUnderTest : public HLRTManager
{
  public:
    using HLRTManager::AllocateSystemInternal;
    using HLRTManager::HLRTManager;
};

class AtlasedSystemTest : public GIRuntimeTest
{
  protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        Settings().m_EnableRealtimeLightmaps = true;
        EnlightenSceneMapping mapping;
        // In an atlas of 32, an 8 x 8 system at (4, 2) covers columns 4 to 11 and rows 2 to 9. A
        // system 4 wide at column 30 would need 30 + 4 = 34 columns and does not fit.
        const int offsets[2][2] = {{4, 2}, {30, 0}};
        for (int i = 0; i < 2; ++i)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            system.atlasOffsetX = offsets[i][0];
            system.atlasOffsetY = offsets[i][1];
            // Input and radiosity hashes differ, so a lookup by the wrong one finds nothing.
            system.inputSystemHash = AtlasedSystemHash(0xA0 + (UInt8)i);
            system.radiositySystemHash = AtlasedSystemHash(0xC0 + (UInt8)i);
            mapping.m_Systems.push_back(system);
        }
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 32;
        atlas.firstSystemId = 0;
        atlas.atlasHash = AtlasedSystemHash(1);
        mapping.m_SystemAtlases.push_back(atlas);
        // The tables are derived from the two lists, so this follows the last push_back and
        // precedes handing the mapping over.
        mapping.BuildRemapTables();
        m_Settings->SetEnlightenSceneMapping(mapping);
    }
    static const DynamicOutputTextures& Atlas()
    {
        // Requires that the atlas has already been created; at() does not add a missing entry.
        return EnlightenRuntimeManager::Get().GetSystemAtlases().at(AtlasedSystemHash(1));
    }
};

TEST_F(AtlasedSystemTest, ItsOutputIsItsRectangleOfTheSharedAtlas)
{
    AtlasedSystemUnderTest system(AtlasedSystemHash(0xA0), 8, 8);
    for (int type = 0; type < Enlighten::kNumOutputTextureTypes; ++type)
    {
        EXPECT_EQ(nullptr, system.GetOutputPointer((Enlighten::OutputTextureType)type));
        EXPECT_EQ(0, system.GetOutputPitchInBytes((Enlighten::OutputTextureType)type));
        EXPECT_FALSE(system.Pending(type));
    }
    ASSERT_TRUE(system.AllocateSolutionSpace(nullptr, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 6));
    ASSERT_TRUE(system.AllocateSolutionSpace(nullptr, Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL, 6));
    // The pitch is that of the whole atlas, 32 texels * 4 bytes = 128, not the 32 bytes of the
    // system's own 8 texels. Rows must be stepped by this value.
    EXPECT_EQ(128, system.GetOutputPitchInBytes(Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE));
    Texture2D* irradiance = Runtime().GetSystemTexture(AtlasedSystemHash(0xA0), 0);
    ASSERT_NE(nullptr, irradiance);
    // Row 2 and column 4 give 2 * 128 + 4 * 4 = 272 bytes from the start of the texture.
    EXPECT_EQ(irradiance->GetRawImageData(0) + 2 * 128 + 4 * 4,
              system.GetOutputPointer(Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE));
    Texture2D* directionality = Runtime().GetSystemTexture(AtlasedSystemHash(0xA0), 1);
    ASSERT_NE(nullptr, directionality);
    // Each output type has its own texture, but the system's rectangle lies at the same offset in
    // both.
    EXPECT_EQ(directionality->GetRawImageData(0) + 2 * 128 + 4 * 4,
              system.GetOutputPointer(Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL));
}

TEST_F(AtlasedSystemTest, WithoutAPlaceInAnAtlasThereIsNoPointerAndNoPitch)
{
    // Past the atlas's right edge, then unknown to the mapping.
    AtlasedSystemUnderTest outside(AtlasedSystemHash(0xA1), 4, 4);
    AtlasedSystemUnderTest unknown(AtlasedSystemHash(0x55), 4, 4);
    for (AtlasedSystemUnderTest* system : {&outside, &unknown})
    {
        EXPECT_FALSE(system->AllocateSolutionSpace(nullptr, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, 6));
        EXPECT_EQ(nullptr, system->GetOutputPointer(Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE));
        EXPECT_EQ(0, system->GetOutputPitchInBytes(Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE));
    }
    // A refused allocation must not leave an atlas behind.
    EXPECT_TRUE(Runtime().GetSystemAtlases().empty());
}

TEST_F(AtlasedSystemTest, PendingOutputsFlagTheirAtlasOnceInTypeOrder)
{
    AtlasedSystemUnderTest system(AtlasedSystemHash(0xA0), 8, 8);
    system.UpdateGpuTexture(); // nothing pending: nothing happens
    EXPECT_TRUE(Runtime().GetSystemAtlases().empty());
    system.MarkUpdate(Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL, true);
    system.MarkUpdate(Enlighten::ENLIGHTEN_OUTPUT_PROBE, true);
    system.MarkUpdate(Enlighten::ENLIGHTEN_OUTPUT_ENVIRONMENT, true);
    // Withdraws the request just made, so this type must not flag anything.
    system.MarkUpdate(Enlighten::ENLIGHTEN_OUTPUT_ENVIRONMENT, false);
    // Has to be ignored, since the number would otherwise index past the pending flags.
    system.MarkUpdate(7, true); // no such type
    // No solution space was allocated in this test, yet the atlas exists afterwards. The call also
    // consumes the pending flags.
    system.UpdateGpuTexture();
    for (int type = 0; type < Enlighten::kNumOutputTextureTypes; ++type)
        EXPECT_FALSE(system.Pending(type)) << type;
    const DynamicOutputTextures& atlas = Atlas();
    EXPECT_TRUE(atlas.changed[0]); // type 3 counts as irradiance
    EXPECT_TRUE(atlas.changed[1]);
    EXPECT_FALSE(atlas.changed[2]);
    Runtime().UploadChangedAtlases();
    // The upload cleared the changed flags, and with nothing pending any more this second call
    // must not set them again.
    system.UpdateGpuTexture();
    EXPECT_FALSE(Atlas().changed[0]);
    EXPECT_FALSE(Atlas().changed[1]);
}

TEST_F(AtlasedSystemTest, TheLightingBufferIsStaticWhenAbsentOrWhenTheKitSaysSo)
{
    AtlasedSystemUnderTest system(AtlasedSystemHash(0xA0), 8, 8);
    EXPECT_TRUE(system.IsLightingBufferStatic());
    Enlighten::InputLightingBuffer* buffer = Enlighten::InputLightingBuffer::Create(Hash128ToGuid(AtlasedSystemHash(0xA0)), 4);
    ASSERT_NE(nullptr, buffer);
    system.SetBuffer(buffer); // the system frees it
    // A newly created buffer does not count as static until its flag is set.
    EXPECT_FALSE(system.IsLightingBufferStatic());
    buffer->m_IsStatic = 1;
    EXPECT_TRUE(system.IsLightingBufferStatic());
}

TEST_F(AtlasedSystemTest, TheUpdateManagerMakesAtlasedSystems)
{
    Enlighten::UpdateManagerProperties properties;
    HLRTManagerUnderTest manager(properties);
    Enlighten::BaseSystem* system = manager.AllocateSystemInternal();
    ASSERT_NE(nullptr, system);
    // Dereferencing makes typeid report the object's real class, so a plain base system or a
    // further subclass would fail.
    EXPECT_EQ(typeid(AtlasedSystem), typeid(*system));
    // The system was only allocated, not added to the manager, so the test gives it back itself
    // and the update below finds none.
    system->Release();
    EXPECT_FALSE(manager.Update()); // no systems: nothing solved, no threads needed
}
} // namespace

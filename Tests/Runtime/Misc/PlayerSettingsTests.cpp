/*
 * Checks how player settings are stored, converted, clamped and queried. For storage, one object
 * is filled with known values, written, read into a fresh object and compared, in native order, in
 * swapped order and guided by a type tree. A small stand-alone record with other field names
 * supplies the tree and bytes for reading an older layout. The remaining tests set fields directly
 * and check the consistency clamps, the aspect ratio and orientation rules, and the colour space
 * chosen for the current device.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/Misc/PlayerServices.h"
#include "Tests/Runtime/Misc/SettingsFixture.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class PlayerSettingsTest : public SettingsFixture
{
  protected:
    // Sets only part of the fields. ExpectFilled relies on that: the ones left alone must come
    // back with their defaults.
    static void Fill(PlayerSettings& settings)
    {
        settings.companyName = "Acme";
        settings.productName = "Rocket";
        settings.defaultCursor = PPtr<Object>(24);
        settings.cursorHotspot = Vector2f(2.0f, 3.5f);
        settings.defaultScreenWidth = 800;
        settings.m_ActiveColorSpace = 1;
        settings.usePlayerLog = false;
        settings.visibleInBackground = true;
        // Four different bytes make a wrong byte order visible: reversed, the value would read
        // 0xD0C0B0A0.
        settings.xboxSpeechDB = 0xA0B0C0D0u;
        settings.m_SupportedAspectRatios.m_16_10 = false;
        settings.iPhoneBundleIdentifier = "com.acme.rocket";
        settings.preloadedAssets = {PPtr<Object>(30), PPtr<Object>(32)};
        settings.xboxOneDisableKinectGpuReservation = true;
    }
    static void ExpectFilled(const PlayerSettings& settings)
    {
        EXPECT_EQ("Acme", settings.companyName);
        EXPECT_EQ("Rocket", settings.productName);
        EXPECT_FLOAT_EQ(3.5f, settings.cursorHotspot.y);
        EXPECT_EQ(800, settings.defaultScreenWidth);
        // Not set by Fill, so this is the default surviving the trip, as are m_Others and
        // macFullscreenMode.
        EXPECT_EQ(768, settings.defaultScreenHeight);
        EXPECT_EQ(1, settings.m_ActiveColorSpace);
        EXPECT_FALSE(settings.usePlayerLog);
        EXPECT_TRUE(settings.visibleInBackground);
        EXPECT_EQ(0xA0B0C0D0u, settings.xboxSpeechDB);
        EXPECT_FALSE(settings.m_SupportedAspectRatios.m_16_10);
        EXPECT_TRUE(settings.m_SupportedAspectRatios.m_Others);
        EXPECT_EQ("com.acme.rocket", settings.iPhoneBundleIdentifier);
        // On a wrong size this returns from the helper only; the calling test carries on with its
        // next step.
        ASSERT_EQ(2u, settings.preloadedAssets.size());
        EXPECT_TRUE(settings.xboxOneDisableKinectGpuReservation);
        EXPECT_EQ(2, settings.macFullscreenMode);
    }
};

// An older record: the web sizes and the survey switch under their earlier names.
struct OldPlayerSettings
{
    SInt32 defaultWebScreenWidth = 640;
    SInt32 defaultWebScreenHeight = 480;
    bool enableHWStatistics = false;
    SInt32 targetResolution = 1;
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // Two 4-byte integers and a one-byte bool make 9 bytes; aligning pads them to 12 so that
        // the next integer starts on a 4-byte boundary.
        transfer.Align();
        transfer.Transfer(targetResolution, "targetResolution");
    }
};

TEST_F(PlayerSettingsTest, StoredFormThroughEveryTransferFunction)
{
    PlayerSettings* source = Make<PlayerSettings>();
    Fill(*source);
    // These native-order bytes serve twice, for the plain read here and for the read guided by the
    // type tree further down.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);

    PlayerSettings* native = Make<PlayerSettings>();
    ASSERT_FALSE(ReadStreamed<false>(*native, bytes).failed);
    ExpectFilled(*native);
    // Only the lengths of the two writes are compared, not their contents.
    EXPECT_EQ(bytes.size(), WriteStreamed<false>(*native).size());

    PlayerSettings* swapped = Make<PlayerSettings>();
    // Writer and reader both swap, so the values must match the source again.
    ASSERT_FALSE(ReadStreamed<true>(*swapped, WriteStreamed<true>(*source)).failed);
    ExpectFilled(*swapped);

    TypeTree tree;
    BuildTypeTree(*source, tree);
    EXPECT_EQ(6, tree.Root()->m_Version);
    const TypeTreeIterator cursor = FindAttributeInTypeTreeNoArrays(tree.Root(), "defaultCursor");
    ASSERT_FALSE(cursor.IsNull());
    // The stored type name is the texture's, although Fill assigns the field a PPtr<Object>.
    EXPECT_STREQ("PPtr<Texture2D>", cursor.Type());
    // The aspect ratios in their stored order.
    const TypeTreeIterator ratios = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_SupportedAspectRatios");
    ASSERT_FALSE(ratios.IsNull());
    EXPECT_STREQ("4:3", ratios.Children().Name());
    PlayerSettings* safe = Make<PlayerSettings>();
    // Reads the same bytes as the plain read, but with the tree describing their layout.
    ASSERT_TRUE(ReadSafe(*safe, tree, bytes.data(), bytes.size()));
    ExpectFilled(*safe);

    // Remapping visits the cursor, the splash screen and each preloaded asset.
    struct AddOne : InstanceIDRemapFunctor
    {
        int visited = 0;
        // Shifts each ID by 2, so the cursor goes from 24 to 26 and the second preloaded asset
        // from 32 to 34. The count shows which pointers the transfer reaches.
        int GenerateInstanceID(int id, TransferMetaFlags) override
        {
            ++visited;
            return id + 2;
        }
    } functor;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    // This rewrites the pointers inside source itself, so it has to come after the steps that
    // write or describe the original values.
    source->VirtualRedirectTransfer(remap);
    // One cursor, one splash screen and two preloaded assets make four. Fill never sets the splash
    // screen, so a pointer left at its default is visited too.
    EXPECT_EQ(4, functor.visited);
    EXPECT_EQ(26, source->defaultCursor.GetInstanceID());
    EXPECT_EQ(34, source->preloadedAssets[1].GetInstanceID());
}

TEST_F(PlayerSettingsTest, OlderLayoutIsReadByNameWithRenamesAndConversions)
{
    PlayerSettings::InitializeClass(); // the class initialisation the engine start runs
    OldPlayerSettings old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    PlayerSettings* settings = Make<PlayerSettings>();
    ASSERT_TRUE(ReadSafe(*settings, tree, bytes.data(), bytes.size()));
    // The old enableHWStatistics value arrives here under its new name, just as the two web sizes
    // do below.
    EXPECT_FALSE(settings->GetSubmitAnalytics());
    EXPECT_EQ(640, settings->defaultScreenWidthWeb);
    EXPECT_EQ(480, settings->defaultScreenHeightWeb);
    // The stored 1 becomes 6 on reading, the same conversion as in the first case of the next
    // test.
    EXPECT_EQ(6, settings->targetResolution);
    EXPECT_EQ(1024, settings->defaultScreenWidth); // absent: the default stays
}

TEST_F(PlayerSettingsTest, TransferConversionsAndConsistencyClamps)
{
    struct Case
    {
        int gles, resolution;             // stored
        int expectGles, expectResolution; // read back
    };
    // Graphics level 0 turns into -1, while 3 and -1 are kept. Resolution 1 turns into 6 and 2
    // into 0, while 5 is kept.
    const Case cases[] = {{0, 1, -1, 6}, {3, 2, 3, 0}, {-1, 5, -1, 5}};
    for (const Case& c : cases)
    {
        PlayerSettings* source = Make<PlayerSettings>();
        source->targetGlesGraphics = c.gles;
        source->targetResolution = c.resolution;
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
        PlayerSettings* read = Make<PlayerSettings>();
        ASSERT_FALSE(ReadStreamed<false>(*read, bytes).failed);
        EXPECT_EQ(c.expectGles, read->targetGlesGraphics) << c.gles;
        EXPECT_EQ(c.expectResolution, read->targetResolution) << c.resolution;
        // The writer wrote the old value and converted the object afterwards.
        EXPECT_EQ(c.expectGles, source->targetGlesGraphics);
    }
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->m_RenderingPath = 7;
    settings->m_ActiveColorSpace = -3;
    // The rendering path is held to 0 through 3 and the colour space to 0 through 1: 7 drops to 3
    // and -3 rises to 0 here, then -2 rises to 0 and 4 drops to 1 below.
    settings->CheckConsistency();
    EXPECT_EQ(3, settings->m_RenderingPath);
    EXPECT_EQ(0, settings->m_ActiveColorSpace);
    settings->m_RenderingPath = -2;
    settings->m_ActiveColorSpace = 4;
    settings->CheckConsistency();
    EXPECT_EQ(0, settings->m_RenderingPath);
    EXPECT_EQ(1, settings->m_ActiveColorSpace);
}

TEST_F(PlayerSettingsTest, DoesSupportResolutionCases)
{
    struct Case
    {
        int width, height;
        bool ratio43, ratio169, others; // the flags set (5:4 and 16:10 stay on)
        bool expected;
    };
    // Sizes are matched by ratio, for example 1024 by 768 is 4:3 because 1024 * 3 equals 768 * 4.
    // 2560 by 1080 is about 2.37 and fits no named ratio, so Others decides.
    const Case cases[] = {
        {1024, 768, true, true, false, true},   // 4:3 allowed
        {1024, 768, false, true, true, false},  // a named ratio matched: Others does not help
        {1280, 720, true, false, true, false},  // 16:9 off
        {2560, 1080, false, false, true, true}, // no named ratio: Others
        {2560, 1080, true, true, false, false},  {1280, 1024, false, false, false, true}, // 5:4 only
        {1680, 1050, false, false, false, true},                                          // 16:10 only
        {800, 0, true, true, false, false}, // a zero side answers Others
        {0, 600, false, false, true, true},
    };
    // One object serves all the cases, so each case has to set the three flags again. 5:4 and
    // 16:10 are not touched and keep their defaults.
    PlayerSettings* settings = Make<PlayerSettings>();
    for (const Case& c : cases)
    {
        settings->m_SupportedAspectRatios.m_4_3 = c.ratio43;
        settings->m_SupportedAspectRatios.m_16_9 = c.ratio169;
        settings->m_SupportedAspectRatios.m_Others = c.others;
        EXPECT_EQ(c.expected, settings->DoesSupportResolution(c.width, c.height))
            << c.width << "x" << c.height;
    }
}

TEST_F(PlayerSettingsTest, OrientationsKeepOneForAutoRotation)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    // Orientations run from 0 to 3. Reading outside that range logs an error and answers false;
    // writing outside it logs and is ignored.
    EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
    EXPECT_TRUE(LoggedErrorContaining("orientation out of range"));
    settings->SetAutoRotationAllowed(-1, false);
    EXPECT_TRUE(LoggedErrorContaining("orientation out of range, ignoring"));
    for (int orientation = 1; orientation <= 3; ++orientation)
        settings->SetAutoRotationAllowed(orientation, false);
    // Orientation 0 is the last one still allowed. Turning it off would leave none, so it is
    // enabled again and an error is logged.
    settings->SetAutoRotationAllowed(0, false);
    EXPECT_TRUE(settings->GetAutoRotationAllowed(0));
    EXPECT_TRUE(LoggedErrorContaining("all orientations are disabled for auto-rotation. Enabling Portrait"));
    // With a fixed default orientation the rule no longer applies: the same call now leaves all
    // four off.
    settings->defaultScreenOrientation = 1;
    settings->SetAutoRotationAllowed(0, false);
    for (int orientation = 0; orientation <= 3; ++orientation)
        EXPECT_FALSE(settings->GetAutoRotationAllowed(orientation));
}

TEST_F(PlayerSettingsTest, ColorSpaceNeedsSRGBAndTheHooksFollowTheSlot)
{
    // No player settings are registered yet, which gives the uninitialized value and not gamma.
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    PlayerSettings* settings = Make<PlayerSettings>();
    // This is only a wish; the colour space in effect also depends on what the device supports.
    settings->SetDesiredColorSpace(kLinearColorSpace);
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace()); // the null device has no sRGB
    struct SRGBDevice : PlayerGfxDevice
    {
        bool HasSRGBReadWrite() override { return true; }
    } device;
    SetPlayerGfxDevice(&device);
    // The desired linear space was kept through the gamma fallback, and a device with sRGB is
    // enough to bring it back without setting it again.
    EXPECT_EQ(kLinearColorSpace, settings->GetValidatedColorSpace());
    // The device is a local object, so the slot must be cleared before it goes out of scope or it
    // would be left pointing at a dead object.
    SetPlayerGfxDevice(nullptr);
}
} // namespace

/*
 * Follows materials of a one-colour graph through waking, cloning, animation and reloading, and
 * checks their flags, textures and linked data on the way. NewMoss sets the loading behaviour and
 * wakes the material, which decides whether it is queued; WaitFinished then completes the queued
 * work. Uploads go to a recording graphics device, so TearDown drains the system before the
 * fixture and the device are taken down.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"

#include <gtest/gtest.h>

using namespace substancekit;

namespace
{
const float kLifeGreen[4] = {0, 1, 0, 1};

class ProceduralLifecycleTests : public ProceduralTestFixture
{
  protected:
    void SetUp() override
    {
        ProceduralTestFixture::SetUp();
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
        m_Graph = MakeSolidGraph("moss", 1, kLifeGreen);
        m_Package = NewPackage({m_Graph});
    }
    void TearDown() override
    {
        // Must come first: a test may leave a material queued, and its generation still needs the
        // package and the device.
        GetSubstanceSystem().WaitFinished();
        ProceduralTestFixture::TearDown();
        DestroyGfxDevice();
    }
    ProceduralMaterial* NewMoss(int behavior)
    {
        ProceduralMaterial* material = NewMaterialOf(m_Package, m_Graph, kSubstanceOutputFormatRaw);
        // Set before waking, because AwakeFromLoad goes by the behaviour when it decides whether
        // to queue the material.
        material->SetLoadingBehavior(behavior);
        material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return material;
    }
    PackageGraph m_Graph;
    SubstanceArchive* m_Package = nullptr;
};

TEST_F(ProceduralLifecycleTests, WakingResolvesOrBreaksTheMaterial)
{
    // Without textures: broken, never queued.
    ProceduralMaterial* empty = NewMaterial("Empty");
    empty->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_TRUE(empty->IsFlagSet(kProcFlagBroken));
    EXPECT_FALSE(empty->IsProcessing());

    // Baked and kept without a package: not broken.
    ProceduralMaterial* baked = NewMaterialOf(m_Package, m_Graph, kSubstanceOutputFormatRaw);
    // Taken away before waking, since that is when the cached package is looked up; with no
    // package the cached pointer stays null.
    baked->GetSubstancePackage() = PPtr<SubstanceArchive>();
    baked->SetLoadingBehavior(kProceduralBakeAndKeep);
    baked->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_FALSE(baked->IsFlagSet(kProcFlagBroken));
    EXPECT_EQ(nullptr, baked->GetCachedPackage());

    // Behaviour 0 waits; behaviour 1 is queued for linking at once.
    EXPECT_FALSE(NewMoss(kProceduralDoNothing)->IsProcessing());
    EXPECT_TRUE(NewMoss(kProceduralGenerate)->IsProcessing());
}

TEST_F(ProceduralLifecycleTests, ClonesShareTexturesUntilTheirFirstRebuild)
{
    ProceduralMaterial* source = NewMoss(kProceduralGenerate);
    // Raised on the source only to show that Clone does not carry it over.
    source->EnableFlag(kProcFlagConstSizeAndSeed);
    GetSubstanceSystem().WaitFinished(source);
    ProceduralMaterial* clone = source->Clone();
    EXPECT_FALSE(clone->IsFlagSet(kProcFlagConstSizeAndSeed));
    EXPECT_TRUE(clone->IsFlagSet(kProcFlagClone));
    EXPECT_TRUE(clone->IsFlagSet(kProcFlagCloneNeedsRebuild));
    EXPECT_FALSE(clone->IsFlagSet(kProcFlagBroken));
    EXPECT_EQ(nullptr, clone->GetLinkedData());
    ProceduralTexture* shared = source->GetTexturePointers()[0];
    EXPECT_EQ(shared, clone->GetTexturePointers()[0]);

    // The first rebuild gives the clone a texture of its own before anything is generated. Without
    // that, the clone's result would overwrite the pixels that the source shows.
    clone->RebuildTextures();
    EXPECT_FALSE(clone->IsFlagSet(kProcFlagCloneNeedsRebuild));
    ProceduralTexture* own = clone->GetTexturePointers()[0];
    EXPECT_NE(shared, own);
    EXPECT_EQ(shared, source->GetTexturePointers()[0]);
    GetSubstanceSystem().WaitFinished(clone);
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, own->GetUploadState());
    // The clone linked on its own data; dropping the source leaves the clone's handle alone.
    EXPECT_NE(nullptr, clone->GetSubstanceHandle());
    EXPECT_NE(source->GetLinkedData(), clone->GetLinkedData());
}

TEST_F(ProceduralLifecycleTests, TheAnimationClockIsDueAfterItsRateOrWhenItGoesBack)
{
    ProceduralMaterial* material = NewMoss(kProceduralGenerate);
    GetSubstanceSystem().WaitFinished(material);
    // The time input is added by hand once generation has finished.
    material->GetSubstanceInputs().push_back(SubstanceInput());
    material->GetSubstanceInputs().back().name = "$time";
    material->UpdateAnimation(1.0f);
    EXPECT_EQ(1.0f, material->GetAnimationTime());
    struct Step
    {
        float t;
        float expected; // the clock afterwards
    };
    // Each step starts from the clock the last one left. 1.04 is only 0.04 past 1.0 and is not yet
    // due, 1.05 is 0.05 past it and is taken, and 0.5 lies behind the clock, so it is taken at
    // once.
    const Step steps[] = {{1.0f, 1.0f}, {1.04f, 1.0f}, {1.05f, 1.05f}, {0.5f, 0.5f}};
    for (const Step& step : steps)
    {
        material->UpdateAnimation(step.t);
        EXPECT_EQ(step.expected, material->GetAnimationTime()) << step.t;
    }
    // A rate of 0 stops the clock: 9.0 is far ahead of 0.5 and is still ignored.
    material->SetAnimationUpdateRate(0);
    material->UpdateAnimation(9.0f);
    EXPECT_EQ(0.5f, material->GetAnimationTime());
}

TEST_F(ProceduralLifecycleTests, ReloadAllRebuildsOnlyMaterialsWhoseTexturesAllHadPixels)
{
    ProceduralMaterial* generated = NewMoss(kProceduralGenerate);
    ProceduralMaterial* waiting = NewMoss(kProceduralDoNothing);
    // The waiting material was never queued, so it has no pixels when the reload comes.
    GetSubstanceSystem().WaitFinished(generated);
    ProceduralTexture* texture = generated->GetTexturePointers()[0];
    ASSERT_EQ(ProceduralTexture::kUploadGenerated, texture->GetUploadState());
    // Called with these arguments, the reload has generated again by the time it returns, so the
    // state is checked without another wait.
    ProceduralMaterial::ReloadAll(true, true);
    // Unloaded, then generated again.
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, texture->GetUploadState());
    EXPECT_EQ(256, texture->GetDataWidth());
    // Never generated: nothing unloaded, nothing rebuilt.
    EXPECT_NE(ProceduralTexture::kUploadGenerated, waiting->GetTexturePointers()[0]->GetUploadState());
    EXPECT_FALSE(waiting->IsProcessing());
}
} // namespace

/*
 * Runs procedural materials through the substance system and checks the pixels, counters and queue
 * sizes that result. Most tests take a material from NewBlend, already queued by AwakeFromLoad,
 * and either let WaitFinished carry it through linking, generation and upload, or step it by hand
 * with UpdateThreaded for the first two stages and Update for the last. Others call single hooks
 * directly: image input conversion, the processor usage record and the out-of-memory report. The
 * test that replaces the system's output callback resets it at its end.
 */
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceHandle.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

using namespace substancekit;

namespace
{
// Materials of the sample's "Blend" graph, generated through the system as the player does.
class ProceduralGenerationTests : public ProceduralTestFixture
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass(); // image inputs read real textures
        ProceduralTestFixture::SetUp();
        SetUpBlend();
    }
    void TearDown() override { TearDownBlend(); }
    // A readable material of raw outputs, awoken as a load leaves it (queued for linking).
    ProceduralMaterial* NewBlend(bool readable = true)
    {
        ProceduralMaterial* material = NewMaterialOf(m_Package, m_Graph, kSubstanceOutputFormatRaw);
        // The flag and the alpha setting go in before AwakeFromLoad queues the material, since
        // linking and generation may follow from then on.
        material->EnableFlag(kProcFlagReadable, readable);
        material->GetTexturePointers()[0]->SetAlphaSourceIsGrayscale(false); // alpha from alpha
        material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return material;
    }
    static ColorRGBA32 FirstPixel(ProceduralMaterial* material)
    {
        // Starts as transparent black, so a read that writes nothing shows up as alpha 0, where
        // the blend gives 255.
        ColorRGBA32 pixel(0, 0, 0, 0);
        material->GetTexturePointers()[0]->GetPixels32(0, 0, 1, 1, &pixel);
        return pixel;
    }
};

TEST_F(ProceduralGenerationTests, ABlendOfRedAndBlueAtAQuarterIsGeneratedAndUploaded)
{
    ProceduralMaterial* material = NewBlend();
    SubstanceSystem& system = GetSubstanceSystem();
    // So far the material is only queued. WaitFinished has to link, generate and upload it before
    // the integrating queues are empty.
    EXPECT_TRUE(material->IsProcessing());
    EXPECT_FALSE(system.AreIntegratingQueuesEmpty());
    system.WaitFinished(material);
    EXPECT_TRUE(system.AreIntegratingQueuesEmpty());
    ProceduralTexture* texture = material->GetTexturePointers()[0];
    EXPECT_EQ(64, texture->GetDataWidth());
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, texture->GetUploadState());
    const ColorRGBA32 pixel = FirstPixel(material);
    // The factor is 0.25: red is 0.75 * 255 = 191.25, stored as 191, and blue is 0.25 * 255 =
    // 63.75, stored as 64, so channels round to nearest.
    EXPECT_EQ(191, pixel.r);
    EXPECT_EQ(0, pixel.g);
    EXPECT_EQ(64, pixel.b);
    EXPECT_EQ(255, pixel.a);
    // The streamed front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();

    // A new factor through the input queue regenerates: the colour moves to the blue end.
    const Vector4f blue(1, 0, 0, 0);
    // The material is linked and idle, so the value waits in the input queue.
    // RebuildTexturesImmediately takes it and finishes generating before it returns, which is why
    // no WaitFinished follows.
    material->SetSubstanceVector("factor", blue);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(255, FirstPixel(material).b);
    EXPECT_EQ(0, FirstPixel(material).r);
}

// A second pass with nothing changed pushes nothing and starts nothing (a readable material would
// render again); an integer input is pushed truncated; a broken material returns at once.
TEST_F(ProceduralGenerationTests, PassesPushOnlyWhatChanged)
{
    ProceduralMaterial* material = NewBlend(false);
    GetSubstanceSystem().WaitFinished(material);
    std::map<ProceduralTexture*, SubstanceTexture_> results;
    // Counters are compared around the call, not with zero, because the first generation has
    // already pushed and rendered.
    const SubstanceKitCounters before = substanceKitGetCounters();
    EXPECT_FALSE(material->ProcessTexturesThreaded(results));
    const SubstanceKitCounters after = substanceKitGetCounters();
    EXPECT_EQ(before.inputPushes, after.inputPushes);
    EXPECT_EQ(before.outputPushes, after.outputPushes);
    EXPECT_EQ(before.renders, after.renders);

    SubstanceInput* seed = material->FindSubstanceInput("$randomseed");
    // Written straight into the input, past the setters and their rounding, so the push itself
    // must make it whole: 2.9 becomes 2, where rounding would give 3. Bypassing the setters also
    // means raising the changed flag by hand.
    seed->value.scalar[0] = 2.9f;
    seed->flags |= kInputFlagChanged;
    material->ProcessTexturesThreaded(results);
    // The pass hands its finished buffers to the caller through the map. No upload takes them
    // here, so the test gives them back through the system's own OnFree.
    for (std::pair<ProceduralTexture* const, SubstanceTexture_>& result : results)
        SubstanceSystem::OnFree(result.second.buffer);
    const SubstanceHandle_* handle = material->GetSubstanceHandle();
    // internalIndex is the input's place in the handle's value list, where even an integer input
    // is held as a float.
    EXPECT_EQ(2.0f, handle->data.values[seed->internalIndex].values[0]);

    material->EnableFlag(kProcFlagBroken);
    const unsigned int pushes = substanceKitGetCounters().inputPushes;
    // Raised again so that there is something to push; an unchanged push count then shows that the
    // broken flag is checked first.
    seed->flags |= kInputFlagChanged;
    EXPECT_TRUE(material->ProcessTexturesThreaded(results));
    EXPECT_EQ(pushes, substanceKitGetCounters().inputPushes);
}

// The kit's request for an image input: a white texture at format 28 (16-bit grey) gives 65280;
// without a texture the image is transparent black.
TEST_F(ProceduralGenerationTests, ImageInputsAreConvertedToTheRequestedFormat)
{
    // This material is never awoken, so nothing is queued and the test plays the kit's part by
    // calling ApplyTextureInput itself.
    ProceduralMaterial* material = NewMaterialOf(m_Package, m_Graph, kSubstanceOutputFormatRaw);
    SubstanceInput image;
    image.name = "picture";
    image.internalType = kSubstanceInputImage;
    // Set by hand because no linking takes place. ApplyTextureInput finds the entry by this index,
    // so 7 matches below and 3 does not.
    image.internalIndex = 7;
    Texture2D* white = static_cast<Texture2D*>(ProduceNew(Texture2D::GetClassIDStatic()));
    ASSERT_TRUE(white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 0));
    // 2 x 2 pixels of 4 bytes make the 16 bytes filled here.
    std::memset(white->GetRawImageData(), 255, 16);
    image.value.texture = PPtr<Texture2D>(white);
    material->GetSubstanceInputs().push_back(image);
    // Gathers the image input into the texture inputs; without this step there would be no entry
    // for a request to match.
    material->AwakeDependencies(false);
    ASSERT_EQ(1u, material->GetTextureInputs().size());

    SubstanceTextureInput_ request = {};
    request.level0Width = request.level0Height = 2;
    request.pixelFormat = kSubstanceImageL8 | kSubstanceImage16Bit;
    material->ApplyTextureInput(7, request);
    // A reference, not a copy, so the reads further down see what the later ApplyTextureInput call
    // leaves in the entry.
    const ProceduralMaterial::TextureInput& entry = material->GetTextureInputs()[0];
    ASSERT_NE(nullptr, entry.buffer);
    const uint16_t* grey = reinterpret_cast<const uint16_t*>(entry.buffer);
    // 65280 is 255 * 256: the 8-bit white lands in the high byte and the low byte stays 0, so it
    // is not stretched to 65535.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(65280, grey[i]);
    EXPECT_EQ(entry.buffer, entry.inputParameters->mTexture.buffer);

    material->GetTextureInputs()[0].texture = nullptr;
    request.pixelFormat = kSubstanceImageRGBA8;
    material->ApplyTextureInput(7, request);
    const unsigned char* pixels = static_cast<const unsigned char*>(entry.inputParameters->mTexture.buffer);
    EXPECT_EQ(0, pixels[3]);
    // Two separate failures follow: a format that has no conversion, logged with the format and
    // the input's name, and an index that belongs to no entry.
    request.pixelFormat = 5;
    material->ApplyTextureInput(7, request);
    EXPECT_TRUE(LoggedErrorContaining("unsupported format 5 for input picture"));
    material->ApplyTextureInput(3, request);
    EXPECT_TRUE(LoggedErrorContaining("Failed to push Substance texture input"));
}

// The record is 88 bytes long. Bytes 4 to 35 hold one mark for each of 32 cores, and the last
// argument is stored from byte 68 with its lowest byte first, so 0x01020304 puts 0x04 at 68 and
// 0x01 at 71.
TEST_F(ProceduralGenerationTests, ResourcesRecordsFollowTheProcessorUsage)
{
    struct Case
    {
        ProceduralProcessorUsage usage;
        int processors;
        int usedCores; // the first cores marked 9
    };
    // Half of 4 processors marks 2 cores, but half of 1 still marks 1 and not 0. The last two
    // usages mark all 32 cores whatever the processor count.
    const Case cases[] = {{kProceduralProcessorUsageHalf, 4, 2},
                          {kProceduralProcessorUsageHalf, 1, 1},
                          {kProceduralProcessorUsageOne, 8, 1},
                          {kProceduralProcessorUsageAll, 4, 32},
                          {kProceduralProcessorUsageUnsupported, 2, 32}};
    for (const Case& c : cases)
    {
        uint8_t record[88];
        SubstanceSystem::BuildResourcesRecord(record, c.usage, c.processors, 0x01020304u);
        for (int core = 0; core < 32; ++core)
            EXPECT_EQ(core < c.usedCores ? 9 : 1, record[4 + core]) << c.usage << " " << core;
        EXPECT_EQ(0x04, record[68]);
        EXPECT_EQ(0x01, record[71]);
        EXPECT_EQ(0, record[0]);
        EXPECT_EQ(0, record[87]);
    }
}

// The kit's out-of-memory report raises the generating material's working level without a
// restart, up to no limit.
void ReportOutOfMemoryThenComplete(SubstanceHandle_* handle, unsigned int index, size_t job)
{
    // The report comes before the completion, while the output still counts as being generated;
    // the usual completion then delivers the output.
    SubstanceSystem::OnOutOfMemory(handle, 3);
    SubstanceSystem::OnOutputCompleted(handle, index, job);
}

TEST_F(ProceduralGenerationTests, OutOfMemoryReportsGrowTheWorkingBudget)
{
    SubstanceSystem& system = GetSubstanceSystem();
    // Installed before the material is made so that its first output already goes through it. The
    // cast to void* hides the signature from the compiler, so the function must be kept in step
    // with the callback's parameters by hand.
    system.SetOutputCallback(reinterpret_cast<void*>(&ReportOutOfMemoryThenComplete));
    ProceduralMaterial* material = NewBlend();
    system.WaitFinished(material);
    // The graph's output brought the report during generation; the level is now medium and the
    // image is still correct.
    EXPECT_EQ(kProceduralCacheMedium, material->GetWorkBudget());
    EXPECT_EQ(191, FirstPixel(material).r);
    // Already at the top, so the next report must leave the level where it is.
    material->SetWorkBudget(kProceduralCacheNoLimit);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(kProceduralCacheNoLimit, material->GetWorkBudget());
    system.SetOutputCallback(nullptr);
}

TEST_F(ProceduralGenerationTests, UploadsAreSpreadOverFramesAndStoppingDiscardsTheRest)
{
    SubstanceSystem& system = GetSubstanceSystem();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 100; ++i)
        materials.push_back(NewBlend());
    // Waking only queues, so all 100 wait for linking until the first UpdateThreaded.
    EXPECT_EQ(100u, system.GetLoadingQueueSize());
    // The thread's steps, run here: linking takes the whole batch, each step generates one.
    for (int i = 0; i < 100; ++i)
        system.UpdateThreaded();
    EXPECT_EQ(0u, system.GetLoadingQueueSize());
    EXPECT_EQ(100u, system.GetUploadQueueSize());
    // One update uploads 41 textures here: 100 leaves 59, 59 leaves 18, and the third call takes
    // the remaining 18.
    system.Update(false);
    EXPECT_EQ(59u, system.GetUploadQueueSize());
    system.Update(false);
    EXPECT_EQ(18u, system.GetUploadQueueSize());
    system.Update(false);
    EXPECT_EQ(0u, system.GetUploadQueueSize());
    EXPECT_EQ(191, FirstPixel(materials[99]).r);

    // Stopping uploads what is finished and drops what waits for generation.
    for (ProceduralMaterial* material : {materials[0], materials[1], materials[2]})
        material->RebuildTextures();
    // One step generates one of the three, so two are still waiting when Update is told to stop.
    system.UpdateThreaded();
    system.Update(true);
    EXPECT_EQ(0u, system.GetProcessingQueueSize());
}

// An input set on a linked, idle material lives until the next update unless a rebuild takes it.
TEST_F(ProceduralGenerationTests, InputsOnIdleMaterialsNeedARebuild)
{
    SubstanceSystem& system = GetSubstanceSystem();
    ProceduralMaterial* material = NewBlend();
    system.WaitFinished(material);
    const Vector4f blue(1, 0, 0, 0);
    material->SetSubstanceVector("factor", blue);
    // Setting the value does not start a generation, so it stays pending.
    EXPECT_EQ(1u, system.GetPendingInputCount());
    system.Update(false);
    EXPECT_EQ(0u, system.GetPendingInputCount());
    // The update discarded the value without applying it, so the factor is still the graph's own
    // 0.25.
    EXPECT_EQ(0.25f, material->FindSubstanceInput("factor")->value.scalar[0]);

    // Has to be set again because the first value is gone; this time the rebuild comes before any
    // update can drop it.
    material->SetSubstanceVector("factor", blue);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(1.0f, material->FindSubstanceInput("factor")->value.scalar[0]);
    EXPECT_EQ(255, FirstPixel(material).b);
}

TEST_F(ProceduralGenerationTests, DestroyingAQueuedMaterialTakesItOutOfEveryQueue)
{
    SubstanceSystem& system = GetSubstanceSystem();
    ProceduralMaterial* kept = NewBlend();
    ProceduralMaterial* dropped = NewBlend();
    system.UpdateThreaded(); // links both, generates the first
    EXPECT_EQ(1u, system.GetProcessingQueueSize());
    // The dropped material is already linked, in the same batch as the kept one, and waits for
    // generation. Its removal must leave the kept one able to finish.
    DestroySingleObject(dropped);
    EXPECT_EQ(0u, system.GetProcessingQueueSize());
    system.WaitFinished(kept);
    EXPECT_EQ(191, FirstPixel(kept).r);
}
} // namespace

namespace
{
// The generation thread carries its name as far as the system keeps it (15 characters).
TEST_F(ProceduralGenerationTests, TheGenerationThreadIsNamed)
{
    bool found = false;
    // The thread names itself when it starts, which may be after the system is made.
    for (int attempt = 0; attempt < 1000 && !found; ++attempt)
    {
        // Linux lists each thread of the process as a directory here, with the thread's name in
        // its comm file.
        if (DIR* tasks = opendir("/proc/self/task"))
        {
            while (dirent* task = readdir(tasks))
            {
                // A comm file that cannot be opened, such as that of a thread that has just ended,
                // leaves the name empty and so matches nothing.
                std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
                std::string name;
                std::getline(comm, name);
                // Keeps an earlier match when later threads have other names.
                found = found || name == "OrvexSubstanceT";
            }
            closedir(tasks);
        }
        if (!found)
            Thread::Sleep(0.001);
    }
    EXPECT_TRUE(found);
}
} // namespace

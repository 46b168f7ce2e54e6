/*
 * Links batches of materials and checks how often packages are pushed and linked, and which
 * handles, UIDs and indices come out. Pack gives a batch to PackSubstances; materials linked
 * together share one reference-counted block of linked data, and their textures and inputs are
 * pointed at the outputs and values of its handle. For clones the package keeps the linked binary
 * under the graph's name, so that later clones need no new link. Most tests read the kit's
 * counters as absolute numbers, which works because SetUp resets them.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceHandle.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace substancekit;

namespace
{
const float kRed[4] = {1, 0, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};

class ProceduralLinkerTests : public ProceduralTestFixture
{
  protected:
    void SetUp() override
    {
        ProceduralTestFixture::SetUp();
        // UIDs count up from the given base: wood has inputs 10 to 12 and output 13. Stone starts
        // at 20, so the two graphs do not collide in one package.
        m_Wood = MakeSolidGraph("wood", 10, kRed);
        m_Stone = MakeSolidGraph("stone", 20, kBlue);
        m_Package = NewPackage({m_Wood, m_Stone});
        // Reset last, so that nothing done while setting up is counted.
        substanceKitResetCounters();
    }
    static std::vector<unsigned int> HandleOutputs(SubstanceHandle_* handle)
    {
        std::vector<unsigned int> uids;
        SubstanceOutputDesc_ desc;
        // No count is asked for; the loop ends when the kit returns an error for the first index
        // past the last output.
        for (unsigned int i = 0; substanceHandleGetOutputDesc(handle, i, &desc) == 0; ++i)
            uids.push_back(desc.outputId);
        return uids;
    }
    static bool Contains(const std::vector<unsigned int>& uids, unsigned int uid)
    {
        return std::find(uids.begin(), uids.end(), uid) != uids.end();
    }
    // Taking the batch by value lets tests pass a braced list and gives PackSubstances a named
    // vector of its own to work on.
    static void Pack(std::vector<ProceduralMaterial*> batch) { ProceduralMaterial::PackSubstances(batch); }

    PackageGraph m_Wood, m_Stone;
    SubstanceArchive* m_Package = nullptr;
};

TEST_F(ProceduralLinkerTests, TwoGraphsOfOnePackagePushItOnceAndShareOneHandle)
{
    ProceduralMaterial* wood = NewMaterialOf(m_Package, m_Wood);
    ProceduralMaterial* stone = NewMaterialOf(m_Package, m_Stone);
    Pack({wood, stone});
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(1u, substanceKitGetCounters().pushes);
    EXPECT_EQ(1u, substanceKitGetCounters().links);
    ASSERT_NE(nullptr, wood->GetSubstanceHandle());
    EXPECT_EQ(wood->GetLinkedData(), stone->GetLinkedData());
    // One reference for each of the two materials.
    EXPECT_EQ(2, wood->GetLinkedData()->refCount);
    // Each texture now names its derived output; the inputs their handle indices.
    const std::vector<unsigned int> outputs = HandleOutputs(wood->GetSubstanceHandle());
    ProceduralTexture* woodTexture = wood->GetTexturePointers()[0];
    // Three UIDs are kept apart: the base one stays the graph's own 13, the pre-link one is what
    // the output was called when it went into the link, and the texture UID names the derived
    // output in the handle.
    EXPECT_EQ(13u, woodTexture->GetPreLinkUID());
    EXPECT_NE(13u, woodTexture->GetSubstanceTextureUID());
    EXPECT_EQ(13u, woodTexture->GetSubstanceBaseTextureUID());
    EXPECT_TRUE(Contains(outputs, woodTexture->GetSubstanceTextureUID()));
    EXPECT_TRUE(Contains(outputs, stone->GetTexturePointers()[0]->GetSubstanceTextureUID()));
    EXPECT_EQ(2u, outputs.size());
    // The handle numbers the inputs of both graphs in one run: wood takes 0 to 2 and stone 3 to 5,
    // so the third input is 2 for one and 5 for the other.
    EXPECT_EQ(2u, wood->GetSubstanceInputs()[2].internalIndex);
    EXPECT_EQ(5u, stone->GetSubstanceInputs()[2].internalIndex);
    // The run state is gone.
    EXPECT_FALSE(m_Package->m_isPushed);
    EXPECT_TRUE(m_Package->m_PushedPrototypes.empty());

    // Releasing one material only lowers the count; the other still holds the block.
    stone->ReleaseLinkedData();
    EXPECT_EQ(1, wood->GetLinkedData()->refCount);
}

TEST_F(ProceduralLinkerTests, ASecondInstanceOfOneGraphIsPushedAgainAndRenumbered)
{
    ProceduralMaterial* first = NewMaterialOf(m_Package, m_Wood);
    ProceduralMaterial* second = NewMaterialOf(m_Package, m_Wood);
    Pack({first, second});
    EXPECT_TRUE(s_Errors.empty());
    // Unlike two different graphs, two materials of the same graph cannot share a push, because
    // their outputs and inputs would carry the same UIDs.
    EXPECT_EQ(2u, substanceKitGetCounters().pushes);
    ASSERT_NE(nullptr, second->GetSubstanceHandle());
    ProceduralTexture* a = first->GetTexturePointers()[0];
    ProceduralTexture* b = second->GetTexturePointers()[0];
    // The second's output and inputs took new UIDs during its push.
    EXPECT_EQ(13u, a->GetPreLinkUID());
    EXPECT_NE(13u, b->GetPreLinkUID());
    EXPECT_EQ(13u, b->GetSubstanceBaseTextureUID());
    for (size_t i = 0; i < 3; ++i)
    {
        // The internal identifier stays as the package has it, while the shuffled one is what this
        // material's push used. They are equal for the first instance and differ for the second.
        EXPECT_EQ(first->GetSubstanceInputs()[i].internalIdentifier, first->GetSubstanceInputs()[i].shuffledIdentifier);
        EXPECT_NE(second->GetSubstanceInputs()[i].internalIdentifier, second->GetSubstanceInputs()[i].shuffledIdentifier);
    }
    const std::vector<unsigned int> outputs = HandleOutputs(first->GetSubstanceHandle());
    EXPECT_TRUE(Contains(outputs, a->GetSubstanceTextureUID()));
    EXPECT_TRUE(Contains(outputs, b->GetSubstanceTextureUID()));
    // Separate indices let the two instances hold different values for the same input in the
    // shared handle.
    EXPECT_NE(first->GetSubstanceInputs()[2].internalIndex, second->GetSubstanceInputs()[2].internalIndex);
}

TEST_F(ProceduralLinkerTests, ALoneCloneLinksOnceAndLaterClonesReuseThePackagesData)
{
    ProceduralMaterial* clone = NewMaterialOf(m_Package, m_Wood);
    // The flag alone makes the linker treat the material as a clone; there is no source material
    // here.
    clone->EnableFlag(kProcFlagClone);
    Pack({clone});
    EXPECT_EQ(1u, substanceKitGetCounters().links);
    ASSERT_TRUE(m_Package->IsCloneDataAvailable("wood"));
    ASSERT_NE(nullptr, clone->GetLinkedData());
    // The same pointer, not a copy: the clone's data refers to the block that the package keeps.
    EXPECT_EQ(m_Package->GetLinkedBinaryData("wood"), clone->GetLinkedData()->data);

    ProceduralMaterial* again = NewMaterialOf(m_Package, m_Wood);
    again->EnableFlag(kProcFlagClone);
    Pack({again});
    // Still one link in all, since the second clone is served from the package's block.
    EXPECT_EQ(1u, substanceKitGetCounters().links);
    ASSERT_NE(nullptr, again->GetSubstanceHandle());
    EXPECT_EQ(m_Package->GetLinkedBinaryData("wood"), again->GetLinkedData()->data);
    // Only the binary is shared. Each clone has its own linked data, so releasing one does not
    // touch the other.
    EXPECT_NE(clone->GetLinkedData(), again->GetLinkedData());
    // Dropping both leaves the package's block alone.
    clone->ReleaseLinkedData();
    again->ReleaseLinkedData();
    EXPECT_TRUE(m_Package->IsCloneDataAvailable("wood"));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(ProceduralLinkerTests, BadPackagesAndSkippedMaterialsGetNoHandle)
{
    SubstanceArchive* vendor = NewPackage({});
    const char bytes[] = "SBSAR\x02\x00\x00\x00\x10\x00\x00\x00 not ours";
    // Replaces the package's contents with bytes that the kit does not accept, so the push fails.
    vendor->GetPackageData().assign(bytes, bytes + sizeof(bytes));
    ProceduralMaterial* broken = NewMaterialOf(vendor, m_Wood);
    ProceduralMaterial* baked = NewMaterialOf(m_Package, m_Wood);
    baked->SetLoadingBehavior(kProceduralBakeAndKeep);
    ProceduralMaterial* flagged = NewMaterialOf(m_Package, m_Stone);
    flagged->EnableFlag(kProcFlagBroken);
    // Only the first material gets as far as a push. The baked one is passed over without being
    // marked broken, and the flagged one is passed over because it already is.
    Pack({broken, baked, flagged});
    EXPECT_TRUE(LoggedErrorContaining("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
    EXPECT_TRUE(broken->IsFlagSet(kProcFlagBroken));
    EXPECT_FALSE(baked->IsFlagSet(kProcFlagBroken));
    for (ProceduralMaterial* material : {broken, baked, flagged})
        EXPECT_EQ(nullptr, material->GetSubstanceHandle());
    // A push that fails is not counted, so both counters stay at 0.
    EXPECT_EQ(0u, substanceKitGetCounters().pushes);
    EXPECT_EQ(0u, substanceKitGetCounters().links);

    // The others of a batch are not held back by a broken one.
    ProceduralMaterial* good = NewMaterialOf(m_Package, m_Stone);
    s_Errors.clear();
    ProceduralMaterial* alsoBroken = NewMaterialOf(vendor, m_Wood);
    Pack({alsoBroken, good});
    EXPECT_TRUE(alsoBroken->IsFlagSet(kProcFlagBroken));
    // Emptied so that the next check covers the coming pass alone.
    s_Errors.clear();
    Pack({good});
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_NE(nullptr, good->GetSubstanceHandle());
}

TEST_F(ProceduralLinkerTests, ConstantSizeAndSeedNeedNoInputDescriptions)
{
    ProceduralMaterial* constant = NewMaterialOf(m_Package, m_Wood);
    constant->EnableFlag(kProcFlagConstSizeAndSeed);
    // A fraction on purpose: the size must be whole, and 10.7 is cut to the 10.0 checked below.
    constant->GetSubstanceInputs()[0].value.scalar[0] = 10.7f;
    Pack({constant});
    EXPECT_TRUE(s_Errors.empty());
    ASSERT_NE(nullptr, constant->GetSubstanceHandle());
    // With the flag, size and seed are linked in as constants and are no longer inputs of the
    // handle, so their index stays 0xFFFFFFFF. The remaining input moves up to index 0, where it
    // would otherwise be 2.
    EXPECT_EQ(0xFFFFFFFFu, constant->GetSubstanceInputs()[0].internalIndex);
    EXPECT_EQ(0xFFFFFFFFu, constant->GetSubstanceInputs()[1].internalIndex);
    EXPECT_EQ(0u, constant->GetSubstanceInputs()[2].internalIndex);
    const SubstanceLinkedData* linked = constant->GetLinkedData();
    // Looked up by name, as the input has no index to find it by.
    const LinkedValue* size = nullptr;
    for (const LinkedValue& value : linked->handle->data.values)
        if (value.name == "$outputsize")
            size = &value;
    ASSERT_NE(nullptr, size);
    EXPECT_TRUE(size->constant);
    EXPECT_EQ(10.0f, size->values[0]);

    // Without the flag a missing input is a fault.
    PackageGraph partial = m_Wood;
    partial.prototypeName = "partial";
    SubstanceArchive* package = NewPackage({partial});
    ProceduralMaterial* extra = NewMaterialOf(package, partial);
    SubstanceInput ghost;
    ghost.name = "ghost";
    // The package declares no input with this identifier, so no description is found for it. The
    // whole material is then marked broken and gets no handle, although its other inputs are in
    // order.
    ghost.internalIdentifier = 99;
    extra->GetSubstanceInputs().push_back(ghost);
    Pack({extra});
    EXPECT_TRUE(LoggedErrorContaining("Failed to pack substances (SubstanceInputDesc)"));
    EXPECT_TRUE(extra->IsFlagSet(kProcFlagBroken));
    EXPECT_EQ(nullptr, extra->GetSubstanceHandle());
}

TEST_F(ProceduralLinkerTests, DataWithoutIdentifiersLearnsThemFromThePackage)
{
    SubstanceArchive* package = NewPackage({m_Wood});
    ProceduralMaterial* material = NewMaterialOf(package, m_Wood);
    // Zero marks an identifier that is not known yet. Linking fills it in from the package, giving
    // 10 to 12 again, and the handle indices then follow as usual.
    for (SubstanceInput& input : material->GetSubstanceInputs())
        input.internalIdentifier = 0;
    Pack({material});
    EXPECT_TRUE(s_Errors.empty());
    ASSERT_NE(nullptr, material->GetSubstanceHandle());
    EXPECT_EQ(10u, material->GetSubstanceInputs()[0].internalIdentifier);
    EXPECT_EQ(12u, material->GetSubstanceInputs()[2].internalIdentifier);
    EXPECT_EQ(2u, material->GetSubstanceInputs()[2].internalIndex);
}

TEST_F(ProceduralLinkerTests, OutputsAreDescribedByTheirTexturesUsageAndFormat)
{
    // One graph with two outputs: a colour (UID 13) and a height (UID 14) that gives its alpha.
    PackageGraph graph = m_Wood;
    PackageOutput height;
    // The next free number after the colour output's 13, so that the two outputs stay distinct.
    height.uid = 14;
    graph.outputs.push_back(height);
    SubstanceArchive* package = NewPackage({graph});
    struct Case
    {
        int usage;
        int substanceFormat;
        bool inverted;
        unsigned int format;      // derived output's code
        unsigned int channels[4]; // source channel of red, green, blue, alpha
        float alphaLow, alphaHigh;
        unsigned int levels;
    };
    // Raw output (format 0) leaves the alpha range unused, with levels at 0; the other formats
    // switch it on. Inverting swaps its ends to 1 and 0, so a source alpha of 0.25 comes out as
    // 0.75. Usage 3 rearranges the channels: red, green and blue all take source channel 1, and
    // alpha takes channel 0.
    const Case cases[] = {
        {0, 0, false, 17, {0, 1, 2, 3}, 0, 0, 0},
        {0, 2, true, 1, {0, 1, 2, 3}, 1, 0, 1},
        {3, 2, false, 17, {1, 1, 1, 0}, 0, 1, 1},
        {4, 1, false, 0, {0, 1, 2, 3}, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Names the failing case by usage and format, for example 32 for usage 3 with format 2.
        SCOPED_TRACE(c.usage * 10 + c.substanceFormat);
        ProceduralMaterial* material = NewMaterialOf(package, graph);
        ProceduralTexture* colour = material->GetTexturePointers()[0];
        colour->SetUsageMode((TextureUsageMode)c.usage);
        colour->SetSubstanceFormat(c.substanceFormat);
        // Called after usage and format are set, because it works on what they hold.
        colour->FixNormalUsageAndFormatAtRuntime();
        colour->SetAlphaSource(1);
        // The output UID sits in the upper 32 bits. The cast comes before the shift because
        // shifting a 32-bit integer by 32 is undefined.
        colour->SetSubstanceAlphaSourceUID((UInt64)14 << 32);
        colour->SetAlphaSourceIsGrayscale(false);
        colour->SetAlphaSourceIsInverted(c.inverted);
        colour->SetMipmapCountRequested(5);
        Pack({material});
        ASSERT_NE(nullptr, material->GetSubstanceHandle());
        const LinkedData& data = material->GetLinkedData()->handle->data;
        const LinkedOutput* output = nullptr;
        // Searched by the UID that linking gave the texture, since the handle's outputs need not
        // start with this one.
        for (const LinkedOutput& candidate : data.outputs)
            if (candidate.uid == colour->GetSubstanceTextureUID())
                output = &candidate;
        ASSERT_NE(nullptr, output);
        EXPECT_EQ(c.format, output->format);
        EXPECT_EQ(5u, output->mipmaps);
        EXPECT_EQ(c.levels, output->levels);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.channels[i], output->channels[i].channel) << i;
        EXPECT_EQ(c.alphaLow, output->channels[3].low);
        EXPECT_EQ(c.alphaHigh, output->channels[3].high);
        // Each case drops its linked data before the next material is linked.
        material->ReleaseLinkedData();
    }
}
} // namespace

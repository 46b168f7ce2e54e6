/*
 * Checks how procedural materials and substance packages are stored, read back and queried. Data
 * of another layout is built from StoredMaterial, described by its own type tree, written to bytes
 * and read into a real material by the tolerant reader. Round trips write a real object and read
 * the bytes into a second one with the streamed reader. The objects come from the fixture's
 * factory helpers, so a test relies on the class set-up and warning capture that SetUp does before
 * it.
 */
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"

#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Graphics/ProceduralMaterial/ProceduralTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stored material data of other versions and layouts, for the type-tree reader: only the keys
// asked for are written, under the material's class name and the given version.
struct StoredMaterial
{
    // The defaults form a complete current record, so a test row needs to state just the one or
    // two fields in which it differs.
    int version = 4;
    std::string name = "Stone";
    bool maximumSize = false; // "m_MaximumSize" instead of "m_Width" and "m_Height"
    int size = 10;
    bool generateMipmaps = true;
    unsigned int flags = 0;
    bool loadingBehavior = true;
    int behavior = 1;
    std::string prototype;
    std::vector<SubstanceInput> inputs;

    static const char* GetTypeString() { return "ProceduralMaterial"; }
    // Runs once for the type tree and once for the bytes. Both passes have to take the same
    // branches, because the tree is what tells the reader where a key lies in the bytes. The order
    // of the calls is the stored order.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        // One number serves both layouts: a size of 10 is stored once under the old key, or twice
        // as width and height, and should read back as 10 by 10 either way.
        if (maximumSize)
            transfer.Transfer(size, "m_MaximumSize");
        else
        {
            transfer.Transfer(size, "m_Width");
            transfer.Transfer(size, "m_Height");
        }
        // Stored as false because a new material starts with true; a read that skipped the key
        // would otherwise look like one that worked.
        bool mipmaps = false;
        if (generateMipmaps)
        {
            transfer.Transfer(mipmaps, "m_GenerateMipmaps");
            // The bool takes one byte, so padding follows it to bring m_Flags back to a four-byte
            // boundary. Without the bool there is nothing to pad.
            transfer.Align();
        }
        transfer.Transfer(flags, "m_Flags");
        if (loadingBehavior)
            transfer.Transfer(behavior, "m_LoadingBehavior");
        transfer.Transfer(inputs, "m_Inputs");
        transfer.Transfer(prototype, "m_PrototypeName");
    }
};

class ProceduralMaterialTests : public ProceduralTestFixture
{
  protected:
    // The stored form read through its own type tree into a material whose mip flag is off.
    static ProceduralMaterial* ReadStored(StoredMaterial& stored)
    {
        ProceduralMaterial* material = NewMaterial("Unread");
        StoredMaterial off; // stores the mip flag off
        // Two reads go into the same material. The first leaves the mip flag false, so a true
        // after the second must come from the reader's handling of the absent key and not from the
        // value Reset gave.
        ReadInto(*material, off);
        EXPECT_FALSE(material->GetGenerateMipmaps());
        ReadInto(*material, stored);
        return material;
    }
    // The tree and the bytes are made from the same object, so they agree on which keys exist. The
    // stored form is taken by non-const reference because its Transfer is a non-const method that
    // serves reading and writing alike.
    static void ReadInto(ProceduralMaterial& material, StoredMaterial& stored)
    {
        TypeTree tree;
        BuildTypeTree(stored, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
        EXPECT_TRUE(ReadSafe(material, tree, bytes.data(), bytes.size()));
    }

};

TEST_F(ProceduralMaterialTests, NewMaterialsHoldTheDefaultsAndTheLoadCounter)
{
    ASSERT_NE(nullptr, GetSubstanceSystemPtr());
    EXPECT_NE(nullptr, GetSubstanceSystemPtr()->GetContext());
    EXPECT_EQ(21, Object::GetSuperClassID(185));
    EXPECT_EQ("ProceduralMaterial", Object::ClassIDToString(185));
    // Set before the material is made, since the serial is expected to be taken from the counter
    // during creation. A value other than zero tells a copied counter from a field that was merely
    // cleared.
    GetSubstanceSystemPtr()->m_LoadCounter = 5;
    ProceduralMaterial* material = NewMaterial();
    EXPECT_EQ(5, material->GetLoadSerial());
    EXPECT_EQ(9, material->GetWidth());
    EXPECT_EQ(9, material->GetHeight());
    EXPECT_TRUE(material->GetGenerateMipmaps());
    EXPECT_EQ(1, material->GetLoadingBehavior());
    EXPECT_EQ(42, material->GetAnimationUpdateRate());
    EXPECT_EQ(0, material->GetWorkBudget());
    EXPECT_EQ(4, material->GetSleepBudget());
    EXPECT_EQ(0u, material->GetFlags());
    EXPECT_EQ(nullptr, material->GetSubstanceHandle());
    const SubstanceInput input;
    // These are the lowest and highest finite floats, so a fresh input has a range that limits
    // nothing.
    EXPECT_EQ(-3.4028235e38f, input.minimum);
    EXPECT_EQ(3.4028235e38f, input.maximum);
    // The same bit that reading adds to stored inputs, so a fresh input and a loaded one both
    // carry it.
    EXPECT_EQ(0x8u, input.flags);
    EXPECT_EQ(1, input.type);
}

TEST_F(ProceduralMaterialTests, TheStoredKeysFollowTheMaterialsInOrder)
{
    ProceduralMaterial* material = NewMaterial();
    material->GetSubstanceInputs().resize(1);
    TypeTree tree;
    GenerateTypeTree(*material, tree);
    EXPECT_STREQ("ProceduralMaterial", tree.Root().Type());
    std::vector<std::string> keys;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        keys.push_back(it.Name());
    // The base classes write their keys first, so the comparison takes the last eleven keys and
    // then checks that m_SavedProperties comes right before them. Moving, renaming or adding a key
    // changes the stored layout and fails here.
    const std::vector<std::string> own = {"m_Width", "m_Height", "m_GenerateMipmaps", "m_Textures",
                                          "m_Flags", "m_LoadingBehavior", "m_SubstancePackage", "m_Inputs",
                                          "m_PrototypeName", "m_AnimationUpdateRate", "m_Hash"};
    ASSERT_GE(keys.size(), own.size());
    EXPECT_EQ(own, std::vector<std::string>(keys.end() - (std::ptrdiff_t)own.size(), keys.end()));
    EXPECT_EQ("m_SavedProperties", keys[keys.size() - own.size() - 1]);

    const TypeTreeIterator input = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Inputs");
    ASSERT_FALSE(input.IsNull());
    // vector > Array > data, the input's fields below.
    const TypeTreeIterator element = input.Children().Children().Next();
    EXPECT_STREQ("SubstanceInput", element.Type());
    // Name and type are joined into one string, so a field that keeps its name but changes its
    // type fails as well.
    std::vector<std::string> fields;
    for (TypeTreeIterator it = element.Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    const std::vector<std::string> expected = {
        "name:string",           "label:string",         "group:string",
        "type:int",              "value:SubstanceValue", "internalType:int",
        "internalIndex:unsigned int", "internalIdentifier:unsigned int", "componentLabels:vector",
        "minimum:float",         "maximum:float",        "step:float",
        "flags:unsigned int",    "alteredTexturesUID:set", "enumValues:vector"};
    EXPECT_EQ(expected, fields);
}

TEST_F(ProceduralMaterialTests, ReadingMendsOldAndMissingFields)
{
    struct Case
    {
        const char* what;
        StoredMaterial stored;
        int width, height, behavior; // read back
        unsigned int flags;
        bool generateMipmaps;
        const char* prototype;
    };
    // Starts from the default record, applies the row's change and returns the result by value, so
    // no row sees the change of another.
    auto stored = [](auto change) {
        StoredMaterial s;
        change(s);
        return s;
    };
    // With flags 0x1 | 0x4 and no stored behaviour, bit 0x1 becomes behaviour 1 and is cleared,
    // leaving 0x4; without the bit the behaviour is 0. When a behaviour of 4 is stored, it stays 4
    // and the bit is still cleared. From 0x10000 | 0x1000 only 0x1000 survives, as the upper bit
    // is run-time state.
    std::vector<Case> cases = {
        {"version 2 holds one size", stored([](StoredMaterial& s) { s.version = 2, s.maximumSize = true; }), 10, 10,
         1, 0, false, "Stone"},
        {"the legacy flag without a behaviour",
         stored([](StoredMaterial& s) { s.flags = 0x1 | 0x4, s.loadingBehavior = false; }), 10, 10, 1, 0x4, false,
         "Stone"},
        {"no legacy flag without a behaviour", stored([](StoredMaterial& s) { s.loadingBehavior = false; }), 10, 10, 0,
         0, false, "Stone"},
        {"a stored behaviour wins over the flag", stored([](StoredMaterial& s) { s.flags = 0x1, s.behavior = 4; }), 10,
         10, 4, 0, false, "Stone"},
        {"input changes never come back", stored([](StoredMaterial& s) { s.flags = 0x10000 | 0x1000; }), 10, 10, 1,
         0x1000, false, "Stone"},
        {"no mip flag stored", stored([](StoredMaterial& s) { s.generateMipmaps = false; }), 10, 10, 1, 0, true,
         "Stone"},
        {"a named graph", stored([](StoredMaterial& s) { s.prototype = "Wood"; }), 10, 10, 1, 0, false, "Wood"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProceduralMaterial* material = ReadStored(c.stored);
        EXPECT_EQ(c.width, material->GetWidth());
        EXPECT_EQ(c.height, material->GetHeight());
        EXPECT_EQ(c.behavior, material->GetLoadingBehavior());
        EXPECT_EQ(c.flags, material->GetFlags());
        EXPECT_EQ(c.generateMipmaps, material->GetGenerateMipmaps());
        // Rows that store no graph name expect "Stone", the material's own name taken in its
        // place; the last row shows that a stored name is kept.
        EXPECT_EQ(c.prototype, material->GetPrototypeName());
    }
}

TEST_F(ProceduralMaterialTests, ReadInputsLoseCachingAndArePushedAgain)
{
    StoredMaterial stored;
    stored.inputs.resize(2);
    stored.inputs[0].name = "color";
    stored.inputs[0].flags = 0x14; // cached, clamped
    stored.inputs[1].flags = 0x3;
    ProceduralMaterial* safe = ReadStored(stored);
    ASSERT_EQ(2u, safe->GetSubstanceInputs().size());
    // Reading clears 0x4 and sets 0x8 while the other bits stay: 0x14 loses 0x4 to become 0x10 and
    // ends as 0x18, and 0x3 ends as 0xB.
    EXPECT_EQ(0x18u, safe->GetSubstanceInputs()[0].flags);
    EXPECT_EQ(0xBu, safe->GetSubstanceInputs()[1].flags);

    // The streamed reader too, with every field kept.
    ProceduralMaterial* source = NewMaterial("Marble");
    SubstanceInput input;
    input.name = "$outputsize";
    // The values from here on differ from those of a fresh input, so a field lost on the way would
    // show up as its default.
    input.label = "Size";
    input.group = "Output";
    input.type = 7;
    input.value.scalar[0] = 10;
    input.value.scalar[1] = 11;
    input.internalType = 8;
    input.internalIdentifier = 77;
    input.componentLabels = {"w", "h"};
    input.minimum = 4;
    input.maximum = 12;
    input.step = 1;
    input.enumValues.push_back(SubstanceEnumItem{9, "512"});
    input.flags = 0x14;
    input.alteredTexturesUID = {3, 5};
    source->GetSubstanceInputs().push_back(input);
    source->SetPrototypeName("marble");
    // One lasting bit and one run-time bit are set together, to show that writing removes the
    // second without touching the first.
    source->EnableFlag(kProcFlagReadable | kProcFlagInputsChanged);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    // Writing drops the run-time bit from memory as well.
    EXPECT_EQ((unsigned)kProcFlagReadable, source->GetFlags());
    ProceduralMaterial* read = NewMaterial("Unread");
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    ASSERT_EQ(1u, read->GetSubstanceInputs().size());
    const SubstanceInput& back = read->GetSubstanceInputs()[0];
    EXPECT_EQ("Size", back.label);
    EXPECT_EQ("Output", back.group);
    EXPECT_EQ(7, back.type);
    EXPECT_EQ(11.0f, back.value.scalar[1]);
    EXPECT_EQ(77u, back.internalIdentifier);
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ((std::vector<std::string>{"w", "h"}), back.componentLabels);
    EXPECT_EQ(12.0f, back.maximum);
    ASSERT_EQ(1u, back.enumValues.size());
    EXPECT_EQ("512", back.enumValues[0].text);
    EXPECT_EQ((std::set<unsigned int>{3, 5}), back.alteredTexturesUID);
    EXPECT_EQ(0x18u, back.flags);
    EXPECT_EQ("marble", read->GetPrototypeName());
    EXPECT_EQ((unsigned)kProcFlagReadable, read->GetFlags());
}

TEST_F(ProceduralMaterialTests, AnEmptyGraphNameReadsBackAsTheMaterialsName)
{
    ProceduralMaterial* source = NewMaterial("Cobbles");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    // No graph name was set on the source, yet after the write it reports its own name.
    EXPECT_EQ("Cobbles", source->GetPrototypeName());
    ProceduralMaterial* read = NewMaterial("Unread");
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    // The reading material was called "Unread", so this name can only have come out of the bytes.
    EXPECT_EQ("Cobbles", read->GetPrototypeName());
}

TEST_F(ProceduralMaterialTests, SetSizeWritesTheOutputSizeInputWithoutFlaggingIt)
{
    ProceduralMaterial* material = NewMaterial();
    // With no inputs in the list yet, the size has to be kept in the material's own fields alone.
    material->SetSize(10, 8);
    EXPECT_EQ(10, material->GetWidth());
    SubstanceInput size;
    size.name = "$outputsize";
    // Clears the bit a fresh input carries, so that any flag SetSize might raise would be seen
    // below.
    size.flags = 0;
    material->GetSubstanceInputs().push_back(size);
    material->GetSubstanceInputs().push_back(size); // only the first of a name counts
    material->SetSize(11, 7);
    const SubstanceInput* found = material->FindSubstanceInput("$outputsize");
    // The addresses are compared because the two inputs share a name. The result points into the
    // vector, so it holds only until the vector is grown or reordered.
    ASSERT_EQ(&material->GetSubstanceInputs()[0], found);
    EXPECT_EQ(11.0f, found->value.scalar[0]);
    EXPECT_EQ(7.0f, found->value.scalar[1]);
    EXPECT_EQ(0u, found->flags);
    EXPECT_EQ(0.0f, material->GetSubstanceInputs()[1].value.scalar[0]);
    // The lookup is case-sensitive.
    EXPECT_EQ(nullptr, material->FindSubstanceInput("$OutputSize"));
}

TEST_F(ProceduralMaterialTests, OutputFormatsAndBudgetsByLevel)
{
    struct FormatCase
    {
        int output, textureFormat;
    };
    // Value 9 lies outside the formats 0 to 3 and gets 4, the same result as 1 and 3.
    const FormatCase formats[] = {{0, 12}, {1, 4}, {2, 10}, {3, 4}, {9, 4}};
    for (const FormatCase& c : formats)
        EXPECT_EQ(c.textureFormat, GetSubstanceTextureFormat((SubstanceOutputFormat)c.output)) << c.output;
    struct BudgetCase
    {
        int level, bytes;
    };
    // Levels 0 to 2 double from 128 MiB (128 * 1024 * 1024 = 134217728) to 512 MiB. Level 3 gives
    // 0, while 4 and the out-of-range 7 both give a single byte, so 0 and 1 must not be confused.
    const BudgetCase budgets[] = {{0, 134217728}, {1, 268435456}, {2, 536870912}, {3, 0}, {4, 1}, {7, 1}};
    for (const BudgetCase& c : budgets)
        EXPECT_EQ(c.bytes, GetProceduralMemoryBudget((ProceduralCacheSize)c.level)) << c.level;
}

// Adds nothing of its own; it gives the package tests a suite name while they share the same
// set-up and helpers.
class SubstanceArchiveTests : public ProceduralMaterialTests
{
};

TEST_F(SubstanceArchiveTests, PackageBytesAreStoredWithTheirCountAndPadding)
{
    SubstanceArchive* empty = static_cast<SubstanceArchive*>(ProduceNew(184));
    empty->SetName("Pack");
    const dynamic_array<UInt8> emptyBytes = WriteStreamed<false>(*empty);
    // Name (count 4, "Pack"), then a zero count and nothing else.
    ASSERT_EQ(12u, emptyBytes.size());
    EXPECT_EQ(0, memcmp(emptyBytes.data() + 8, "\0\0\0\0", 4));

    SubstanceArchive* source = static_cast<SubstanceArchive*>(ProduceNew(184));
    source->SetName("Pack");
    source->GetPackageData() = {1, 2, 3, 4, 5};
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    // The name takes 4 bytes of count and 4 of text, the data count 4 more, and the five data
    // bytes are padded to 8, which makes 20.
    ASSERT_EQ(8u + 4u + 8u, bytes.size());
    // Offset 8 is the low byte of the little-endian data count, right behind the name.
    EXPECT_EQ(5, bytes[8]);
    SubstanceArchive* read = static_cast<SubstanceArchive*>(ProduceNew(184));
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_EQ(5u, read->GetBufferSize());
    EXPECT_EQ(0, memcmp(read->GetBufferData(), "\1\2\3\4\5", 5));

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const TypeTreeIterator data = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_PackageData");
    ASSERT_FALSE(data.IsNull());
    const TypeTreeIterator array = data.Children();
    EXPECT_STREQ("Array", array.Name());
    // The first child of an array node is its size, so the element type is found one step further.
    EXPECT_STREQ("data", array.Children().Next().Name());
    EXPECT_STREQ("UInt8", array.Children().Next().Type());
    EXPECT_EQ(130, Object::GetSuperClassID(184));
}

TEST_F(SubstanceArchiveTests, LinkedDataIsStoredOncePerGraph)
{
    SubstanceArchive* package = static_cast<SubstanceArchive*>(ProduceNew(184));
    EXPECT_FALSE(package->IsCloneDataAvailable("wood"));
    EXPECT_EQ(nullptr, package->GetLinkedBinaryData("wood"));
    ASSERT_TRUE(package->SaveLinkedBinaryData("wood", "first", 5));
    unsigned char* block = package->GetLinkedBinaryData("wood");
    ASSERT_NE(nullptr, block);
    // The block has to start on a 32-byte boundary, whatever the length of the data saved.
    EXPECT_EQ(0u, (uintptr_t)block % 32);
    // A second save under the same name returns false and warns. The checks below show that the
    // first block keeps its address, its content and its size of 5.
    EXPECT_FALSE(package->SaveLinkedBinaryData("wood", "second", 6));
    EXPECT_TRUE(Warned("Trying to save linked substance data to a package that already has it"));
    EXPECT_EQ(block, package->GetLinkedBinaryData("wood"));
    EXPECT_EQ(0, memcmp(block, "first", 5));
    EXPECT_EQ(5u, package->GetLinkedBinarySize("wood"));
    EXPECT_TRUE(package->IsCloneDataAvailable("wood"));
    // Data is kept by graph name, so saving for one graph makes none available for another.
    EXPECT_FALSE(package->IsCloneDataAvailable("stone"));
}
} // namespace

/*
 * Exercises ComputeShader from its serialized form to the calls it makes on the graphics device.
 * Two paths feed the tests: hand-written byte images and reduced records go through the stream
 * readers, while variants built in code go through AwakeFromLoad, which creates programs and
 * constant buffers on ComputeTestDevice. Tests then set parameters, dispatch, and compare the
 * lines the device recorded with exact strings. The fixture replaces the global capabilities and
 * graphics device around each test. AwakeFromLoad has to run before kernel lookup, parameter
 * setting or dispatch, because these work on the run-time data it builds.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Shaders/ComputeTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Glintwork::FastPropertyName;

namespace
{
// Init is a separate step, and a name that has not been through it counts as unset and streams as
// "<noninit>". The helper lets a name be made inside one expression.
FastPropertyName CSName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// The stream image of a shader, written field by field; swapped writes every integer big-endian
// and leaves text and code bytes as they are.
class CSImage
{
  public:
    explicit CSImage(bool swapped)
        : m_Swapped(swapped)
    {
    }
    // The shift picks one byte per pass, so 16 becomes 10 00 00 00 unswapped and 00 00 00 10
    // swapped. Returning the image lets calls be chained in stream order.
    CSImage& Int(UInt32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back((UInt8)(value >> (m_Swapped ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    // Writes a 32-bit length, the raw characters, then zeros up to the next multiple of 4 of the
    // whole image. Int adds exactly 4 bytes, so the next field starts aligned again. "KMain" takes
    // 4 + 5 + 3 = 12 bytes, and an empty text only its zero length.
    CSImage& Bytes(const std::string& text)
    {
        Int((UInt32)text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    CSImage& Resource(const char* name, int bindPoint) { return Bytes(name).Int((UInt32)bindPoint); }

    std::vector<UInt8> bytes;

  private:
    bool m_Swapped;
};

// Copies into the container CSImage uses, so both sides of a comparison have one type.
std::vector<UInt8> CSBytes(const dynamic_array<UInt8>& bytes)
{
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

ComputeShaderResource CSResource(const char* name, int bindPoint)
{
    ComputeShaderResource resource;
    resource.name = CSName(name);
    resource.bindPoint = bindPoint;
    return resource;
}

// Each pair is a parameter's name and its byte offset within this buffer; the other parameter
// fields keep their defaults. Offsets are stored unchecked, which lets a test pass negative or far
// too large ones.
ComputeShaderCB CSBuffer(const char* name, int byteSize, std::vector<std::pair<const char*, int>> params)
{
    ComputeShaderCB cb;
    cb.name = CSName(name);
    cb.byteSize = byteSize;
    for (const auto& p : params)
    {
        ComputeShaderParam param;
        param.name = CSName(p.first);
        param.offset = p.second;
        cb.params.push_back(param);
    }
    return cb;
}

// Takes the string's bytes without a terminator, so "main" gives 4 bytes of code and "" gives an
// empty array. Readable text as code makes the recorded CreateComputeProgram lines readable too.
ComputeShaderKernel CSKernel(const char* name, const std::string& code)
{
    ComputeShaderKernel kernel;
    kernel.name = CSName(name);
    kernel.code.assign((const UInt8*)code.data(), (const UInt8*)code.data() + code.size());
    return kernel;
}

// Gives each test a new recording device and capabilities with compute switched on. m_Device is
// kept only for inspection: tests must not delete it, since TearDown ends its life through
// DestroyGfxDevice.
class ComputeShaderTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // Starts from default capabilities so that a flag changed by an earlier test, such as
        // hasComputeShaders, cannot carry over.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasComputeShaders = true;
        m_Device = ORVEX_NEW(ComputeTestDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
    }
    void TearDown() override
    {
        // Releasing a shader calls the device to destroy its programs and buffers. The base
        // teardown therefore runs while the device is still installed, so that a shader released
        // there still has one to call.
        RegisteredClassesTest::TearDown();
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
    }
    static ComputeShader* NewShader()
    {
        return static_cast<ComputeShader*>(ProduceNew(ComputeShader::GetClassIDStatic()));
    }
    // A variant for the device's renderer (0): kernel "KMain" with constant buffer "Globals" at
    // bind point 3 and "Extra" unused; kernel "KOther" using "Extra" and "Third".
    ComputeShader* NewBuiltShader()
    {
        ComputeShader* shader = NewShader();
        shader->SetName("Blur");
        ComputeShaderVariant variant;
        // "_Scale" appears here and in "Third", so setting it once touches two buffers, while
        // "_Offset" ends exactly at its buffer's last byte, 12 + 4 = 16.
        variant.constantBuffers.push_back(CSBuffer("Globals", 16, {{"_Scale", 0}, {"_Offset", 12}}));
        variant.constantBuffers.push_back(CSBuffer("Extra", 8, {{"_Other", 4}}));
        variant.constantBuffers.push_back(CSBuffer("Third", 4, {{"_Scale", 0}}));
        ComputeShaderKernel main = CSKernel("KMain", "main");
        // The variant has no buffer called "Missing". The entry shows that bind points are matched
        // to buffers by name and not by position in this list.
        main.cbs = {CSResource("Globals", 3), CSResource("Missing", 9)};
        main.textures = {CSResource("_Input", 1)};
        ComputeShaderBuiltinSampler sampler;
        sampler.sampler = 5;
        sampler.bindPoint = 2;
        main.builtinSamplers = {sampler};
        main.inBuffers = {CSResource("_Data", 4)};
        main.outBuffers = {CSResource("_Result", 6)};
        variant.kernels.push_back(main);
        ComputeShaderKernel other = CSKernel("KOther", "");
        other.cbs = {CSResource("Extra", 0), CSResource("Third", 1)};
        variant.kernels.push_back(other);
        shader->GetVariants().push_back(variant);
        // The variant has to be in the list by now, since waking chooses from it and creates the
        // device objects. A change made to the list afterwards does not reach the run-time data by
        // itself.
        shader->AwakeFromLoad(kAwakeFromLoadDefault);
        return shader;
    }
    // The offset counts bytes from the start of the packed block, not of one buffer, so the first
    // value of buffer 2 is at 24. Nothing is range-checked: offset + 4 must stay within
    // GetConstantBufferDataSize. Copying the bytes avoids reading a float through a byte pointer.
    static float FloatAt(const ComputeShader& shader, size_t offset)
    {
        float value;
        memcpy(&value, shader.GetConstantBufferData() + offset, 4);
        return value;
    }

    ComputeTestDevice* m_Device = nullptr;
};

// Format -------------------------------------------------------------------------------------------

TEST_F(ComputeShaderTest, IsClass72OnTheNamedObject)
{
    EXPECT_EQ("ComputeShader", Object::ClassIDToString(72));
    EXPECT_EQ(130, Object::GetSuperClassID(72));
    EXPECT_FALSE(Object::IsClassIDSealed(72));
    ComputeShader* shader = NewShader();
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(0, (int)((uintptr_t)shader % 16));
    EXPECT_TRUE(shader->GetVariants().empty());
    EXPECT_EQ(0, shader->GetKernelCount());
}

TEST_F(ComputeShaderTest, AShaderWithoutVariantsWritesItsPaddedNameAndACountOfZero)
{
    ComputeShader* shader = NewShader();
    shader->SetName("hello");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*shader);
    EXPECT_EQ(CSImage(false).Bytes("hello").Int(0).bytes, CSBytes(bytes));
    EXPECT_EQ(16u, bytes.size()); // 4 + 5 + 3 for the name

    ComputeShader* copy = NewShader();
    // The copy starts with two variants so that reading a count of zero has something to remove.
    // On an empty list, a reader that ignored the count would pass as well.
    copy->GetVariants().resize(2);
    const StreamedReadResult result = ReadStreamed<false>(*copy, bytes);
    EXPECT_FALSE(result.failed);
    EXPECT_STREQ("hello", copy->GetName());
    EXPECT_TRUE(copy->GetVariants().empty());
}

// One variant of every record, in both byte orders.
std::vector<UInt8> CSFullImage(bool swapped)
{
    // Has to agree with CSFullVariant field by field, because a test compares these bytes with
    // what that variant writes. The finished image is 236 bytes long.
    CSImage image(swapped);
    image.Bytes("CS").Int(1).Int(4).Int(3);  // name; one variant: renderer 4, level 3
    image.Int(2);                              // two kernels
    // A kernel is its name, five counted lists (constant buffers, textures, samplers, input
    // buffers, outputs) and then its code. The kernel with the unset name is therefore a text
    // followed by six zeros: five empty lists and a code length of 0.
    image.Bytes("KMain").Int(1).Resource("Globals", 3);
    image.Int(1).Resource("_Input", 1);
    image.Int(1).Int(5).Int(2);                // one built-in sampler
    image.Int(1).Resource("_Data", 4);
    image.Int(1).Resource("_Result", 6);
    image.Bytes("\x01\x02\x03\x04\x05");        // 5 code bytes, padded
    image.Bytes("<noninit>").Int(0).Int(0).Int(0).Int(0).Int(0).Int(0); // unset name, empty code
    image.Int(1).Bytes("Globals").Int(16).Int(1);
    // After the name come type 7, offset 12, array size 2, row count 1 and column count 4.
    image.Bytes("_Scale").Int(7).Int(12).Int(2).Int(1).Int(4);
    return image.bytes;
}

// Holds as records what CSFullImage spells out as bytes; a field changed in one has to change in
// the other. Renderer 4 needs no matching device, because the shader that gets this variant is
// only streamed and never woken.
ComputeShaderVariant CSFullVariant()
{
    ComputeShaderVariant variant;
    variant.targetRenderer = 4;
    variant.targetLevel = 3;
    ComputeShaderKernel kernel = CSKernel("KMain", "\x01\x02\x03\x04\x05");
    kernel.cbs = {CSResource("Globals", 3)};
    kernel.textures = {CSResource("_Input", 1)};
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 5;
    sampler.bindPoint = 2;
    kernel.builtinSamplers = {sampler};
    kernel.inBuffers = {CSResource("_Data", 4)};
    kernel.outBuffers = {CSResource("_Result", 6)};
    variant.kernels.push_back(kernel);
    variant.kernels.push_back(ComputeShaderKernel()); // name unset
    // CSBuffer fills in just a parameter's name and offset, so it gets an empty list here and the
    // parameter is built by hand to give all six fields a value.
    ComputeShaderCB cb = CSBuffer("Globals", 16, {});
    ComputeShaderParam param;
    param.name = CSName("_Scale");
    param.type = 7;
    param.offset = 12;
    param.arraySize = 2;
    param.rowCount = 1;
    param.colCount = 4;
    cb.params.push_back(param);
    variant.constantBuffers.push_back(cb);
    return variant;
}

// The written bytes are first compared with the hand-made image. That image is then read in both
// byte orders and written again unswapped, and both passes must give the same bytes, so the order
// of the source leaves no trace in the records.
TEST_F(ComputeShaderTest, RecordsStreamInFieldOrderAndReadBackInEitherByteOrder)
{
    ComputeShader* shader = NewShader();
    shader->SetName("CS");
    shader->GetVariants().push_back(CSFullVariant());
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*shader);
    ASSERT_EQ(CSFullImage(false), CSBytes(bytes));

    for (bool swapped : {false, true})
    {
        const std::vector<UInt8> image = CSFullImage(swapped);
        ComputeShader* copy = NewShader();
        const StreamedReadResult result = swapped ? ReadStreamed<true>(*copy, image.data(), image.size())
                                                  : ReadStreamed<false>(*copy, image.data(), image.size());
        EXPECT_FALSE(result.failed);
        // The reader must stop exactly at the last byte, 236; a lower end would mean a trailing
        // field was not consumed.
        EXPECT_EQ(image.size(), result.end);
        EXPECT_EQ(CSBytes(bytes), CSBytes(WriteStreamed<false>(*copy))) << swapped;
        ASSERT_EQ(1u, copy->GetVariants().size());
        const ComputeShaderKernel& kernel = copy->GetVariants()[0].kernels[0];
        EXPECT_EQ(CSName("KMain"), kernel.name);
        EXPECT_EQ(std::vector<UInt8>({1, 2, 3, 4, 5}), std::vector<UInt8>(kernel.code.begin(), kernel.code.end()));
        // Filling the code array from a stream has to leave it under this memory label.
        EXPECT_EQ(kMemDynamicArray.label, kernel.code.get_memory_label().label);
        // The unset name reads back as a property of that text.
        EXPECT_EQ(CSName("<noninit>"), copy->GetVariants()[0].kernels[1].name);
        EXPECT_EQ(5, kernel.builtinSamplers[0].sampler);
        EXPECT_EQ(12, copy->GetVariants()[0].constantBuffers[0].params[0].offset);
    }
}

// Cuts the 236-byte image at 0, 3, 6 and so on up to 234. A step of 3 against 4-byte fields puts
// the cuts inside counts, texts and padding as well as between fields. Even the longest cut lacks
// the end of the last integer, so every read has to report failure.
TEST_F(ComputeShaderTest, TruncatedOrHostileImagesFailWithoutReadingPastTheEnd)
{
    const std::vector<UInt8> image = CSFullImage(false);
    for (size_t size = 0; size < image.size(); size += 3)
    {
        ComputeShader* copy = NewShader();
        EXPECT_TRUE(ReadStreamed<false>(*copy, image.data(), size).failed) << size;
    }
    // A kernel count far beyond the bytes present.
    std::vector<UInt8> hostile = CSImage(false).Bytes("CS").Int(1).Int(0).Int(0).Int(0x7FFFFFFF).bytes;
    // This image ends at byte 24, directly after the kernel count, so not even the first kernel
    // can be read.
    ComputeShader* copy = NewShader();
    EXPECT_TRUE(ReadStreamed<false>(*copy, hostile.data(), hostile.size()).failed);
}

// Flattens the tree so a node can be checked as one string. A node at level 1 gets one leading
// space, then its name, type, byte size, lowest meta flag bit and version, as in " variants vector
// -1 0 v1". The size is -1 where a type has no fixed length.
std::vector<std::string> CSTypeTreeLines(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (UInt32 i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        lines.push_back(std::string((size_t)node.m_Level, ' ') + tree.GetString(node.m_NameStrOffset) + " " +
                        tree.GetString(node.m_TypeStrOffset) + " " + std::to_string(node.m_ByteSize) + " " +
                        std::to_string(node.m_MetaFlag & 1u) + " v" + std::to_string(node.m_Version));
    }
    return lines;
}

// Compares whole lines, indentation included, so a field at the wrong depth does not count as
// found.
bool CSHasLine(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

TEST_F(ComputeShaderTest, TypeTreeNamesEveryRecordWithTheCodeMarkedAndNoVersion)
{
    TypeTree tree;
    BuildTypeTree(*NewShader(), tree);
    const std::vector<std::string> lines = CSTypeTreeLines(tree);
    EXPECT_EQ("Base ComputeShader -1 0 v1", lines[0]);
    // An element lies two levels below its vector because an Array node sits between them:
    // "variants" is at level 1 and its "data" at level 3. Each line may be found anywhere in the
    // tree, so the order of fields and additional nodes are not tested. The sampler record shows a
    // fixed size, 8, for its two 4-byte integers.
    for (const char* line : {
             " variants vector -1 0 v1",
             "   data ComputeShaderVariant -1 0 v1",
             "    targetRenderer int 4 0 v1",
             "    kernels vector -1 0 v1",
             "      data ComputeShaderKernel -1 0 v1",
             "       name FastPropertyName -1 0 v1",
             "        name string -1 0 v1",
             "         Array Array -1 1 v1",
             "          data char 1 1 v1",
             "       builtinSamplers vector -1 0 v1",
             "         data ComputeShaderBuiltinSampler 8 0 v1",
             "       code vector -1 1 v1",
             "         data UInt8 1 1 v1",
             "    constantBuffers vector -1 0 v1",
             "       byteSize int 4 0 v1",
             "         data ComputeShaderParam -1 0 v1",
             "          colCount int 4 0 v1",
         })
        EXPECT_TRUE(CSHasLine(lines, line)) << line;
}

// A stored constant buffer without "byteSize", under the real names and types.
struct CSStoredCB
{
    FastPropertyName name;
    // Returns the real record's type name, so that the type-checked reader accepts the stored
    // record as a ComputeShaderCB.
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class T> void Transfer(T& transfer) { TRANSFER(name); }
};
// Leaves out the level and the kernels, so the test can see what a whole missing list does to the
// record being read.
struct CSStoredVariant
{
    SInt32 targetRenderer = 0;
    std::vector<CSStoredCB> constantBuffers;
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class T> void Transfer(T& transfer)
    {
        TRANSFER(targetRenderer);
        TRANSFER(constantBuffers);
    }
};
struct CSStoredShader
{
    std::string m_Name = "Old";
    std::vector<CSStoredVariant> variants;
    static const char* GetTypeString() { return "ComputeShader"; }
    template <class T> void Transfer(T& transfer)
    {
        TRANSFER(m_Name);
        TRANSFER(variants);
    }
};

TEST_F(ComputeShaderTest, TypeCheckedReadingKeepsDefaultsForMissingFieldsAndNames)
{
    CSStoredShader stored;
    stored.variants.resize(1);
    stored.variants[0].constantBuffers.resize(2);
    stored.variants[0].constantBuffers[0].name = CSName("Globals");
    // The second buffer's name is unset: written as "<noninit>".
    TypeTree tree;
    // The tree and the bytes have to come from the same type, since ReadSafe relies on the tree to
    // find its way through the bytes. The tree of the real shader would describe fields that were
    // not written.
    BuildTypeTree(stored, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);

    ComputeShader* shader = NewShader();
    ASSERT_TRUE(ReadSafe(*shader, tree, bytes.data(), bytes.size()));
    EXPECT_STREQ("Old", shader->GetName());
    ASSERT_EQ(1u, shader->GetVariants().size());
    const std::vector<ComputeShaderCB>& cbs = shader->GetVariants()[0].constantBuffers;
    ASSERT_EQ(2u, cbs.size());
    EXPECT_EQ(0, cbs[0].byteSize);
    EXPECT_EQ(CSName("Globals"), cbs[0].name);
    EXPECT_EQ(CSName("<noninit>"), cbs[1].name);
    // Kernels are absent from the stored tree: the list stays as it was (empty).
    EXPECT_TRUE(shader->GetVariants()[0].kernels.empty());
}

// A "FastPropertyName" record whose "name" text is missing.
struct CSTextlessName
{
    // Claims the real type name while Transfer passes on no field, so the stored tree has a name
    // node without a text below it.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class T> void Transfer(T&) {}
};
// Puts the name without text before an ordinary integer, so the test also shows that reading
// carries on correctly with the field after it.
struct CSNamelessResource
{
    CSTextlessName name;
    SInt32 bindPoint = 5;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class T> void Transfer(T& transfer)
    {
        TRANSFER(name);
        TRANSFER(bindPoint);
    }
};

TEST_F(ComputeShaderTest, TypeCheckedReadingLeavesANameUnsetWhenItsTextIsMissing)
{
    CSNamelessResource stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
    ComputeShaderResource resource;
    ASSERT_TRUE(ReadSafe(resource, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(5, resource.bindPoint);
    // An index of -1 marks an unset name. This differs from a stored "<noninit>" text, which is
    // read as a real property and gets an index of its own.
    EXPECT_EQ(-1, resource.name.index);
}

// Run time -----------------------------------------------------------------------------------------

TEST_F(ComputeShaderTest, ARendererWithoutAVariantGainsAnEmptyOneAndFindsNoKernel)
{
    ComputeShader* shader = NewShader();
    ComputeShaderVariant other;
    other.targetRenderer = 4;
    other.kernels.push_back(CSKernel("KMain", "x"));
    shader->GetVariants().push_back(other);
    // The list holds a variant for renderer 4 only, so with the device set to 0 waking finds no
    // match and appends an empty variant at index 1.
    m_Device->SetRenderer(0);
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(-1, shader->FindKernel(CSName("KMain")));
    ASSERT_EQ(2u, shader->GetVariants().size());
    EXPECT_EQ(0, shader->GetVariants()[1].targetRenderer);
    EXPECT_EQ(0, shader->GetVariants()[1].targetLevel);
    EXPECT_TRUE(shader->GetVariants()[1].kernels.empty());
    // Without kernels there is no program to create, but the constant buffer call is still made,
    // with a count of 0.
    EXPECT_EQ(std::vector<std::string>{"CreateComputeConstantBuffers(0,[])"}, m_Device->calls);
    // Written with the asset afterwards.
    ComputeShader* copy = NewShader();
    ReadStreamed<false>(*copy, WriteStreamed<false>(*shader));
    EXPECT_EQ(2u, copy->GetVariants().size());

    m_Device->calls.clear();
    // A failed FindKernel returns -1, which becomes 4294967295 as an unsigned index. Index 0 is
    // out of range here too, as the kernel count is 0.
    shader->DispatchComputeShader((unsigned)-1, 1, 1, 1);
    shader->DispatchComputeShader(0, 1, 1, 1);
    EXPECT_TRUE(m_Device->calls.empty());
}

TEST_F(ComputeShaderTest, TheFirstVariantOfTheRendererIsUsedWhateverItsLevel)
{
    ComputeShader* shader = NewShader();
    // The two variants share renderer and level and differ only in their kernel, so nothing but
    // list order can decide. Since a match exists, no empty variant is added and the count stays
    // 2.
    for (const char* code : {"first", "second"})
    {
        ComputeShaderVariant variant;
        variant.targetRenderer = 4;
        variant.targetLevel = 9;
        variant.kernels.push_back(CSKernel(code, code));
        shader->GetVariants().push_back(variant);
    }
    m_Device->SetRenderer(4);
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(0, shader->FindKernel(CSName("first")));
    EXPECT_EQ(-1, shader->FindKernel(CSName("second")));
    EXPECT_EQ(2u, shader->GetVariants().size());
    EXPECT_EQ((std::vector<std::string>{"CreateComputeProgram(first,5)", "CreateComputeConstantBuffers(0,[])"}),
              m_Device->calls);
}

TEST_F(ComputeShaderTest, RuntimeDataMirrorsTheVariantWithBuffersPackedInOneBlock)
{
    ComputeShader* shader = NewBuiltShader();
    // "KOther" has no code, yet a program is created for it with size 0, so both kernels have a
    // handle. The three buffers are created together in one call.
    EXPECT_EQ((std::vector<std::string>{"CreateComputeProgram(main,4)", "CreateComputeProgram(,0)",
                                        "CreateComputeConstantBuffers(3,[16,8,4])"}),
              m_Device->calls);
    ASSERT_EQ(2, shader->GetKernelCount());
    EXPECT_EQ(28, shader->GetConstantBufferDataSize());
    // Each offset is the sum of the sizes before it: 0, then 16, then 16 + 8 = 24. The last
    // buffer's 4 bytes bring the block to 28, with no padding in between.
    EXPECT_EQ(0u, shader->GetConstantBufferOffsets()[0]);
    EXPECT_EQ(16u, shader->GetConstantBufferOffsets()[1]);
    EXPECT_EQ(24u, shader->GetConstantBufferOffsets()[2]);
    EXPECT_EQ(0u, shader->GetConstantBufferDirtyMask());
    const ComputeShaderKernelRuntime& main = shader->GetKernelRuntime()[0];
    // The table has one entry for each constant buffer of the variant, not for each one the kernel
    // lists, and -1 marks a buffer the kernel does not bind.
    EXPECT_EQ(3, main.cbBindPoints[0]);
    EXPECT_EQ(-1, main.cbBindPoints[1]); // "Missing" names no buffer and is ignored
    EXPECT_EQ(-1, main.cbBindPoints[2]);
    EXPECT_EQ(1, main.textureBindPoints[0]);
    // One word holds both values, the sampler in the upper 16 bits and the bind point in the
    // lower: 5 and 2 give 0x00050002.
    EXPECT_EQ((5u << 16) | 2u, main.samplerWords[0]);
    EXPECT_EQ(4, main.inBufferBindPoints[0]);
    EXPECT_EQ(6u, main.outBindPoints[0]);
    EXPECT_EQ(0, shader->FindKernel(CSName("KMain")));
    EXPECT_EQ(1, shader->FindKernel(CSName("KOther")));

    // Release, then wake-up again: the values set before are gone.
    const float one = 1.0f;
    shader->SetValueParam(CSName("_Scale"), 4, &one);
    m_Device->calls.clear();
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    // Waking again releases the old device objects before creating new ones, so the destroy lines
    // come first. The programs are 1 and 2 because they were the first handles given out; the
    // buffer line carries a count, not a handle number.
    EXPECT_EQ("DestroyComputeProgram(1)", m_Device->calls[0]);
    EXPECT_EQ("DestroyComputeProgram(2)", m_Device->calls[1]);
    EXPECT_EQ("DestroyComputeConstantBuffers(3)", m_Device->calls[2]);
    EXPECT_EQ(0.0f, FloatAt(*shader, 0));
    EXPECT_EQ(0u, shader->GetConstantBufferDirtyMask());
}

TEST_F(ComputeShaderTest, ValuesAreWrittenIntoEveryBufferOfTheNameWhileTheyFit)
{
    ComputeShader* shader = NewBuiltShader();
    const float value = 2.5f;
    // "_Scale" is in buffers 0 and 2.
    shader->SetValueParam(CSName("_Scale"), 4, &value);
    // Bit i stands for buffer i, so buffers 0 and 2 give 1 + 4 = 5. Bit 1 stays clear, as "Extra"
    // has no "_Scale".
    EXPECT_EQ(0x5u, shader->GetConstantBufferDirtyMask());
    EXPECT_EQ(2.5f, FloatAt(*shader, 0));
    EXPECT_EQ(2.5f, FloatAt(*shader, 24));

    // At byteSize - 4 it fits; a vector does not fit buffer 2 (4 bytes), so buffer 0 keeps it and
    // buffer 2 is left alone.
    const float vector[4] = {1, 2, 3, 4};
    shader->SetValueParam(CSName("_Scale"), 16, vector);
    EXPECT_EQ(1.0f, FloatAt(*shader, 0));
    EXPECT_EQ(4.0f, FloatAt(*shader, 12));
    EXPECT_EQ(2.5f, FloatAt(*shader, 24));
    shader->SetValueParam(CSName("_Offset"), 4, &value); // offset 12 of 16
    EXPECT_EQ(2.5f, FloatAt(*shader, 12));
    // Keeps all 28 bytes, so the refused calls are shown to change nothing in the neighbouring
    // buffers either. The first would end at 12 + 5 = 17 in a buffer of 16.
    std::vector<UInt8> before(shader->GetConstantBufferData(), shader->GetConstantBufferData() + 28);
    shader->SetValueParam(CSName("_Offset"), 5, vector); // would end at byteSize + 1
    shader->SetValueParam(CSName("_Nothing"), 4, &value);
    EXPECT_EQ(before, std::vector<UInt8>(shader->GetConstantBufferData(), shader->GetConstantBufferData() + 28));
}

TEST_F(ComputeShaderTest, AnOffsetOutsideTheBufferIsRefused)
{
    ComputeShader* shader = NewShader();
    shader->SetName("Hostile");
    ComputeShaderVariant variant;
    // Each offset needs a different part of the range check for a 4-byte write into 8 bytes: -4
    // starts before the buffer, 0x7FFFFFFC + 4 exceeds the largest signed 32-bit value, and 5 + 4
    // = 9 ends one byte too far. "B" lies directly behind "A", so an overrun would show up in its
    // bytes.
    variant.constantBuffers.push_back(CSBuffer("A", 8, {{"_Before", -4}, {"_Far", 0x7FFFFFFC}, {"_Edge", 5}}));
    variant.constantBuffers.push_back(CSBuffer("B", 8, {}));
    shader->GetVariants().push_back(variant);
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    const float value = 1.0f;
    for (const char* name : {"_Before", "_Far", "_Edge"})
        shader->SetValueParam(CSName(name), 4, &value);
    // With a size of -1 the computed end is 5 - 1 = 4, which lies inside the buffer, so a check of
    // the end alone would let it through.
    shader->SetValueParam(CSName("_Edge"), -1, &value);
    EXPECT_EQ(0u, shader->GetConstantBufferDirtyMask());
    EXPECT_EQ(std::vector<UInt8>(16, 0),
              std::vector<UInt8>(shader->GetConstantBufferData(), shader->GetConstantBufferData() + 16));
}

TEST_F(ComputeShaderTest, DispatchHandsTheDeviceTheKernelsRecordAndClearsOnlyItsBuffersDirtyBits)
{
    ComputeShader* shader = NewBuiltShader();
    const float value = 3.0f;
    shader->SetValueParam(CSName("_Scale"), 4, &value);
    shader->SetValueParam(CSName("_Other"), 4, &value);
    // "_Scale" marks buffers 0 and 2 and "_Other" marks buffer 1, so all three are dirty before
    // the dispatch.
    EXPECT_EQ(0x7u, shader->GetConstantBufferDirtyMask());
    shader->SetTextureParam(0, CSName("_Input"), TextureID(11));
    shader->SetBufferParam(0, CSName("_Data"), ComputeBufferID(21));
    // A texture and then a buffer on one output slot: the buffer is meant, the texture kept.
    shader->SetTextureParam(0, CSName("_Result"), TextureID(12));
    shader->SetBufferParam(0, CSName("_Result"), ComputeBufferID(22));
    // An output slot keeps a texture ID and a buffer ID side by side, and the top bit of its bind
    // point says which one counts. The texture call raised that bit and the buffer call cleared it
    // again, leaving plain 6.
    EXPECT_EQ(6u, shader->GetKernelRuntime()[0].outBindPoints[0]);
    EXPECT_EQ(12u, shader->GetKernelRuntime()[0].outTextureIDs[0].m_ID);
    EXPECT_EQ(22u, shader->GetKernelRuntime()[0].outBufferIDs[0].m_ID);

    m_Device->calls.clear();
    shader->DispatchComputeShader(0, 8, 4, 1);
    // Constants and resources have to reach the device before the program runs, so the order is
    // part of the check. The mask passed on is the shader's whole dirty mask, 0x7, although this
    // kernel binds only buffer 0.
    EXPECT_EQ((std::vector<std::string>{"UpdateComputeConstantBuffers(3,0x7,28,[16@0 8@16 4@24])",
                                        "UpdateComputeResources(1,1,1,1)", "DispatchComputeProgram(1,8,4,1)"}),
              m_Device->calls);
    EXPECT_EQ((std::vector<int>{3, -1, -1}), m_Device->lastCBBindPoints);
    EXPECT_EQ(28u, m_Device->lastCBData.size());
    EXPECT_EQ(std::vector<UInt32>{11}, m_Device->lastTextures);
    EXPECT_EQ(std::vector<unsigned>{(5u << 16) | 2u}, m_Device->lastSamplers);
    EXPECT_EQ(std::vector<unsigned>{6u}, m_Device->lastOutBindPoints);
    // Only buffer 0 is bound by the kernel.
    EXPECT_EQ(0x6u, shader->GetConstantBufferDirtyMask());

    shader->SetTextureParam(0, CSName("_Result"), TextureID(13));
    // The latest setter decides: the texture call raises the top bit, giving 0x80000006, and
    // leaves buffer 22 in the slot.
    EXPECT_EQ(6u | 0x80000000u, shader->GetKernelRuntime()[0].outBindPoints[0]);
    EXPECT_EQ(22u, shader->GetKernelRuntime()[0].outBufferIDs[0].m_ID);
    shader->DispatchComputeShader(1, 1, 1, 1);
    // Kernel 1 binds buffers 1 and 2, exactly the bits left in 0x6, so its dispatch clears the
    // rest.
    EXPECT_EQ(0x0u, shader->GetConstantBufferDirtyMask());

    // Out-of-range kernels, -1 included, do nothing and say nothing.
    m_Device->calls.clear();
    shader->DispatchComputeShader((unsigned)-1, 1, 1, 1);
    // The shader has two kernels, so 2 is the first index past the end.
    shader->DispatchComputeShader(2, 1, 1, 1);
    shader->SetTextureParam((unsigned)-1, CSName("_Input"), TextureID(1));
    shader->SetBufferParam(2, CSName("_Data"), ComputeBufferID(1));
    EXPECT_TRUE(m_Device->calls.empty());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(ComputeShaderTest, WithoutComputeSupportEveryDispatchLogsAndCallsNothing)
{
    ComputeShader* shader = NewBuiltShader();
    // Support is taken away only after the shader was built. The run-time data is complete, so
    // only the check made at dispatch can hold back the device calls.
    gGraphicsCaps.hasComputeShaders = false;
    m_Device->calls.clear();
    shader->DispatchComputeShader(0, 1, 1, 1);
    shader->DispatchComputeShader((unsigned)-1, 1, 1, 1);
    EXPECT_TRUE(m_Device->calls.empty());
    // The invalid index logs as well, which shows that the support check comes before the range
    // check, as the latter would return silently.
    EXPECT_EQ((std::vector<std::string>(2, "Platform does not support compute shaders")), s_Errors);
    // The CPU side still works.
    const float value = 1.0f;
    shader->SetValueParam(CSName("_Scale"), 4, &value);
    EXPECT_EQ(0x5u, shader->GetConstantBufferDirtyMask());
}

TEST_F(ComputeShaderTest, VariantsBeyondTheRuntimeLimitsAreRefusedWithAnError)
{
    // Describes one way to exceed a limit: change edits a variant that already has one kernel, and
    // what is a piece of text the error must contain. The lambdas must not capture anything, or
    // they would not convert to a plain function pointer.
    struct Case
    {
        const char* what;
        void (*change)(ComputeShaderVariant&);
    };
    // The four per-kernel lists share one error text, so their cases all look for the same words.
    const Case cases[] = {
        {"more than 16 constant buffers",
         [](ComputeShaderVariant& v) { v.constantBuffers.resize(17); }},
        {"a constant buffer of negative size",
         [](ComputeShaderVariant& v) { v.constantBuffers.push_back(CSBuffer("N", -4, {})); }},
        {"larger than 2 GB",
         [](ComputeShaderVariant& v) {
             // 0x7FFFFFFF is the largest signed 32-bit size, and the single byte of the next
             // buffer takes the total to 0x80000000. Neither size is negative, so only the sum can
             // be the reason for refusing.
             v.constantBuffers.push_back(CSBuffer("A", 0x7FFFFFFF, {}));
             v.constantBuffers.push_back(CSBuffer("B", 1, {}));
         }},
        {"more than 16 textures", [](ComputeShaderVariant& v) { v.kernels[0].textures.resize(17); }},
        {"more than 16 textures", [](ComputeShaderVariant& v) { v.kernels[0].builtinSamplers.resize(17); }},
        {"more than 16 textures", [](ComputeShaderVariant& v) { v.kernels[0].inBuffers.resize(17); }},
        {"more than 16 textures", [](ComputeShaderVariant& v) { v.kernels[0].outBuffers.resize(17); }},
    };
    for (const Case& c : cases)
    {
        ComputeShader* shader = NewShader();
        shader->SetName("Greedy");
        ComputeShaderVariant variant;
        variant.kernels.push_back(CSKernel("KMain", "x"));
        // Has to come after the kernel is added, because several of the changes index kernels[0].
        c.change(variant);
        shader->GetVariants().push_back(variant);
        // Each pass expects exactly one error and no device calls, so the results of the previous
        // pass must be cleared first.
        s_Errors.clear();
        m_Device->calls.clear();
        shader->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_TRUE(m_Device->calls.empty()) << c.what;
        // The variant is refused as a whole: its kernel is not kept even when only the constant
        // buffers broke a limit. The dispatch of kernel 0 below is then out of range and does
        // nothing.
        EXPECT_EQ(0, shader->GetKernelCount());
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_NE(std::string::npos, s_Errors[0].find("Compute shader 'Greedy'")) << s_Errors[0];
        EXPECT_NE(std::string::npos, s_Errors[0].find(c.what)) << s_Errors[0];
        shader->DispatchComputeShader(0, 1, 1, 1);
        const float value = 1.0f;
        shader->SetValueParam(CSName("_Scale"), 4, &value);
        EXPECT_TRUE(m_Device->calls.empty());
    }
    // Exactly 16 of each is fine.
    ComputeShader* shader = NewShader();
    ComputeShaderVariant variant;
    // Default buffers have a byteSize of 0, so the size limits play no part and only the count is
    // tested.
    variant.constantBuffers.resize(16);
    variant.kernels.push_back(CSKernel("KMain", "x"));
    variant.kernels[0].textures.resize(16);
    variant.kernels[0].outBuffers.resize(16);
    shader->GetVariants().push_back(variant);
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, shader->GetKernelCount());
    EXPECT_EQ(16u, shader->GetConstantBufferCount());
}

TEST_F(ComputeShaderTest, TheReleaseDestroysTheConstantBuffersMadeAtCreation)
{
    ComputeShader* shader = NewBuiltShader();
    // The data grows a buffer after the run-time data was made.
    shader->GetVariants()[0].constantBuffers.push_back(CSBuffer("Late", 4, {}));
    // Four buffers are listed in the variant by now, but only three were created. Release has to
    // use the count kept with the run-time data, because the variant's count would include a
    // handle that does not exist.
    m_Device->calls.clear();
    shader->MainThreadCleanup();
    EXPECT_EQ((std::vector<std::string>{"DestroyComputeProgram(1)", "DestroyComputeProgram(2)",
                                        "DestroyComputeConstantBuffers(3)"}),
              m_Device->calls);
    m_Device->calls.clear();
    // The first cleanup left no handles behind, so repeating it in either form must not destroy
    // anything a second time.
    shader->ThreadedCleanup();
    shader->MainThreadCleanup();
    EXPECT_TRUE(m_Device->calls.empty());
    EXPECT_EQ(0, shader->GetKernelCount());
}

TEST_F(ComputeShaderTest, TheDeviceResetStepsDestroyAndRebuildTheRuntimeData)
{
    ComputeShader* shader = NewBuiltShader();
    const float value = 1.0f;
    shader->SetValueParam(CSName("_Scale"), 4, &value);
    // Called directly, the two steps show the state between them: the shader keeps its variants
    // but has no kernels. The create step then rebuilds everything from those variants.
    DestroyComputeShaderRuntimeData(shader);
    EXPECT_EQ(0, shader->GetKernelCount());
    m_Device->calls.clear();
    CreateComputeShaderRuntimeData(shader);
    EXPECT_EQ(2, shader->GetKernelCount());
    // Parameter values are not carried across the rebuild, so code that relies on them has to set
    // them again.
    EXPECT_EQ(0u, shader->GetConstantBufferDirtyMask());
    EXPECT_EQ(0.0f, FloatAt(*shader, 0));
    // Two programs and a single call for all three constant buffers.
    EXPECT_EQ(3u, m_Device->calls.size());
}
} // namespace

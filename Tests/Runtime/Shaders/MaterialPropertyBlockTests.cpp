/*
 * Pins down how a property block keeps its data: an array of descriptors beside one flat float
 * buffer, where a descriptor's offset counts floats into that buffer. The fixture's tests add,
 * replace, append and hash properties, then compare the whole buffer, so a write to the wrong
 * place shows even where a lookup would still succeed. Logged errors and the active colour space
 * pass through variables shared with plain callback functions, and both are reset before a fixture
 * test runs. The closing test needs neither and checks how copies count their holders.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_BlockErrors;

void BlockCaptureErrors(const std::string& message, const std::string&, int type)
{
    // Other log types are dropped, so a mere warning cannot upset a test that expects an empty
    // list.
    if (type == kLogTypeError)
        s_BlockErrors.push_back(message);
}

// Read at the moment of the query, so a test can change the space halfway without registering the
// function again.
ColorSpace s_BlockColorSpace = kGammaColorSpace;
ColorSpace BlockColorSpace()
{
    return s_BlockColorSpace;
}

Glintwork::FastPropertyName BlockName(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

// Returns a copy, so a snapshot taken before an operation stays valid when the block moves or
// changes its buffer.
std::vector<float> BlockValues(const MaterialPropertyBlock& block)
{
    return std::vector<float>(block.GetBufferBegin(), block.GetBufferBegin() + block.GetBufferSize());
}

// Compared as a whole string with the logged messages, so it has to match the block's text
// exactly.
const char kDifferentStoredProperty[] = "The material property is different from already stored property.";

class MaterialPropertyBlockTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        s_BlockErrors.clear();
        RegisterLogCallback(BlockCaptureErrors, true);
        s_BlockColorSpace = kGammaColorSpace;
        SetActiveColorSpaceQuery(BlockColorSpace);
    }
    void TearDown() override
    {
        // Both hooks are global and point at functions of these tests, so they are taken out
        // before unrelated tests run.
        SetActiveColorSpaceQuery(nullptr);
        RegisterLogCallback(nullptr, false);
    }

    const Glintwork::FastPropertyName m_A = BlockName("_BlockA");
    const Glintwork::FastPropertyName m_B = BlockName("_BlockB");
};

TEST_F(MaterialPropertyBlockTest, AddingAppendsAndEveryLookupTakesTheFirstMatch)
{
    MaterialPropertyBlock block;
    // An absent name is no error: the lookups answer with null, index -1, texture ID 0 or false,
    // and the log is still empty at the end.
    EXPECT_EQ(nullptr, block.FindFloat(m_A));
    EXPECT_EQ(-1, block.GetPropertyIndex(m_A));
    EXPECT_EQ(0u, block.FindTexture(m_A).m_ID);
    ColorRGBAf color;
    EXPECT_FALSE(block.GetColor(m_A, color));

    // With m_B in front, the first entry of m_A sits at index 1, which tells a real search from
    // one that returns the first entry.
    block.AddPropertyFloat(m_B, 7.0f);
    block.AddPropertyFloat(m_A, 1.0f);
    block.AddPropertyFloat(m_A, 2.0f);
    block.AddPropertyVector(m_A, Vector4f(3.0f, 4.0f, 5.0f, 6.0f));
    block.AddPropertyTexture(m_A, kTexDim2D, TextureID(0x7F800001u)); // a NaN pattern survives
    Matrix4x4f matrix = Matrix4x4f::CreateIdentity();
    matrix.m_Data[12] = 9.0f;
    block.AddPropertyMatrix(m_B, matrix);

    ASSERT_EQ(6u, block.GetPropertyCount());
    EXPECT_EQ(1, block.GetPropertyIndex(m_A));
    // One name may hold several shapes. The float lookup stops at 1 and not at the later 2, while
    // the vector lookup passes over both floats.
    EXPECT_EQ(1.0f, *block.FindFloat(m_A));
    EXPECT_EQ(3.0f, block.FindVector(m_A)[0]);
    EXPECT_EQ(9.0f, block.FindMatrix(m_B)[12]);
    EXPECT_EQ(nullptr, block.FindMatrix(m_A));
    EXPECT_EQ(0x7F800001u, block.FindTexture(m_A).m_ID) << "the floats before it are not textures";
    EXPECT_TRUE(block.GetColor(m_A, color));
    EXPECT_EQ(6.0f, color.a);

    // Descriptors record their shape and where their value starts.
    const MaterialPropertyBlock::Property* p = block.GetPropertiesBegin();
    // The columns are rows, cols, texDim and offset. An offset grows by rows times cols of the
    // entries before it: three floats take 0 to 2, the vector 3 to 6, the texture ID one float at
    // 7, and the matrix 8 to 23, which makes 24 floats in all.
    const int expected[6][4] = {{1, 1, 0, 0}, {1, 1, 0, 1}, {1, 1, 0, 2},
                                {1, 4, 0, 3}, {1, 1, 2, 7}, {4, 4, 0, 8}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i][0], p[i].rows) << i;
        EXPECT_EQ(expected[i][1], p[i].cols) << i;
        EXPECT_EQ(expected[i][2], p[i].texDim) << i;
        EXPECT_EQ((UInt32)expected[i][3], p[i].offset) << i;
        EXPECT_EQ(1u, p[i].arraySize) << i;
    }
    EXPECT_EQ(24u, block.GetBufferSize());
    EXPECT_TRUE(s_BlockErrors.empty());
}

TEST_F(MaterialPropertyBlockTest, ReplacingOverwritesTheFirstOfItsShapeAndRefusesAnother)
{
    MaterialPropertyBlock block;
    // Nothing is stored yet, so the partial write creates the whole 1 by 4 property filled with
    // zeros and then sets component 1.
    block.ReplacePartialFloatProperty(m_A, 2.0f, 4, 1);
    EXPECT_EQ((std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}), BlockValues(block));
    ASSERT_NE(nullptr, block.FindVector(m_A));
    // Now the entry exists, so only component 3 changes and the 2 at component 1 stays. The float
    // m_B then lands behind it at offset 4, and its second replace overwrites 1 with 8 without
    // adding an entry.
    block.ReplacePartialFloatProperty(m_A, 5.0f, 4, 3);
    block.ReplacePropertyFloat(m_B, 1.0f);
    block.ReplacePropertyFloat(m_B, 8.0f);
    EXPECT_EQ((std::vector<float>{0.0f, 2.0f, 0.0f, 5.0f, 8.0f}), BlockValues(block));
    block.ReplacePropertyVector(m_A, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 8.0f}), BlockValues(block));
    EXPECT_EQ(2u, block.GetPropertyCount());

    const Glintwork::FastPropertyName m = BlockName("_BlockM");
    const Glintwork::FastPropertyName t = BlockName("_BlockT");
    block.ReplacePropertyMatrix(m, Matrix4x4f::CreateIdentity());
    Matrix4x4f moved = Matrix4x4f::CreateIdentity();
    moved.m_Data[13] = 3.0f;
    block.ReplacePropertyMatrix(m, moved);
    EXPECT_EQ(3.0f, block.FindMatrix(m)[13]);
    block.ReplacePropertyTexture(t, kTexDim2D, TextureID(11));
    // The dimension is not part of the shape that has to match: a cube texture may replace a 2D
    // one, and the descriptor takes over the new dimension.
    block.ReplacePropertyTexture(t, kTexDimCUBE, TextureID(12));
    EXPECT_EQ(12u, block.FindTexture(t).m_ID);
    EXPECT_EQ(kTexDimCUBE, (int)block.GetPropertiesBegin()[3].texDim);
    EXPECT_EQ(4u, block.GetPropertyCount());
    EXPECT_TRUE(s_BlockErrors.empty());

    // Each operation meets a stored property of another shape: nothing changes.
    const std::vector<float> before = BlockValues(block);
    const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
    block.ReplacePropertyVector(m_B, Vector4f(9.0f, 9.0f, 9.0f, 9.0f)); // a vector over a float
    block.ReplacePropertyColor(m_B, ColorRGBAf(9.0f, 9.0f, 9.0f, 9.0f));
    block.ReplacePropertyMatrix(m_A, identity);                 // a matrix over a vector
    block.ReplacePropertyTexture(m_A, kTexDim2D, TextureID(9)); // a texture over a vector
    block.ReplacePropertyFloat(m_A, 9.0f);                      // a float over a vector
    block.ReplacePartialFloatProperty(m_B, 9.0f, 4, 0);         // a partial vector over a float
    block.ReplacePartialFloatColorProperty(m, 9.0f, 4, 0);      // a partial colour over a matrix
    // One message for each of the seven refused calls, so a silent refusal or a double report
    // would fail here too.
    EXPECT_EQ(std::vector<std::string>(7, kDifferentStoredProperty), s_BlockErrors);
    EXPECT_EQ(before, BlockValues(block));
    EXPECT_EQ(4u, block.GetPropertyCount());
    EXPECT_EQ(8.0f, *block.FindFloat(m_B));
}

TEST_F(MaterialPropertyBlockTest, ColoursGoToLinearOnTheWayInAndBackOnTheWayOut)
{
    struct Case
    {
        ColorSpace space;
        float stored;   // r, g and b as the block stores them
        float animated; // a component set through the colour form, alpha included
    };
    // An uninitialized colour space has to behave like gamma and leave values alone. Only the
    // linear row converts.
    const Case cases[] = {
        {kGammaColorSpace, 0.5f, 0.5f},
        {kUninitializedColorSpace, 0.5f, 0.5f},
        {kLinearColorSpace, GammaToLinearSpace(0.5f), GammaToLinearSpace(0.5f)},
    };
    for (const Case& c : cases)
    {
        // Set before the block is filled, because the conversion happens when a colour is added
        // and its inverse when it is read.
        s_BlockColorSpace = c.space;
        MaterialPropertyBlock block;
        block.AddPropertyColor(m_A, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        const float* stored = block.FindVector(m_A);
        EXPECT_EQ(c.stored, stored[0]);
        EXPECT_EQ(c.stored, stored[2]);
        EXPECT_EQ(0.5f, stored[3]) << "alpha is never converted on the way in";
        ColorRGBAf back;
        ASSERT_TRUE(block.GetColor(m_A, back));
        // The trip to linear and back is not exact in floats, hence the tolerance. Alpha is not
        // converted and has to match exactly.
        EXPECT_NEAR(0.5f, back.r, 1e-4f);
        EXPECT_NEAR(0.5f, back.b, 1e-4f);
        EXPECT_EQ(0.5f, back.a);

        block.ReplacePropertyColor(m_A, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f));
        EXPECT_EQ(c.stored, block.FindVector(m_A)[1]);
        EXPECT_EQ(0.25f, block.FindVector(m_A)[3]);
        // m_B is not stored yet, so this creates it. The partial form converts whichever component
        // it is given: in linear space 0.5 at index 3 becomes about 0.214, while the alpha of a
        // whole colour would stay 0.5.
        block.ReplacePartialFloatColorProperty(m_B, 0.5f, 4, 3);
        EXPECT_EQ(c.animated, block.FindVector(m_B)[3]);
    }
    // The linear row takes its expected value from the same function the block may use, so this
    // ties that function to a known number.
    EXPECT_NEAR(0.214f, GammaToLinearSpace(0.5f), 1e-3f);
}

TEST_F(MaterialPropertyBlockTest, TheHashCoversTheValuesOnlyAndAppendShiftsOffsets)
{
    MaterialPropertyBlock empty;
    EXPECT_EQ(MurmurHash2A(nullptr, 0, 0x9747b28c), MaterialPropertyBlock::s_ZeroHash);
    EXPECT_EQ(MaterialPropertyBlock::s_ZeroHash, empty.ComputeHash());
    // GetHash hands back the stored result of the last ComputeHash and does no hashing itself.
    EXPECT_EQ(0u, MaterialPropertyBlock().GetHash()) << "nothing hashes until asked";

    // The third block gets the same four properties one by one and serves as the reference for the
    // appended one.
    MaterialPropertyBlock first, second, direct;
    first.AddPropertyFloat(m_A, 1.0f);
    first.AddPropertyVector(m_B, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    second.AddPropertyTexture(m_A, kTexDim3D, TextureID(77));
    second.AddPropertyFloat(m_B, 6.0f);
    direct.AddPropertyFloat(m_A, 1.0f);
    direct.AddPropertyVector(m_B, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    direct.AddPropertyTexture(m_A, kTexDim3D, TextureID(77));
    direct.AddPropertyFloat(m_B, 6.0f);

    first.Append(second);
    ASSERT_EQ(4u, first.GetPropertyCount());
    // The first block holds 1 + 4 = 5 floats, so the appended offsets 0 and 1 become 5 and 6.
    EXPECT_EQ(5u, first.GetPropertiesBegin()[2].offset);
    EXPECT_EQ(6u, first.GetPropertiesBegin()[3].offset);
    EXPECT_EQ(kTexDim3D, (int)first.GetPropertiesBegin()[2].texDim);
    EXPECT_EQ(77u, first.FindTexture(m_A).m_ID);
    EXPECT_EQ(BlockValues(direct), BlockValues(first));
    EXPECT_EQ(direct.ComputeHash(), first.ComputeHash());
    EXPECT_EQ(first.ComputeHash(), first.GetHash());

    // The same floats under other names and shapes hash the same; other floats do not.
    MaterialPropertyBlock renamed;
    float floats[7] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 6.0f};
    const UInt32 id = 77;
    // Copies the bits of the ID, as the block does for textures. Assigning 77 would store 77.0f,
    // another bit pattern and so another hash.
    memcpy(&floats[5], &id, 4);
    renamed.AddProperty(BlockName("_BlockOther"), floats, 1, 7, 1);
    // Equal hashes therefore do not prove equal blocks. Names and shapes have to be compared
    // separately where they matter.
    EXPECT_EQ(first.GetHash(), renamed.ComputeHash());
    renamed.ReplacePartialFloatProperty(BlockName("_BlockOther"), 9.0f, 7, 0);
    EXPECT_NE(first.GetHash(), renamed.ComputeHash());

    // Source and target are the same block, so its count and size must be taken before it grows.
    // The second half shifts by 7 floats, which moves the last offset from 6 to 13.
    first.Append(first);
    EXPECT_EQ(8u, first.GetPropertyCount());
    EXPECT_EQ(13u, first.GetPropertiesBegin()[7].offset);
    EXPECT_EQ(6.0f, first.GetBufferBegin()[13]);

    first.Clear();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(0u, first.GetBufferSize());
    // Clear also resets the stored hash, without a call to ComputeHash. A new block reports 0
    // instead.
    EXPECT_EQ(MaterialPropertyBlock::s_ZeroHash, first.GetHash());
}

TEST_F(MaterialPropertyBlockTest, ABlockOverMemoryItDoesNotOwnCopiesItWhenItGrows)
{
    // The fields are name, rows, cols, texDim, arraySize and offset. The block works directly on
    // these arrays, so they have to outlive it until it grows.
    MaterialPropertyBlock::Property descs[2] = {{m_A, 1, 1, 0, 1, 0}, {m_B, 1, 4, 0, 1, 1}};
    float values[5] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    MaterialPropertyBlock block(descs, 2, values, 5);
    EXPECT_EQ(0u, block.GetHash());
    EXPECT_EQ(descs, block.GetPropertiesBegin());
    EXPECT_EQ(1.0f, *block.FindFloat(m_A));

    // Written in place while nothing grows.
    block.ReplacePropertyFloat(m_A, 10.0f);
    EXPECT_EQ(10.0f, values[0]);

    const Glintwork::FastPropertyName c = BlockName("_BlockC");
    block.AddPropertyFloat(c, 6.0f);
    EXPECT_NE(descs, block.GetPropertiesBegin());
    EXPECT_NE(values, block.GetBufferBegin());
    EXPECT_EQ((std::vector<float>{10.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}), BlockValues(block));
    EXPECT_EQ(5.0f, block.FindVector(m_B)[3]);
    EXPECT_EQ(6.0f, *block.FindFloat(c));
    // The old memory is left as it was.
    EXPECT_EQ(m_B, descs[1].name);
    EXPECT_EQ(5.0f, values[4]);

    // The arrays still describe two properties, but values[0] is 10 by now, written through by the
    // first block.
    MaterialPropertyBlock other(descs, 2, values, 5);
    MaterialPropertyBlock tail;
    tail.AddPropertyFloat(c, 7.0f);
    other.Append(tail);
    EXPECT_EQ((std::vector<float>{10.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f}), BlockValues(other));
    EXPECT_EQ(5u, other.GetPropertiesBegin()[2].offset);

    // A value taken from the block's own buffer survives the buffer moving.
    MaterialPropertyBlock self(descs, 2, values, 5);
    // The source points into the very buffer that has to grow, so its four floats must be copied
    // before the old buffer is given up.
    self.AddProperty(c, self.GetBufferBegin() + 1, 1, 4, 1);
    EXPECT_EQ((std::vector<float>{10.0f, 2.0f, 3.0f, 4.0f, 5.0f, 2.0f, 3.0f, 4.0f, 5.0f}), BlockValues(self));
}
} // namespace

namespace
{
// A copy is a block of its own: it starts with one holder, whatever the original's count.
TEST(MaterialPropertyBlockHolders, ACopyCountsItsOwnHolders)
{
    MaterialPropertyBlock shared;
    shared.Retain();
    MaterialPropertyBlock copy(shared);
    EXPECT_EQ(2, shared.GetRefCount());
    EXPECT_EQ(1, copy.GetRefCount());
    // Assignment takes over the contents but leaves the target's own count at 1. Copying the 2
    // would leave a holder that never releases.
    copy = shared;
    EXPECT_EQ(1, copy.GetRefCount());
    // Release answers true when the last holder leaves: the copy goes from 1 to 0, the shared
    // block only from 2 to 1.
    EXPECT_TRUE(copy.Release());
    EXPECT_FALSE(shared.Release());
}
} // namespace

/*
 * Checks the codes that Huffman trees derive from frequency tables, and the coding of byte arrays
 * with them. Sender and receiver build their trees separately, so equal tables must give equal
 * codes. The tests compare codes as texts of 0 and 1, then encode into a bit stream and decode
 * from the same stream.
 */
#include "RakNet/Sources/DS_HuffmanEncodingTree.h"

#include "RakNet/Sources/StringCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// The first bit of a code is the highest bit of its first byte, hence the shift by 7 - i % 8.
std::string CodeOf(const HuffmanEncodingTree& tree, unsigned char value)
{
    const HuffmanEncodingTree::CharacterEncoding& code = tree.GetEncoding(value);
    std::string bits;
    for (unsigned i = 0; i < code.bitLength; ++i)
        bits += (code.encoding[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return bits;
}

} // namespace

TEST(HuffmanTreeTests, TheEnglishTableGivesItsKnownCodes)
{
    HuffmanEncodingTree tree;
    tree.GenerateFromFrequencyTable(RakNet::englishCharacterFrequencies);
    struct Case
    {
        unsigned char value;
        const char* code;
    };
    // Frequent characters get short codes: the space takes 3 bits, while the byte 0 needs 16, the
    // longest length in this tree.
    const Case cases[] = {
        {' ', "111"}, {'e', "000"}, {'a', "0110"}, {'t', "1011"}, {'\n', "001101"}, {0, "0101011110001101"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf(tree, c.value), c.code) << (int)c.value;
    unsigned longest = 0;
    for (int value = 0; value < 256; ++value)
        longest = std::max<unsigned>(longest, tree.GetEncoding((unsigned char)value).bitLength);
    EXPECT_EQ(longest, 16u);
}

TEST(HuffmanTreeTests, TreesBuildTheSameCodesEveryTimeAndAnAllZeroTableIsFlat)
{
    unsigned int zeros[256] = {};
    HuffmanEncodingTree flat;
    // Equal weights give a balanced tree, and 256 leaves lie 8 levels deep.
    flat.GenerateFromFrequencyTable(zeros);
    for (int value = 0; value < 256; ++value)
        ASSERT_EQ(flat.GetEncoding((unsigned char)value).bitLength, 8u) << value;

    unsigned int weights[256];
    // Only 11 different weights occur among 256 values, so many tie and the codes depend on how
    // ties are broken.
    for (int i = 0; i < 256; ++i)
        weights[i] = (unsigned)((i * 37) % 11);
    HuffmanEncodingTree a;
    HuffmanEncodingTree b;
    a.GenerateFromFrequencyTable(weights);
    b.GenerateFromFrequencyTable(weights);
    // Building again over an existing tree must leave no trace of the first build.
    b.GenerateFromFrequencyTable(weights);
    for (int value = 0; value < 256; ++value)
        ASSERT_EQ(CodeOf(a, (unsigned char)value), CodeOf(b, (unsigned char)value));

    // Six bytes decoded into a buffer of four: four stored, six counted.
    RakNet::BitStream encoded;
    const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    flat.EncodeArray(six, 6, &encoded);
    unsigned char out[4] = {};
    // The return value may exceed the capacity, so a caller must compare the two before using the
    // buffer.
    EXPECT_EQ(flat.DecodeArray(&encoded, encoded.GetNumberOfBitsUsed(), 4, out), 6u);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(flat.DecodeArray(&encoded, 0, 4, out), 0u);

    // Nothing in, nothing out, no padding.
    RakNet::BitStream empty;
    a.EncodeArray(six, 0, &empty);
    EXPECT_EQ(empty.GetNumberOfBitsUsed(), 0u);
}

TEST(HuffmanTreeTests, PaddingNeverCompletesACode)
{
    unsigned int weights[256];
    for (int i = 0; i < 256; ++i)
        weights[i] = (unsigned)(i + 1) * (unsigned)(i + 1);
    HuffmanEncodingTree tree;
    tree.GenerateFromFrequencyTable(weights);
    for (int value = 0; value < 256; ++value)
    {
        const unsigned char one = (unsigned char)value;
        RakNet::BitStream encoded;
        tree.EncodeArray(&one, 1, &encoded);
        ASSERT_EQ(encoded.GetNumberOfBitsUsed() % 8, 0u);
        unsigned char out[8] = {};
        // A code of 9 bits is followed by 7 bits of padding, for example. If those formed a code
        // of their own, the count would be above 1.
        ASSERT_EQ(tree.DecodeArray(&encoded, encoded.GetNumberOfBitsUsed(), 8, out), 1u) << value;
        ASSERT_EQ(out[0], one);
    }
}

/*
 * Turns text into variable-length bit codes and back, with one Huffman tree per language id kept
 * in a map. The constructor builds tree 0 from the fixed weights, and GenerateTreeFromStrings can
 * put another tree under an id. An encode writes the bit length first and then the codes, and a
 * decode reads them in that order with the tree of the same id, so both ends need identical trees.
 * The shared instance is reached through a reference count.
 */
#include "RakNet/Sources/StringCompressor.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/DS_HuffmanEncodingTree.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/RakString.h"

#include <cstring>

namespace RakNet
{
namespace
{
const char kStringCompressorFile[] = "RakNet/Sources/StringCompressor";
// Up to this many bytes a decode into a shared string uses the stack; more go on the heap.
const int kStackDecodeBytes = 4096;

} // namespace

// The weights of tree 0, by byte value (16 to a row); the wire form depends on every one.
const unsigned int englishCharacterFrequencies[256] = {
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    722,  0,    0,   2,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    11084, 58,   63,  1,
    0,    31,   0,    317,  64,  64, 44,   0,    695,  62,   980,  266,  69,  67,   56,    7,    73,  3,
    14,   2,    69,   1,    167, 9,  1,    2,    25,   94,   0,    195,  139, 34,   96,    48,   103, 56,
    125,  653,  21,   5,    23,  64, 85,   44,   34,   7,    92,   76,   147, 12,   14,    57,   15,  39,
    15,   1,    1,    1,    2,   3,  0,    3611, 845,  1077, 1884, 5870, 841, 1057, 2501,  3212, 164, 531,
    2019, 1330, 3056, 4037, 848, 47, 2586, 2919, 4771, 1707, 535,  1106, 152, 1243, 100,   0,    2,   0,
    10,   0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,    0,   0,  0,    0,    0,    0,    0,    0,    0,   0,    0,     0,    0,   0,
    0,    0,    0,    0,
};

StringCompressor* StringCompressor::instance = nullptr;
int StringCompressor::referenceCount = 0;

// The first reference builds the instance, and later ones only raise the count. After the count
// has fallen to zero, the next call builds a new instance that has tree 0 alone.
void StringCompressor::AddReference()
{
    if (++referenceCount == 1)
        instance = OP_NEW<StringCompressor>(kStringCompressorFile, __LINE__);
}

StringCompressor* StringCompressor::Persistent()
{
    // A function-local static is initialised once, so the comma expression takes one reference on
    // the first call and none afterwards. Nothing here gives it back, so balanced AddReference and
    // RemoveReference pairs elsewhere can't bring the count to zero.
    static const bool held = (AddReference(), true);
    (void)held;
    return instance;
}

void StringCompressor::RemoveReference()
{
    // A surplus call is ignored, which keeps the count from going negative; otherwise the next
    // AddReference would not reach 1 and would build nothing.
    if (referenceCount <= 0)
        return;
    if (--referenceCount == 0)
    {
        OP_DELETE(instance, kStringCompressorFile, __LINE__);
        instance = nullptr;
    }
}

StringCompressor::StringCompressor()
{
    HuffmanEncodingTree* tree = OP_NEW<HuffmanEncodingTree>(kStringCompressorFile, __LINE__);
    // Without the tree, id 0 stays out of the map; encodes for it then write nothing and decodes
    // return false.
    if (tree == nullptr)
        return;
    tree->GenerateFromFrequencyTable(englishCharacterFrequencies);
    huffmanEncodingTrees.Set(0, tree);
}

StringCompressor::~StringCompressor()
{
    // The map holds plain pointers, so the trees are deleted by position before the map is
    // cleared.
    for (unsigned i = 0; i < huffmanEncodingTrees.Size(); ++i)
        OP_DELETE(huffmanEncodingTrees[i], kStringCompressorFile, __LINE__);
    huffmanEncodingTrees.Clear();
}

void StringCompressor::GenerateTreeFromStrings(const unsigned char* input, unsigned inputLength,
                                               int languageId)
{
    // The old entry leaves the map before anything can return early, so no deleted tree stays
    // reachable when the input is empty or the allocation fails.
    if (huffmanEncodingTrees.Has(languageId))
    {
        OP_DELETE(huffmanEncodingTrees.Get(languageId), kStringCompressorFile, __LINE__);
        huffmanEncodingTrees.Delete(languageId);
    }
    if (input == nullptr || inputLength == 0)
        return;
    // Counts start at zero and are indexed by unsigned byte value, so bytes above 127 have their
    // own slots. The input "aab" gives 2 for 'a' and 1 for 'b'.
    unsigned int frequencyTable[256] = {};
    for (unsigned i = 0; i < inputLength; ++i)
        ++frequencyTable[input[i]];
    HuffmanEncodingTree* tree = OP_NEW<HuffmanEncodingTree>(kStringCompressorFile, __LINE__);
    if (tree == nullptr)
        return;
    tree->GenerateFromFrequencyTable(frequencyTable);
    huffmanEncodingTrees.Set(languageId, tree);
}

void StringCompressor::EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int languageId)
{
    if (!huffmanEncodingTrees.Has(languageId))
        return;
    HuffmanEncodingTree* tree = huffmanEncodingTrees.Get(languageId);
    if (input == nullptr)
    {
        // The cast selects the 32-bit form that DecodeString reads back; a null text is sent as a
        // bit length of 0 with no codes.
        output->WriteCompressed((unsigned int)0);
        return;
    }
    // A positive limit counts the terminator: with a limit of 8, a text of 10 characters is cut to
    // 7. A limit of 0 or less means no cut.
    size_t charsToWrite = strlen(input);
    if (maxCharsToWrite > 0 && charsToWrite >= (size_t)maxCharsToWrite)
        charsToWrite = (size_t)maxCharsToWrite - 1;
    // The codes go to a temporary stream because their bit length must come first and is known
    // only after encoding.
    BitStream encodedBitStream;
    tree->EncodeArray((const unsigned char*)input, charsToWrite, &encodedBitStream);
    const unsigned int stringBitLength = encodedBitStream.GetNumberOfBitsUsed();
    output->WriteCompressed(stringBitLength);
    output->WriteBits(encodedBitStream.GetData(), stringBitLength, true);
}

void StringCompressor::EncodeString(const RakString* input, int maxCharsToWrite, BitStream* output,
                                    int languageId)
{
    EncodeString(input != nullptr ? input->C_String() : nullptr, maxCharsToWrite, output, languageId);
}

bool StringCompressor::DecodeString(char* output, int maxCharsToWrite, BitStream* input, int languageId)
{
    if (!huffmanEncodingTrees.Has(languageId) || maxCharsToWrite <= 0 || output == nullptr)
        return false;
    HuffmanEncodingTree* tree = huffmanEncodingTrees.Get(languageId);
    output[0] = 0;
    unsigned int stringBitLength;
    if (!input->ReadCompressed(stringBitLength))
        return false;
    // The length comes from the stream, so it is checked against the bits that are left before the
    // tree reads any codes.
    if (input->GetNumberOfUnreadBits() < stringBitLength)
        return false;
    const unsigned decoded =
        tree->DecodeArray(input, stringBitLength, (size_t)maxCharsToWrite, (unsigned char*)output);
    // The terminator goes after the text when there is room, or else over the last byte. With a
    // limit of 8, a count of 5 puts it at output[5], and a count of 12 at output[7].
    if (decoded < (unsigned)maxCharsToWrite)
        output[decoded] = 0;
    else
        output[maxCharsToWrite - 1] = 0;
    return true;
}

bool StringCompressor::DecodeString(RakString* output, int maxCharsToWrite, BitStream* input, int languageId)
{
    // A limit below 1 reads nothing from the stream and counts as success here, whereas the char
    // overload returns false for it.
    if (maxCharsToWrite < 1)
    {
        output->Clear();
        return true;
    }
    // Never more than the stream could decode into: a count beyond the unread bits fails anyway.
    char stackBuffer[kStackDecodeBytes];
    char* buffer = stackBuffer;
    // A limit of 4096 still fits the stack buffer; 4097 is the first to use the heap.
    if (maxCharsToWrite > kStackDecodeBytes)
    {
        buffer = (char*)rakMalloc_Ex((size_t)maxCharsToWrite, kStringCompressorFile, __LINE__);
        if (buffer == nullptr)
        {
            output->Clear();
            return false;
        }
    }
    const bool result = DecodeString(buffer, maxCharsToWrite, input, languageId);
    // NonVariadic takes the text as it is, not as a format string, so a '%' in received text stays
    // plain.
    if (result)
        *output = RakString::NonVariadic(buffer);
    else
        output->Clear();
    if (buffer != stackBuffer)
        rakFree_Ex(buffer, kStringCompressorFile, __LINE__);
    return result;
}
} // namespace RakNet

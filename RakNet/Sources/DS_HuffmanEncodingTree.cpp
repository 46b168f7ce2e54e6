#include "RakNet/Sources/DS_HuffmanEncodingTree.h"

#include "RakNet/Sources/DS_Queue.h"
#include "RakNet/Sources/RakMemoryOverride.h"

#include <cstring>

namespace
{
const char kDS_HuffmanEncodingTreeFile[] = "RakNet/Sources/DS_HuffmanEncodingTree";

// Before the first node whose weight is greater than or equal: among equal weights the node
// inserted last comes first.
void InsertByWeight(HuffmanEncodingTreeNode** list, unsigned& count, HuffmanEncodingTreeNode* node)
{
    unsigned at = 0;
    while (at < count && list[at]->weight < node->weight)
        ++at;
    memmove(list + at + 1, list + at, (count - at) * sizeof(*list));
    list[at] = node;
    ++count;
}

void FreeSubtree(HuffmanEncodingTreeNode* node)
{
    if (node == nullptr)
        return;
    FreeSubtree(node->left);
    FreeSubtree(node->right);
    RakNet::OP_DELETE(node, kDS_HuffmanEncodingTreeFile, __LINE__);
}
} // namespace

HuffmanEncodingTree::HuffmanEncodingTree()
    : root(nullptr)
{
    for (CharacterEncoding& entry : encodingTable)
    {
        entry.encoding = nullptr;
        entry.bitLength = 0;
    }
}

HuffmanEncodingTree::~HuffmanEncodingTree()
{
    FreeMemory();
}

void HuffmanEncodingTree::FreeMemory()
{
    if (root != nullptr)
    {
        // Breadth first from the root.
        DataStructures::Queue<HuffmanEncodingTreeNode*> nodeQueue;
        nodeQueue.Push(root, kDS_HuffmanEncodingTreeFile, __LINE__);
        while (!nodeQueue.IsEmpty())
        {
            HuffmanEncodingTreeNode* node = nodeQueue.Pop();
            if (node->left != nullptr)
                nodeQueue.Push(node->left, kDS_HuffmanEncodingTreeFile, __LINE__);
            if (node->right != nullptr)
                nodeQueue.Push(node->right, kDS_HuffmanEncodingTreeFile, __LINE__);
            RakNet::OP_DELETE(node, kDS_HuffmanEncodingTreeFile, __LINE__);
        }
        root = nullptr;
    }
    for (CharacterEncoding& entry : encodingTable)
    {
        rakFree_Ex(entry.encoding, kDS_HuffmanEncodingTreeFile, __LINE__);
        entry.encoding = nullptr;
        entry.bitLength = 0;
    }
}

void HuffmanEncodingTree::GenerateFromFrequencyTable(const unsigned int frequencyTable[256])
{
    FreeMemory();
    HuffmanEncodingTreeNode* leaves[256];
    HuffmanEncodingTreeNode* list[256];
    unsigned count = 0;
    for (int value = 0; value < 256; ++value)
    {
        HuffmanEncodingTreeNode* node =
            RakNet::OP_NEW<HuffmanEncodingTreeNode>(kDS_HuffmanEncodingTreeFile, __LINE__);
        if (node == nullptr)
        {
            for (unsigned i = 0; i < count; ++i)
                RakNet::OP_DELETE(list[i], kDS_HuffmanEncodingTreeFile, __LINE__);
            return;
        }
        node->value = (unsigned char)value;
        node->weight = frequencyTable[value] == 0 ? 1 : frequencyTable[value];
        node->left = node->right = node->parent = nullptr;
        leaves[value] = node;
        InsertByWeight(list, count, node);
    }
    while (count > 1)
    {
        HuffmanEncodingTreeNode* left = list[0];
        HuffmanEncodingTreeNode* right = list[1];
        memmove(list, list + 2, (count - 2) * sizeof(*list));
        count -= 2;
        HuffmanEncodingTreeNode* node =
            RakNet::OP_NEW<HuffmanEncodingTreeNode>(kDS_HuffmanEncodingTreeFile, __LINE__);
        if (node == nullptr)
        {
            // Out of memory: the forest made so far is freed and no tree is built.
            FreeSubtree(left);
            FreeSubtree(right);
            for (unsigned i = 0; i < count; ++i)
                FreeSubtree(list[i]);
            return;
        }
        node->value = 0;
        node->weight = left->weight + right->weight;
        node->left = left;
        node->right = right;
        node->parent = nullptr;
        left->parent = node;
        right->parent = node;
        if (count == 0)
        {
            root = node;
            break;
        }
        InsertByWeight(list, count, node);
    }
    for (int value = 0; value < 256; ++value)
    {
        // From the leaf up: the bits read from the root down.
        unsigned char bits[256];
        unsigned length = 0;
        for (HuffmanEncodingTreeNode* node = leaves[value]; node->parent != nullptr; node = node->parent)
            bits[length++] = node->parent->right == node ? 1 : 0;
        RakNet::BitStream code;
        for (unsigned i = length; i > 0; --i)
        {
            if (bits[i - 1])
                code.Write1();
            else
                code.Write0();
        }
        const unsigned bytes = code.GetNumberOfBytesUsed();
        encodingTable[value].encoding =
            (unsigned char*)rakMalloc_Ex(bytes > 0 ? bytes : 1, kDS_HuffmanEncodingTreeFile, __LINE__);
        if (encodingTable[value].encoding == nullptr)
        {
            FreeMemory();
            return;
        }
        memcpy(encodingTable[value].encoding, code.GetData(), bytes);
        encodingTable[value].bitLength = (unsigned short)length;
    }
}

void HuffmanEncodingTree::EncodeArray(const unsigned char* input, size_t sizeInBytes,
                                      RakNet::BitStream* output)
{
    if (root == nullptr)
        return;
    for (size_t i = 0; i < sizeInBytes; ++i)
        output->WriteBits(encodingTable[input[i]].encoding, encodingTable[input[i]].bitLength, false);
    const unsigned remaining = output->GetNumberOfBitsUsed() & 7;
    if (remaining == 0)
        return;
    const unsigned gap = 8 - remaining;
    for (int value = 0; value < 256; ++value)
    {
        if (encodingTable[value].bitLength > gap)
        {
            output->WriteBits(encodingTable[value].encoding, gap, false);
            return;
        }
    }
}

unsigned HuffmanEncodingTree::DecodeArray(RakNet::BitStream* input, RakNet::BitSize_t sizeInBits,
                                          size_t maxCharsToWrite, unsigned char* output)
{
    if (root == nullptr || sizeInBits == 0)
        return 0;
    unsigned outputWriteIndex = 0;
    const HuffmanEncodingTreeNode* node = root;
    for (RakNet::BitSize_t counter = 0; counter < sizeInBits; ++counter)
    {
        bool bit;
        if (!input->Read(bit))
            break;
        node = bit ? node->right : node->left;
        if (node->left == nullptr && node->right == nullptr)
        {
            if (outputWriteIndex < maxCharsToWrite)
                output[outputWriteIndex] = node->value;
            ++outputWriteIndex;
            node = root;
        }
    }
    return outputWriteIndex;
}

void HuffmanEncodingTree::DecodeArray(unsigned char* input, RakNet::BitSize_t sizeInBits,
                                      RakNet::BitStream* output)
{
    if (root == nullptr || sizeInBits == 0)
        return;
    RakNet::BitStream bitStream(input, (unsigned int)BITS_TO_BYTES((uint64_t)sizeInBits), false);
    const HuffmanEncodingTreeNode* node = root;
    for (RakNet::BitSize_t counter = 0; counter < sizeInBits; ++counter)
    {
        bool bit;
        if (!bitStream.Read(bit))
            break;
        node = bit ? node->right : node->left;
        if (node->left == nullptr && node->right == nullptr)
        {
            output->Write(node->value);
            node = root;
        }
    }
}

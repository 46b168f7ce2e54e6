#pragma once

#include <cstdint>

struct HuffmanEncodingTreeNode
{
    // The byte, for leaves.
    unsigned char value;
    uint32_t weight;
    HuffmanEncodingTreeNode* left;
    HuffmanEncodingTreeNode* right;
    HuffmanEncodingTreeNode* parent;
};

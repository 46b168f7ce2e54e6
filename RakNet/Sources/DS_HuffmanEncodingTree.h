#pragma once

// Byte strings to prefix codes and back, from a table of 256 byte frequencies. Sender and
// receiver build identical trees from identical tables: the construction order and its ties are
// part of the wire form. From the root a 0 bit goes left, a 1 bit right.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/DS_HuffmanEncodingTreeNode.h"

#include <cstddef>

class HuffmanEncodingTree
{
  public:
    HuffmanEncodingTree();
    ~HuffmanEncodingTree();
    HuffmanEncodingTree(const HuffmanEncodingTree&) = delete;
    HuffmanEncodingTree& operator=(const HuffmanEncodingTree&) = delete;

    // A frequency of 0 counts as 1, so every byte has a code.
    void GenerateFromFrequencyTable(const unsigned int frequencyTable[256]);
    // Each byte's code, then padding to the byte boundary with the first bits of the first code
    // longer than the gap (which never completes a code).
    void EncodeArray(const unsigned char* input, size_t sizeInBytes, RakNet::BitStream* output);
    // Decodes sizeInBits bits (the caller checks they are unread); stores the first maxCharsToWrite
    // bytes and returns how many were decoded in all.
    unsigned DecodeArray(RakNet::BitStream* input, RakNet::BitSize_t sizeInBits, size_t maxCharsToWrite,
                         unsigned char* output);
    void DecodeArray(unsigned char* input, RakNet::BitSize_t sizeInBits, RakNet::BitStream* output);
    void FreeMemory();

    // The code of a byte: its bits most significant first, and their count.
    struct CharacterEncoding
    {
        unsigned char* encoding;
        unsigned short bitLength;
    };
    const CharacterEncoding& GetEncoding(unsigned char value) const { return encodingTable[value]; }
    bool IsBuilt() const { return root != nullptr; }

  private:
    HuffmanEncodingTreeNode* root;
    CharacterEncoding encodingTable[256];
};

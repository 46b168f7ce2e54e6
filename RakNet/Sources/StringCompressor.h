#pragma once

// Text over a bit stream as a prefix code, one tree per language id; tree 0 comes from a fixed
// table of English character frequencies, so that peers agree without exchanging a tree. A
// process-wide instance lives while a reference is held.
#include "RakNet/Sources/DS_Map.h"

class HuffmanEncodingTree;

namespace RakNet
{
class BitStream;
class RakString;

// The byte weights tree 0 is built from.
extern const unsigned int englishCharacterFrequencies[256];

class StringCompressor
{
  public:
    // Null while no reference is held.
    static StringCompressor* Instance() { return instance; }
    static void AddReference();
    static void RemoveReference();
    // The instance, held by one reference kept for the rest of the process: for the stateless
    // writers and readers that run with or without a peer.
    static StringCompressor* Persistent();

    StringCompressor();
    ~StringCompressor();
    StringCompressor(const StringCompressor&) = delete;
    StringCompressor& operator=(const StringCompressor&) = delete;

    // Replaces the language's tree by one from the byte counts of the input; no input removes it.
    void GenerateTreeFromStrings(const unsigned char* input, unsigned inputLength, int languageId);
    // The bit count as a compressed 32-bit value, then the codes (padded to a whole byte); nothing
    // for a language without a tree.
    void EncodeString(const char* input, int maxCharsToWrite, BitStream* output, int languageId = 0);
    void EncodeString(const RakString* input, int maxCharsToWrite, BitStream* output, int languageId = 0);
    // Into output's maxCharsToWrite bytes (a longer text is cut); false for a language without a
    // tree, a bad count or a short stream, output then "".
    bool DecodeString(char* output, int maxCharsToWrite, BitStream* input, int languageId = 0);
    bool DecodeString(RakString* output, int maxCharsToWrite, BitStream* input, int languageId = 0);

  private:
    static StringCompressor* instance;
    static int referenceCount;
    DataStructures::Map<int, HuffmanEncodingTree*> huffmanEncodingTrees;
};
} // namespace RakNet

#pragma once

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>
#include <cstring>

// A bit set of run-time size: a bit count, a word count and 32-bit words under a memory label.
// Bits past the count in the last word are always clear.
class dynamic_bitset
{
  public:
    typedef uint32_t block_type;
    enum
    {
        kBitsPerBlock = 32
    };

    explicit dynamic_bitset(MemLabelId label)
        : m_Bits(nullptr)
        , m_NumBits(0)
        , m_NumBlocks(0)
        , m_Label(label)
    {
    }
    ~dynamic_bitset()
    {
        if (m_Bits)
            ORVEX_FREE(m_Label, m_Bits);
    }

    size_t size() const { return m_NumBits; }
    size_t num_blocks() const { return m_NumBlocks; }
    block_type* data() { return m_Bits; }
    const block_type* data() const { return m_Bits; }

    bool test(size_t bit) const { return (m_Bits[bit / kBitsPerBlock] >> (bit % kBitsPerBlock)) & 1u; }
    void set(size_t bit) { m_Bits[bit / kBitsPerBlock] |= block_type(1) << (bit % kBitsPerBlock); }
    void reset(size_t bit) { m_Bits[bit / kBitsPerBlock] &= ~(block_type(1) << (bit % kBitsPerBlock)); }
    void set(size_t bit, bool value)
    {
        if (value)
            set(bit);
        else
            reset(bit);
    }

    // Keeps the bits below the smaller of the old and new counts; new words are all ones when
    // fillOnes, else all zeros. Returns false (and keeps the set) when memory could not be had.
    bool resize(size_t numBits, bool fillOnes = false)
    {
        const size_t numBlocks = (numBits + kBitsPerBlock - 1) / kBitsPerBlock;
        if (numBlocks != m_NumBlocks)
        {
            block_type* bits = nullptr;
            if (numBlocks != 0)
            {
                bits = static_cast<block_type*>(ORVEX_MALLOC(m_Label, numBlocks * sizeof(block_type)));
                if (bits == nullptr)
                    return false;
                const size_t keep = numBlocks < m_NumBlocks ? numBlocks : m_NumBlocks;
                if (keep)
                    memcpy(bits, m_Bits, keep * sizeof(block_type));
                memset(bits + keep, fillOnes ? 0xff : 0, (numBlocks - keep) * sizeof(block_type));
            }
            if (m_Bits)
                ORVEX_FREE(m_Label, m_Bits);
            m_Bits = bits;
        }
        m_NumBits = numBits;
        m_NumBlocks = numBlocks;
        if (numBits % kBitsPerBlock != 0)
            m_Bits[numBlocks - 1] &= (block_type(1) << (numBits % kBitsPerBlock)) - 1;
        return true;
    }

  private:
    dynamic_bitset(const dynamic_bitset&) = delete;
    dynamic_bitset& operator=(const dynamic_bitset&) = delete;

    block_type* m_Bits;
    size_t m_NumBits;
    size_t m_NumBlocks;
    MemLabelId m_Label;
};

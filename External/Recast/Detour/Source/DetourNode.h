#pragma once

#include "External/Recast/Detour/Source/DetourNavMesh.h"

// Search nodes of the query: a fixed pool hashed by reference and a binary min-heap by total.

static const unsigned int DT_NODE_PARENT_MASK = 0x3fffffff;
static const unsigned int DT_NODE_OPEN = 0x40000000;
static const unsigned int DT_NODE_CLOSED = 0x80000000;
typedef unsigned short dtNodeIndex;
static const dtNodeIndex DT_NULL_IDX = 0xffff;

struct dtNode
{
    float pos[3];
    float cost;
    float total;
    // Parent's index + 1 in the low 30 bits (0 none), then the open and closed bits.
    unsigned int pidxFlags;
    dtPolyRef id;

    unsigned int pidx() const { return pidxFlags & DT_NODE_PARENT_MASK; }
    void setPidx(unsigned int p) { pidxFlags = (pidxFlags & ~DT_NODE_PARENT_MASK) | (p & DT_NODE_PARENT_MASK); }
    unsigned int flags() const { return pidxFlags & ~DT_NODE_PARENT_MASK; }
};

unsigned int dtHashRef(dtPolyRef a);

class dtNodePool
{
public:
    // maxNodes below 65535, hashSize a power of two; check isValid() after construction.
    dtNodePool(int maxNodes, int hashSize);
    ~dtNodePool();
    bool isValid() const { return m_nodes && m_first && m_next; }
    void clear();
    // The existing node or a fresh one; null when the pool is full.
    dtNode* getNode(dtPolyRef id);
    dtNode* findNode(dtPolyRef id);

    unsigned int getNodeIdx(const dtNode* node) const { return node ? (unsigned int)(node - m_nodes) + 1 : 0; }
    dtNode* getNodeAtIdx(unsigned int idx) { return idx ? &m_nodes[idx - 1] : nullptr; }
    const dtNode* getNodeAtIdx(unsigned int idx) const { return idx ? &m_nodes[idx - 1] : nullptr; }
    int getMaxNodes() const { return m_maxNodes; }
    int getNodeCount() const { return m_nodeCount; }
    // Bucket walk, for snapshots of a search: chain heads and links are node indices, DT_NULL_IDX ends.
    int getHashSize() const { return m_hashSize; }
    dtNodeIndex getFirst(int bucket) const { return m_first[bucket]; }
    dtNodeIndex getNext(int i) const { return m_next[i]; }
    const dtNode* getNodeAtPoolIndex(int i) const { return &m_nodes[i]; }

private:
    dtNodePool(const dtNodePool&);
    dtNodePool& operator=(const dtNodePool&);

    dtNode* m_nodes;
    dtNodeIndex* m_first;
    dtNodeIndex* m_next;
    const int m_maxNodes;
    const int m_hashSize;
    int m_nodeCount;
};

class dtNodeQueue
{
public:
    explicit dtNodeQueue(int n);
    ~dtNodeQueue();
    bool isValid() const { return m_heap != nullptr; }
    void clear() { m_size = 0; }
    dtNode* top() { return m_heap[0]; }
    dtNode* pop()
    {
        dtNode* result = m_heap[0];
        m_size--;
        trickleDown(0, m_heap[m_size]);
        return result;
    }
    void push(dtNode* node)
    {
        m_size++;
        bubbleUp(m_size - 1, node);
    }
    // The node's total has dropped: move it towards the root.
    void modify(dtNode* node)
    {
        for (int i = 0; i < m_size; ++i)
        {
            if (m_heap[i] == node)
            {
                bubbleUp(i, node);
                return;
            }
        }
    }
    bool empty() const { return m_size == 0; }

private:
    dtNodeQueue(const dtNodeQueue&);
    dtNodeQueue& operator=(const dtNodeQueue&);
    void bubbleUp(int i, dtNode* node);
    void trickleDown(int i, dtNode* node);

    dtNode** m_heap;
    const int m_capacity;
    int m_size;
};

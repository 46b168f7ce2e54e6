/*
 * Stores the nodes of a graph search and orders them by their total. The pool hands out nodes from
 * one fixed array and finds them again through hash chains of 16-bit indices, so a node's address
 * never changes. The queue holds pointers to nodes and owns only its heap array.
 */
#include "External/Recast/Detour/Source/DetourNode.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"

#include <cstring>

// Mixes high bits into the low ones, because the pool keeps only the low bits as the bucket
// number.
unsigned int dtHashRef(dtPolyRef a)
{
    unsigned long long key = a;
    key = ~key + (key << 18);
    key = key ^ (key >> 31);
    key = key * 21;
    key = key ^ (key >> 11);
    key = key * 65;
    key = key ^ (key >> 22);
    return (unsigned int)key;
}

dtNodePool::dtNodePool(int maxNodes, int hashSize)
    : m_nodes(nullptr), m_first(nullptr), m_next(nullptr), m_maxNodes(maxNodes), m_hashSize(hashSize), m_nodeCount(0)
{
    // DT_NULL_IDX ends a chain, so it cannot be a node index, and the bucket mask needs a power of
    // two: 256 gives 255. On refusal isValid() is false.
    if (maxNodes <= 0 || maxNodes >= DT_NULL_IDX || hashSize <= 0 || (hashSize & (hashSize - 1)) != 0)
        return;
    m_nodes = (dtNode*)dtAlloc((int)sizeof(dtNode) * m_maxNodes);
    m_next = (dtNodeIndex*)dtAlloc((int)sizeof(dtNodeIndex) * m_maxNodes);
    m_first = (dtNodeIndex*)dtAlloc((int)sizeof(dtNodeIndex) * hashSize);
    if (m_nodes)
        memset(m_nodes, 0, sizeof(dtNode) * m_maxNodes);
    if (m_first)
        memset(m_first, 0xff, sizeof(dtNodeIndex) * m_hashSize);
    if (m_next)
        memset(m_next, 0xff, sizeof(dtNodeIndex) * m_maxNodes);
}

dtNodePool::~dtNodePool()
{
    dtFree(m_nodes);
    dtFree(m_next);
    dtFree(m_first);
}

void dtNodePool::clear()
{
    // Old links may stay in m_next, since getNode rewrites an entry before a chain reaches it
    // again.
    memset(m_first, 0xff, sizeof(dtNodeIndex) * m_hashSize);
    m_nodeCount = 0;
}

dtNode* dtNodePool::findNode(dtPolyRef id)
{
    const unsigned int bucket = dtHashRef(id) & (unsigned int)(m_hashSize - 1);
    dtNodeIndex i = m_first[bucket];
    while (i != DT_NULL_IDX)
    {
        if (m_nodes[i].id == id)
            return &m_nodes[i];
        i = m_next[i];
    }
    return nullptr;
}

dtNode* dtNodePool::getNode(dtPolyRef id)
{
    if (dtNode* found = findNode(id))
        return found;
    if (m_nodeCount >= m_maxNodes)
        return nullptr;
    const unsigned int bucket = dtHashRef(id) & (unsigned int)(m_hashSize - 1);
    const dtNodeIndex i = (dtNodeIndex)m_nodeCount;
    m_nodeCount++;
    dtNode* node = &m_nodes[i];
    // pos is not set here, so the caller must fill it.
    node->pidxFlags = 0;
    node->cost = 0;
    node->total = 0;
    node->id = id;
    m_next[i] = m_first[bucket];
    m_first[bucket] = i;
    return node;
}

dtNodeQueue::dtNodeQueue(int n) : m_heap(nullptr), m_capacity(n), m_size(0)
{
    if (n > 0)
        m_heap = (dtNode**)dtAlloc((int)sizeof(dtNode*) * (m_capacity + 1));
}

dtNodeQueue::~dtNodeQueue()
{
    dtFree(m_heap);
}

void dtNodeQueue::bubbleUp(int i, dtNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_heap[parent]->total > node->total)
    {
        m_heap[i] = m_heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_heap[i] = node;
}

void dtNodeQueue::trickleDown(int i, dtNode* node)
{
    int child = i * 2 + 1;
    while (child < m_size)
    {
        if (child + 1 < m_size && m_heap[child]->total > m_heap[child + 1]->total)
            child++;
        // The smaller child moves up without being compared with node; the hole sinks to a leaf
        // and bubbleUp then lifts node to its place.
        m_heap[i] = m_heap[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, node);
}

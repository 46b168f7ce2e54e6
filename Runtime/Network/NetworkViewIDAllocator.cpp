/*
 * Deals out allocated view IDs from numbered batches of equal size and traces an ID back to its
 * owner. Batch n starts at n times the batch size, so dividing an ID's number by that size gives
 * its batch again. Clear sets the size and has to precede the feeding of batches, whose ranges
 * depend on it.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Clear(int batchSize, int minAvailable, int serverPlayer, int clientPlayer)
{
    m_BatchSize = batchSize;
    m_MinAvailableViewIDs = minAvailable;
    m_ServerPlayerID = serverPlayer;
    m_ClientPlayerID = clientPlayer;
    m_AllocatedViewIDBatches.clear();
    m_ReceivedBatches.clear();
    m_AvailableBatches.clear();
    m_RequestedBatches = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int player)
{
    // The position in this list is the batch index, so entries must keep their order.
    m_AllocatedViewIDBatches.push_back(player);
    return (uint32_t)m_AllocatedViewIDBatches.size() - 1;
}

void NetworkViewIDAllocator::AppendBatch(uint32_t batchIndex)
{
    AvailableBatch batch;
    batch.first = batchIndex * (uint32_t)m_BatchSize;
    batch.count = (uint32_t)m_BatchSize;
    // With a batch size of 50, batch 0 yields 1 to 49. An allocated ID numbered 0 would equal the
    // all-zero ID that means none.
    if (batchIndex == 0 && batch.count > 0)
    {
        batch.first = 1;
        batch.count -= 1;
    }
    if (batch.count > 0)
        m_AvailableBatches.push_back(batch);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batchIndex)
{
    AppendBatch(batchIndex);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batchIndex)
{
    m_ReceivedBatches.push_back(batchIndex);
    AppendBatch(batchIndex);
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    NetworkViewID id;
    if (m_AvailableBatches.empty())
        return id;
    AvailableBatch& batch = m_AvailableBatches.front();
    id.SetAllocatedID(batch.first);
    batch.first += 1;
    batch.count -= 1;
    // Used-up batches leave at once, so the front batch always has a free number.
    if (batch.count == 0)
        m_AvailableBatches.erase(m_AvailableBatches.begin());
    return id;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    long long available = (long long)m_BatchSize * m_RequestedBatches;
    for (const AvailableBatch& batch : m_AvailableBatches)
        available += batch.count;
    if (m_BatchSize <= 0 || available >= m_MinAvailableViewIDs)
        return 0;
    // Rounds up: with a minimum of 100, size 50 and 49 available, 50 / 50 + 1 requests 2 batches.
    return (int)((m_MinAvailableViewIDs - available - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.GetType() == NetworkViewID::kSceneID)
        return m_ServerPlayerID;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batchIndex = id.GetIDNumber() / (uint32_t)m_BatchSize;
    // With no received batches the owner table answers: at size 50, number 120 looks up entry 2.
    if (m_ReceivedBatches.empty())
        return batchIndex < m_AllocatedViewIDBatches.size() ? m_AllocatedViewIDBatches[batchIndex] : -1;
    const bool received =
        std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batchIndex) != m_ReceivedBatches.end();
    return received ? m_ClientPlayerID : m_ServerPlayerID;
}

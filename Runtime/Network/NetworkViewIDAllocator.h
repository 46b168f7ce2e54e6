#pragma once

// The batches of allocated view IDs one peer holds: on the server which player owns each batch, on
// a client which batches it received, and on both the IDs still free to hand out.

#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

class NetworkViewIDAllocator
{
  public:
    struct AvailableBatch
    {
        uint32_t first; // the next free number
        uint32_t count; // free numbers left in the batch
    };

    void Clear(int batchSize, int minAvailable, int serverPlayer, int clientPlayer);

    // The new batch's index.
    uint32_t AllocateBatch(int player);
    // Batch 0 starts at 1: number 0 is never handed out.
    void FeedAvailableBatchOnServer(uint32_t batchIndex);
    void FeedAvailableBatchOnClient(uint32_t batchIndex);
    // The all-zero ID when nothing is free.
    NetworkViewID AllocateViewID();
    // Whole batches that lift the free IDs, pending batches included, to the minimum.
    int ShouldRequestMoreBatches() const;
    // The owning player index, or -1.
    int FindOwner(const NetworkViewID& id) const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinAvailableViewIDs() const { return m_MinAvailableViewIDs; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    void SetRequestedBatches(int count) { m_RequestedBatches = count; }
    int GetClientPlayerID() const { return m_ClientPlayerID; }
    int GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<AvailableBatch>& GetAvailableBatches() const { return m_AvailableBatches; }

  private:
    void AppendBatch(uint32_t batchIndex);

    std::vector<int32_t> m_AllocatedViewIDBatches; // server: owner of each batch index
    std::vector<uint32_t> m_ReceivedBatches;       // client: batch indices in order of arrival
    std::vector<AvailableBatch> m_AvailableBatches;
    int m_BatchSize = 50;
    int m_MinAvailableViewIDs = 100;
    int m_RequestedBatches = 0;
    int m_ClientPlayerID = -1;
    int m_ServerPlayerID = 0;
};

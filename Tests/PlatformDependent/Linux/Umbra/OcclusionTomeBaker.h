#pragma once

// A test-only baker of occlusion data in our layer's format: objects, clusters and gates in, the
// block the loader reads out. Also lays out the two-room scene several tests share.

#include "PlatformDependent/Linux/Umbra/UmbraKit.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct OcclusionTomeBaker
{
    struct Box
    {
        float mn[3];
        float mx[3];
    };
    struct Object
    {
        int32_t userID;
        Box box;
        std::vector<uint32_t> clusters;
    };
    struct Gate
    {
        uint32_t clusterA, clusterB;
        int32_t userID;
        Box box;
    };
    std::vector<Object> objects;
    std::vector<Box> clusters;
    std::vector<Gate> gates;

    std::vector<uint8_t> Bake() const
    {
        uint32_t entries = 0;
        for (const Object& o : objects)
            entries += (uint32_t)o.clusters.size();
        const uint32_t objectsOffset = Umbra::kTomeHeaderSize;
        const uint32_t clustersOffset = objectsOffset + (uint32_t)objects.size() * Umbra::kTomeObjectSize;
        const uint32_t gatesOffset = clustersOffset + (uint32_t)clusters.size() * Umbra::kTomeClusterSize;
        const uint32_t entriesOffset = gatesOffset + (uint32_t)gates.size() * Umbra::kTomeGateSize;
        const uint32_t total = entriesOffset + entries * 4;
        std::vector<uint8_t> block(total, 0);
        const uint32_t header[11] = {(uint32_t)Umbra::kTomeMagic, (uint32_t)Umbra::kTomeVersion, total,
                                     (uint32_t)objects.size(), (uint32_t)clusters.size(), (uint32_t)gates.size(),
                                     entries, objectsOffset, clustersOffset, gatesOffset, entriesOffset};
        std::memcpy(block.data(), header, sizeof(header));
        uint8_t* p = block.data() + objectsOffset;
        uint32_t first = 0;
        for (const Object& o : objects)
        {
            const uint32_t count = (uint32_t)o.clusters.size();
            std::memcpy(p, &o.userID, 4);
            std::memcpy(p + 4, &o.box, sizeof(Box));
            std::memcpy(p + 28, &first, 4);
            std::memcpy(p + 32, &count, 4);
            p += Umbra::kTomeObjectSize;
            first += count;
        }
        for (const Box& c : clusters)
        {
            std::memcpy(p, &c, sizeof(Box));
            p += Umbra::kTomeClusterSize;
        }
        for (const Gate& g : gates)
        {
            std::memcpy(p, &g.clusterA, 4);
            std::memcpy(p + 4, &g.clusterB, 4);
            std::memcpy(p + 8, &g.userID, 4);
            std::memcpy(p + 12, &g.box, sizeof(Box));
            p += Umbra::kTomeGateSize;
        }
        for (const Object& o : objects)
            for (uint32_t c : o.clusters)
            {
                std::memcpy(p, &c, 4);
                p += 4;
            }
        return block;
    }

    // Room A spans x -10..0, room B x 0..10 (y and z -5..5), joined by one door at x = 0 (gate
    // user ID 2, after the two objects). Object 0 stands in room A, object 1 in room B.
    static OcclusionTomeBaker TwoRooms()
    {
        OcclusionTomeBaker baker;
        baker.clusters = {{{-10, -5, -5}, {0, 5, 5}}, {{0, -5, -5}, {10, 5, 5}}};
        baker.gates = {{0, 1, 2, {{-0.1f, -1, -1}, {0.1f, 1, 1}}}};
        baker.objects = {{0, {{-6, -1, -1}, {-4, 1, 1}}, {0}}, {1, {{4, -1, -1}, {6, 1, 1}}, {1}}};
        return baker;
    }
};

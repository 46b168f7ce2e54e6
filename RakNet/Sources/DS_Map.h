/*
 * Wraps an OrderedList of key and value nodes, so a lookup by key searches by halves and a lookup
 * by position is a plain array access. NodeComparisonFunc joins the two by comparing a bare key
 * with a node's key. Positions hold only until the next insertion or removal, which may shift the
 * nodes.
 */
#pragma once

// Unique keys in ascending order with a value each; every call searches afresh.
#include "RakNet/Sources/DS_OrderedList.h"

namespace DataStructures
{
// Needs only < and == on the key type; a pair that satisfies neither counts as greater.
template <class key_type> int defaultMapKeyComparison(const key_type& a, const key_type& b)
{
    if (a < b)
        return -1;
    if (a == b)
        return 0;
    return 1;
}

template <class key_type, class data_type,
          int (*key_comparison_func)(const key_type&, const key_type&) = defaultMapKeyComparison<key_type>>
class Map
{
  public:
    struct MapNode
    {
        MapNode() {}
        MapNode(key_type key, data_type data)
            : mapNodeKey(key)
            , mapNodeData(data)
        {
        }
        key_type mapNodeKey;
        data_type mapNodeData;
    };

    static int NodeComparisonFunc(const key_type& a, const MapNode& b)
    {
        return key_comparison_func(a, b.mapNodeKey);
    }

    // The value of a present key; the caller checks Has first.
    data_type& Get(const key_type& key) const
    {
        bool objectExists;
        const unsigned index = mapNodeList.GetIndexFromKey(key, &objectExists);
        return mapNodeList[index].mapNodeData;
    }
    bool Has(const key_type& key) const { return mapNodeList.HasData(key); }
    void Set(const key_type& key, const data_type& data)
    {
        bool objectExists;
        const unsigned index = mapNodeList.GetIndexFromKey(key, &objectExists);
        // An existing value is overwritten in place. A new key is searched for a second time,
        // because Insert takes the key and not the index found here.
        if (objectExists)
            mapNodeList[index].mapNodeData = data;
        else
            mapNodeList.Insert(key, MapNode(key, data), true, "RakNet/Sources/DS_Map", __LINE__);
    }
    // Remove answers all bits set for an absent key, so deleting one changes nothing and gives
    // false.
    bool Delete(const key_type& key) { return mapNodeList.Remove(key) != (unsigned)-1; }
    void Clear() { mapNodeList.Clear(false, "RakNet/Sources/DS_Map", __LINE__); }
    data_type& operator[](const unsigned int position) const { return mapNodeList[position].mapNodeData; }
    key_type GetKeyAtIndex(const unsigned int position) const { return mapNodeList[position].mapNodeKey; }
    unsigned Size() const { return mapNodeList.Size(); }

  private:
    OrderedList<key_type, MapNode, &Map::NodeComparisonFunc> mapNodeList;
};
} // namespace DataStructures

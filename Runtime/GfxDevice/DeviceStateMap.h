#pragma once

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstring>
#include <map>

// The state objects of one kind that a device owns: one object per distinct description,
// compared byte for byte (so callers zero descriptions, padding included), made on the first
// request and freed with the map. No limit on their number.
template <class Description, class StateObject> class DeviceStateMap
{
  public:
    DeviceStateMap() {}
    ~DeviceStateMap()
    {
        for (typename Map::iterator it = m_Objects.begin(); it != m_Objects.end(); ++it)
            ORVEX_DELETE(it->second, kMemGfxDevice);
    }

    // The object for that description; a new one begins with a copy of it.
    StateObject* Get(const Description& description)
    {
        typename Map::iterator it = m_Objects.find(description);
        if (it != m_Objects.end())
            return it->second;
        StateObject* object = ORVEX_NEW(StateObject, kMemGfxDevice)();
        object->sourceState = description;
        m_Objects.insert(std::make_pair(description, object));
        return object;
    }

    size_t size() const { return m_Objects.size(); }

  private:
    struct BytewiseLess
    {
        bool operator()(const Description& a, const Description& b) const
        {
            return memcmp(&a, &b, sizeof(Description)) < 0;
        }
    };
    typedef std::map<Description, StateObject*, BytewiseLess> Map;

    DeviceStateMap(const DeviceStateMap&) = delete;
    DeviceStateMap& operator=(const DeviceStateMap&) = delete;

    Map m_Objects;
};

#pragma once

// The least of the halo manager: the halo entries lights and halo components keep. Drawing halos
// comes with the halo components; until then the entries are only recorded, in one process-wide
// manager. Main thread.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

class HaloManager
{
  public:
    struct Halo
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
        int handle;
        UInt32 layers;
    };

    // The last entry's handle plus 1, or 1 when there are none.
    int AddHalo();
    // The first entry with that handle; nothing when there is none.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                    UInt32 layers);
    void DeleteHalo(int handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

  private:
    std::vector<Halo> m_Halos;
};

HaloManager& GetHaloManager();
HaloManager* GetHaloManagerPtr();

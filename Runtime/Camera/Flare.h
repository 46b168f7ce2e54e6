#pragma once

// The least of the flare manager: its slots as lights and lens flares fill them. Drawing flares
// comes with the flares' own component; until then the slots are only recorded. Main thread.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

class FlareManager
{
  public:
    struct FlareEntry
    {
        ColorRGBAf color;
        Vector3f position; // world position, or the forward direction of a directional source
        int flare = 0;     // instance ID of the flare asset
        UInt32 ignoredLayers = 0;
        float brightness = 0.0f;
        float fadeSpeed = 0.0f;
        bool directional = false;
        bool used = false;
    };

    // The process's manager, made on first use and never destroyed.
    static FlareManager& Get();

    // The first unused slot, or a new one.
    int AddFlare();
    void UpdateFlare(int slot, int flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, UInt32 ignoredLayers);
    void DeleteFlare(int slot);
    const std::vector<FlareEntry>& GetFlares() const { return m_Flares; }

  private:
    std::vector<FlareEntry> m_Flares;
};

#pragma once

// The least of the light: its attenuation curve, which the built-in attenuation texture bakes.
class Light
{
  public:
    // 1 / (1 + 25 d), faded linearly to 0 between d = 0.64 and d = 1; 0 beyond 1.
    static float AttenuateNormalized(float distance)
    {
        if (distance > 1.0f)
            return 0.0f;
        const float attenuation = 1.0f / (1.0f + 25.0f * distance);
        if (distance < 0.64f)
            return attenuation;
        return attenuation * (1.0f - (distance - 0.64f) / 0.36f);
    }
};

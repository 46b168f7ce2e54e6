#pragma once

// A cluster renderer that synchronises frames across machines. Nothing in the player installs
// one; when one is set, the frame loop asks it whether to advance time this frame.
class IClusterRenderer
{
  public:
    virtual bool ShouldAdvanceTime() = 0;

  protected:
    ~IClusterRenderer() {}
};

IClusterRenderer* GetIClusterRenderer();
void SetIClusterRenderer(IClusterRenderer* renderer);

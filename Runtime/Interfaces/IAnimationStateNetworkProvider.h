#pragma once

class Animation;

// One legacy animation state as network state synchronisation carries it.
struct AnimationStateForNetwork
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

// Lets network state synchronisation read and write the legacy animation states of a component.
// Installed by the legacy animation manager; null while it is absent.
class IAnimationStateNetworkProvider
{
  public:
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    virtual void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* out, int count) = 0;
    virtual void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* in,
                                          int count) = 0;

  protected:
    // No virtual destructor: the module frees its own instance.
    ~IAnimationStateNetworkProvider() {}
};

IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);

#pragma once

// Reserved for a networking module; nothing installs or reads it in the player.
class INetwork
{
  protected:
    ~INetwork() {}
};

INetwork* GetINetwork();
void SetINetwork(INetwork* network);

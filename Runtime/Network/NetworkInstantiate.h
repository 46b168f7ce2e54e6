#pragma once

// The argument stream of a network instantiation, and the network views of a hierarchy in the
// order its view IDs are dealt: a game object's views in component order, then each child's.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/OrvexGUID.h"

#include <vector>

namespace RakNet
{
class BitStream;
}
namespace Orvex
{
class GameObject;
}
class NetworkView;

struct InstantiatePayload
{
    unsigned int group = 0;
    OrvexGUID asset;
    unsigned char componentIndex = 255; // 255: the game object itself
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<NetworkViewID> viewIDs;
};

// False for a payload cut short or with more IDs than its bits can hold.
bool ReadInstantiatePayload(RakNet::BitStream& stream, InstantiatePayload& payload);
// False when an ID has no wire form.
bool WriteInstantiatePayload(RakNet::BitStream& stream, InstantiatePayload& payload);
void CollectNetworkViews(Orvex::GameObject& gameObject, std::vector<NetworkView*>& views);

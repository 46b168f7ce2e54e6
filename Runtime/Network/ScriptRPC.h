#pragma once

// Remote procedure calls of game scripts: the arguments of a managed call packed against the
// method's declared parameters, the [RPC] method found on a game object's scripts, and an arriving
// call decoded and invoked.

#include "RakNet/Sources/RakNetTypes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include <cstdint>

namespace RakNet
{
class BitStream;
}
namespace Orvex
{
class GameObject;
}
class Object;
class VudiDoverezor;
class NetworkViewID;
class NetworkManager;

// Packs for the first script with the method; later scripts with it are checked only. Whether the
// call may be sent; every refusal is logged against context.
bool PackRPCParameters(Orvex::GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                       MonoArray* arguments, Object* context);
bool PackRPCParameters(VudiDoverezor& script, ScriptingMethodMono method, RakNet::BitStream& stream,
                       MonoArray* arguments, Object* context, bool write);

// Invokes the first script with the method whose arguments decode and which runs without an
// exception. manager names the sender's player (the one in the manager slot when null).
bool UnpackAndInvokeRPCMethod(Orvex::GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                              const RakNet::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                              Object* context, NetworkManager* manager = nullptr);
bool UnpackAndInvokeRPCMethod(VudiDoverezor& script, ScriptingMethodMono method, RakNet::BitStream& stream,
                              const RakNet::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                              Object* context, NetworkManager* manager = nullptr);

// 1 found (method set), 0 this script has none, -1 stop (an error was logged).
int FindRPCMethod(VudiDoverezor& script, const char* name, ScriptingMethodMono& method, Object* context);

void PackString(RakNet::BitStream& stream, MonoString* string);
// False and a null string when the stream holds no string.
bool UnpackString(RakNet::BitStream& stream, MonoString*& string);

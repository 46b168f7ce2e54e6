/*
 * Turns a managed argument array into message bits and, on the receiving peer, turns the bits back
 * into arguments and calls the method. Both directions follow one cached description of the
 * method's declared parameters; no type tags are written, so sender and receiver must declare the
 * same parameters in the same order. The game object versions walk the object's scripts and hand
 * each match to the script versions. When sending, the first match writes and later ones only
 * check, which lets a receiver retry the same bits with the next script.
 */
#include "Runtime/Network/ScriptRPC.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/ForwardLinearAllocator.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// The element-type codes of the managed runtime's signatures.
enum
{
    kCodeBoolean = 2,
    kCodeByte = 5,
    kCodeInt = 8,
    kCodeFloat = 12,
    kCodeString = 14,
    kCodeValueType = 17,
    // Single-dimension arrays only; other array shapes have a different code and end up
    // unsupported.
    kCodeArray = 29,
};

enum ParameterKind
{
    // Also the value of a parameter not yet described; packing and unpacking both refuse it.
    kKindUnsupported,
    kKindBool,
    kKindByte, // array elements only
    kKindInt,
    kKindFloat,
    kKindString,
    kKindPlayer,
    kKindViewID,
    kKindVector3,
    kKindQuaternion,
    kKindMessageInfo,
    kKindArray,
};

// What checking and decoding need to know about one parameter. For int[] the code is 29, klass is
// the int class, kind is kKindArray, elementKind is kKindInt and elementSize is 4.
struct RPCParameter
{
    int code = 0;
    MonoClass* klass = nullptr; // the declared class; the element class of an array
    ParameterKind kind = kKindUnsupported;
    ParameterKind elementKind = kKindUnsupported;
    int elementSize = 0;
};

struct RPCSignature
{
    // Compared with the method's current class to tell whether the entry is filled; null means not
    // yet.
    MonoClass* owner = nullptr;
    std::vector<RPCParameter> parameters;
};

// Null without a scripting manager, which leaves struct parameters unsupported and the RPC
// attribute impossible to confirm.
const CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// A null class gives 0, which matches no case in KindOf and so ends as unsupported.
int TypeCode(MonoClass* klass)
{
    return klass != nullptr ? scripting_type_get_type(scripting_class_get_type(klass)) : 0;
}

// The element flag changes three answers: a byte is accepted only inside an array, message info
// and arrays only outside one. So byte[] is supported, but a lone byte and int[][] are not.
ParameterKind KindOf(int code, MonoClass* klass, bool element)
{
    const CommonScriptingClasses* common = Common();
    switch (code)
    {
    case kCodeBoolean:
        return kKindBool;
    case kCodeByte:
        return element ? kKindByte : kKindUnsupported;
    case kCodeInt:
        return kKindInt;
    case kCodeFloat:
        return kKindFloat;
    case kCodeString:
        return kKindString;
    case kCodeValueType:
        // Structs share one code, so the class itself is compared; a struct outside these five is
        // unsupported.
        if (common == nullptr || klass == nullptr)
            return kKindUnsupported;
        if (klass == common->networkPlayer)
            return kKindPlayer;
        if (klass == common->networkViewID)
            return kKindViewID;
        if (klass == common->vector3)
            return kKindVector3;
        if (klass == common->quaternion)
            return kKindQuaternion;
        if (klass == common->networkMessageInfo && !element)
            return kKindMessageInfo;
        return kKindUnsupported;
    case kCodeArray:
        return element ? kKindUnsupported : kKindArray;
    default:
        return kKindUnsupported;
    }
}

// Used for declared parameters and for supplied arguments alike, so that the two records can be
// compared field by field.
void Describe(RPCParameter& parameter, MonoClass* klass)
{
    parameter.code = TypeCode(klass);
    parameter.klass = klass;
    // klass has to become the element class before the element kind is worked out. DeclaredName
    // and the type check in PackRPCParameters rely on this too.
    if (parameter.code == kCodeArray)
        parameter.klass = scripting_type_get_class_or_element_class(scripting_class_get_type(klass));
    parameter.kind = KindOf(parameter.code, parameter.klass, false);
    if (parameter.kind == kKindArray)
    {
        parameter.elementKind = KindOf(TypeCode(parameter.klass), parameter.klass, true);
        if (parameter.elementKind != kKindUnsupported)
            parameter.elementSize = scripting_class_array_element_size(parameter.klass);
    }
}

// Read once per method: the declared types never change while the domain lives.
const RPCSignature& SignatureOf(ScriptingMethodMono method)
{
    static std::mutex s_Lock;
    static std::unordered_map<MonoMethod*, RPCSignature> s_Signatures;
    std::lock_guard<std::mutex> lock(s_Lock);
    // An entry is valid for the method pointer and its class together, so a pointer reused by a
    // method of another class is described afresh.
    MonoClass* owner = scripting_method_get_class(method);
    // Inserts an empty entry on first use. References to unordered_map elements survive later
    // insertions, so the returned one still refers to its entry after the map has grown.
    RPCSignature& signature = s_Signatures[method.method];
    if (signature.owner == owner && owner != nullptr)
        return signature;
    signature.owner = owner;
    const int count = scripting_method_get_argument_count(method);
    signature.parameters.assign((size_t)(count > 0 ? count : 0), RPCParameter());
    for (int i = 0; i < count; ++i)
        Describe(signature.parameters[(size_t)i],
                 scripting_class_from_type(scripting_method_get_nth_argumenttype(method, i)));
    return signature;
}

std::string ClassName(MonoClass* klass)
{
    if (klass == nullptr)
        return "null";
    const std::string nameSpace = scripting_class_get_namespace(klass);
    return nameSpace.empty() ? scripting_class_get_name(klass) : nameSpace + "." + scripting_class_get_name(klass);
}

// Arrays keep only their element class, so the brackets are put back here: an int array reads
// System.Int32[].
std::string DeclaredName(const RPCParameter& parameter)
{
    return parameter.code == kCodeArray ? ClassName(parameter.klass) + "[]" : ClassName(parameter.klass);
}

void RPCError(Object* context, const std::string& message)
{
    ErrorStringObject(message, context);
}

// Only an exact class ID match passes, which is what makes the cast to VudiDoverezor in
// VisitRPCScripts valid.
bool IsScript(Orvex::GameObject& gameObject, int index)
{
    return gameObject.GetComponentClassIDAtIndex(index) == VudiDoverezor::GetClassIDStatic();
}

// Raw element bytes, or each element as a compressed string.
void WriteArray(BitstreamPacker& packer, RakNet::BitStream& stream, const RPCParameter& parameter, MonoArray* array)
{
    unsigned int count = (unsigned int)scripting_array_length(array);
    // The count goes first because ReadArray needs it to size its array; an empty array is the
    // count alone.
    packer.Serialize(count);
    if (count == 0)
        return;
    // Strings are references inside the managed array, so their raw element bytes would mean
    // nothing to another peer.
    if (parameter.elementKind == kKindString)
    {
        for (unsigned int i = 0; i < count; ++i)
            PackString(stream, Scripting::GetScriptingArrayStringElementNoRefImpl(array, (int)i));
        return;
    }
    // Five 4-byte ints give 20 bytes here, written as 160 bits.
    const uint64_t bytes = (uint64_t)count * (uint64_t)parameter.elementSize;
    stream.WriteBits(static_cast<const unsigned char*>(scripting_array_element_ptr(array, 0, parameter.elementSize)),
                     (RakNet::BitSize_t)(bytes * 8), true);
}

// Null when the count does not fit what the message holds or an element does not decode.
MonoArray* ReadArray(BitstreamPacker& packer, RakNet::BitStream& stream, const RPCParameter& parameter,
                     std::vector<ScriptingGCHandle>& pins)
{
    unsigned int count = 0;
    packer.Serialize(count);
    if (!packer.HasNoErrorOccurred())
        return nullptr;
    // The count comes from the message, so it is checked against the bits left before an array is
    // allocated for it.
    const uint64_t unreadBits = stream.GetNumberOfUnreadBits();
    // Fixed-size elements are compared in whole bytes: with 100 bits left there are 12 bytes, so
    // three 4-byte elements pass and four do not. The product is formed in 64 bits so that a large
    // count cannot wrap to a small one.
    if (parameter.elementKind == kKindString)
    {
        // A compressed string takes at least one bit.
        if (count > unreadBits)
            return nullptr;
    }
    else if ((uint64_t)count * (uint64_t)parameter.elementSize > unreadBits / 8)
        return nullptr;
    MonoArray* array = scripting_array_new(parameter.klass, parameter.elementSize, count);
    if (array == nullptr)
        return nullptr;
    // The handle is taken before the elements are decoded, because creating strings can start a
    // collection. The caller frees it, also when null is returned below.
    pins.push_back(scripting_gchandle_new(reinterpret_cast<MonoObject*>(array)));
    // An empty array is a valid result, distinct from the null that reports failure.
    if (count == 0)
        return array;
    if (parameter.elementKind == kKindString)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            MonoString* element = nullptr;
            if (!UnpackString(stream, element))
                return nullptr;
            Scripting::SetScriptingArrayStringElementImpl(array, (int)i, element);
        }
        return array;
    }
    const uint64_t bytes = (uint64_t)count * (uint64_t)parameter.elementSize;
    if (!stream.ReadBits(static_cast<unsigned char*>(scripting_array_element_ptr(array, 0, parameter.elementSize)),
                         (RakNet::BitSize_t)(bytes * 8), true))
        return nullptr;
    return array;
}

// Turns an address into a player index through the given manager or, failing that, the global one;
// -1 when there is neither or the address is unknown.
int SenderIndex(const RakNet::SystemAddress& sender, NetworkManager* manager)
{
    if (manager == nullptr)
        manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return -1;
    const int index = manager->GetIndexFromSystemAddress(sender);
    // A call this peer invokes on itself comes from its own address, which is in no row.
    if (index == -1 && sender == manager->GetPlayerAddress())
        return manager->GetPlayerID();
    return index;
}
} // namespace

int FindRPCMethod(VudiDoverezor& script, const char* name, ScriptingMethodMono& method, Object* context);

namespace
{
// visit(script, method) for each script of the object that has the method, in component order,
// until it answers true: -1 when a lookup logged an error, 0 when no script had it, else 1.
template <class Visit> int VisitRPCScripts(Orvex::GameObject& gameObject, const char* name, Object* context, Visit visit)
{
    int found = 0;
    // The count is read again on each pass, so the bound follows components that a visited script
    // adds or removes.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsScript(gameObject, i))
            continue;
        VudiDoverezor& script = static_cast<VudiDoverezor&>(gameObject.GetComponentAtIndex(i));
        ScriptingMethodMono method;
        const int result = FindRPCMethod(script, name, method, context);
        // An error is returned even when earlier scripts have been visited, so a caller cannot
        // take -1 to mean that nothing was done.
        if (result < 0)
            return -1;
        if (result == 0)
            continue;
        // Set before the visit, so a script that has the method but fails is not reported as
        // missing.
        found = 1;
        if (visit(script, method))
            break;
    }
    return found;
}
} // namespace

void PackString(RakNet::BitStream& stream, MonoString* string)
{
    const std::string text = MonoStringToCpp(string);
    if (text.size() > 4095)
        ErrorString("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    BitstreamPacker packer(stream, false);
    packer.WriteString(text);
}

bool UnpackString(RakNet::BitStream& stream, MonoString*& string)
{
    BitstreamPacker packer(stream, true);
    std::string text;
    if (!packer.ReadString(text))
    {
        string = nullptr;
        return false;
    }
    string = MonoStringNew(text);
    return true;
}

int FindRPCMethod(VudiDoverezor& script, const char* name, ScriptingMethodMono& method, Object* context)
{
    MonoClass* klass = script.GetClass();
    const CommonScriptingClasses* common = Common();
    method = klass != nullptr ? Scripting::GetMethodWithSearchOptions(klass, name, 0) : ScriptingMethodMono::Null;
    // A name match without the attribute is an error and not a miss, so later scripts are not
    // tried. klass cannot be null here, since the method came from it.
    if (method.method != nullptr)
    {
        if (common != nullptr && common->rpc != nullptr && scripting_method_has_attribute(method, common->rpc))
            return 1;
        RPCError(context, Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. "
                                 "You need to add the RPC attribute in front of the function declaration",
                                 name, scripting_class_get_name(klass)));
        return -1;
    }
    // With a live instance the script simply lacks the method. Without one the failed lookup is
    // put down to the script not being loaded.
    if (script.GetInstance() != nullptr)
        return 0;
    RPCError(context, Format("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
    return -1;
}

// Checks the arguments in order against the declaration and, when write is set, packs each one
// after its check. On false some arguments may already be in the stream, so its contents are
// complete only after true.
bool PackRPCParameters(VudiDoverezor&, ScriptingMethodMono method, RakNet::BitStream& stream, MonoArray* arguments,
                       Object* context, bool write)
{
    const RPCSignature& signature = SignatureOf(method);
    const char* name = scripting_method_get_name(method);
    const int declared = (int)signature.parameters.size();
    const int supplied = (int)scripting_array_length_safe(arguments);
    // One argument may be left out, to allow for a trailing message info that the receiver fills
    // in. For 3 declared parameters, 2 or 3 arguments get past this point.
    if (supplied != declared && supplied != declared - 1)
    {
        RPCError(context, Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match the "
                                 "rpc declaration. Expected %d but got %d parameters.",
                                 name, declared, supplied));
        return false;
    }
    BitstreamPacker packer(stream, false);
    for (int i = 0; i < declared; ++i)
    {
        const RPCParameter& parameter = signature.parameters[(size_t)i];
        // Reached only when one argument is missing, at the last declared parameter: with 3
        // declared and 2 supplied, i is 2.
        if (i == supplied)
        {
            if (parameter.kind == kKindMessageInfo)
                return true;
            RPCError(context, Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match "
                                     "the RPC declaration. Expected %d but got %d parameters.",
                                     name, declared, supplied));
            return false;
        }
        MonoObject* argument = Scripting::GetScriptingArrayObjectElementNoRefImpl(arguments, i);
        if (argument == nullptr)
        {
            RPCError(context, Format("Sending RPC failed because '%s' parameter %d was null", name, i));
            return false;
        }
        MonoClass* suppliedClass = scripting_object_get_class(argument);
        // The argument's runtime class is described the same way as the declared type. The codes
        // must be equal, so an int given for a float parameter is refused and not converted.
        RPCParameter given;
        Describe(given, suppliedClass);
        // Equal codes are not enough for structs and arrays: Vector3 and Quaternion share code 17,
        // int[] and float[] share 29. The class or element class must therefore match too.
        const bool sameValueType = given.code != kCodeValueType || given.klass == parameter.klass;
        const bool sameElement = given.code != kCodeArray || given.klass == parameter.klass;
        if (given.code != parameter.code || !sameValueType || !sameElement)
        {
            RPCError(context, Format("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                                     "Expected '%s' but got '%s'",
                                     name, i, DeclaredName(parameter).c_str(), DeclaredName(given).c_str()));
            return false;
        }
        if (parameter.kind == kKindUnsupported || (parameter.kind == kKindArray && parameter.elementKind == kKindUnsupported))
        {
            RPCError(context, Format("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                                     DeclaredName(given).c_str()));
            return false;
        }
        // A later script stops here for each argument. Since its types match as well, the bits
        // written for the first script also have the layout this one declares.
        if (!write)
            continue;
        // Only value types arrive boxed; a string or array argument is the object itself.
        void* value = parameter.kind == kKindString || parameter.kind == kKindArray ? nullptr
                                                                                      : scripting_object_unbox(argument);
        switch (parameter.kind)
        {
        case kKindBool:
        {
            // Read as a byte, so that any nonzero value becomes true.
            bool flag = *static_cast<const UInt8*>(value) != 0;
            packer.Serialize(flag);
            break;
        }
        case kKindInt:
        case kKindPlayer:
        {
            // A player travels as a plain 4-byte number like an int, and the receiver reads both
            // in one shared case.
            unsigned int number;
            memcpy(&number, value, sizeof(number));
            packer.Serialize(number);
            break;
        }
        case kKindFloat:
        {
            float number;
            memcpy(&number, value, sizeof(number));
            packer.Serialize(number);
            break;
        }
        case kKindString:
            PackString(stream, reinterpret_cast<MonoString*>(argument));
            break;
        case kKindViewID:
        {
            // Copied out of the box, so Serialize works on a local and not on the script's own
            // object.
            NetworkViewID id;
            memcpy(&id, value, sizeof(id));
            packer.Serialize(id);
            break;
        }
        case kKindVector3:
        {
            Vector3f vector;
            memcpy(&vector, value, sizeof(vector));
            packer.Serialize(vector);
            break;
        }
        case kKindQuaternion:
        {
            Quaternionf rotation;
            memcpy(&rotation, value, sizeof(rotation));
            packer.Serialize(rotation);
            break;
        }
        case kKindArray:
            WriteArray(packer, stream, parameter, scripting_cast_object_to_array(argument));
            break;
        // Message info supplied by the caller ends here: it passes the type check but adds no
        // bits, as the receiver builds its own.
        default:
            break;
        }
    }
    return packer.HasNoErrorOccurred();
}

bool PackRPCParameters(Orvex::GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                       MonoArray* arguments, Object* context)
{
    // The first script writes the arguments, later ones are checked only.
    bool first = true;
    bool failed = false;
    const int found = VisitRPCScripts(gameObject, name, context, [&](VudiDoverezor& script, ScriptingMethodMono method) {
        failed = !PackRPCParameters(script, method, stream, arguments, context, first);
        first = false;
        // True stops the walk at the first refusal, so one script that rejects the arguments is
        // enough to prevent the send.
        return failed;
    });
    if (found == 0)
        RPCError(context, Format("RPC call failed because the function '%s' does not exist in the any script attached "
                                 "to'%s'",
                                 name, gameObject.GetName()));
    return found > 0 && !failed;
}

bool UnpackAndInvokeRPCMethod(VudiDoverezor& script, ScriptingMethodMono method, RakNet::BitStream& stream,
                              const RakNet::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                              Object* context, NetworkManager* manager)
{
    const RPCSignature& signature = SignatureOf(method);
    const size_t count = signature.parameters.size();
    ForwardLinearAllocator allocator(1024, kMemTempAlloc);
    // One slot per parameter, and at least one so that the request is never for zero bytes. Slots
    // after a mismatch stay unset and are not read, because the call is then skipped.
    void** arguments = static_cast<void**>(allocator.allocate(sizeof(void*) * (count > 0 ? count : 1), alignof(void*)));
    // Strings and arrays made here are reachable from nothing the collector scans until the call.
    std::vector<ScriptingGCHandle> pins;
    BitstreamPacker packer(stream, true);
    // Cleared by an unsupported parameter or a failed array, which ends the loop and blocks the
    // call.
    bool matched = true;
    for (size_t i = 0; i < count && matched; ++i)
    {
        const RPCParameter& parameter = signature.parameters[i];
        switch (parameter.kind)
        {
        case kKindBool:
        {
            // Value types are passed as pointers to their storage, strings and arrays as the
            // object itself. The storage comes from the allocator because it must outlast this
            // case block.
            bool* value = static_cast<bool*>(allocator.allocate(1, 4));
            *value = false;
            packer.Serialize(*value);
            arguments[i] = value;
            break;
        }
        case kKindInt:
        case kKindPlayer:
        {
            unsigned int* value = static_cast<unsigned int*>(allocator.allocate(4, 4));
            *value = 0;
            packer.Serialize(*value);
            arguments[i] = value;
            break;
        }
        case kKindFloat:
        {
            float* value = static_cast<float*>(allocator.allocate(4, 4));
            *value = 0.0f;
            packer.Serialize(*value);
            arguments[i] = value;
            break;
        }
        case kKindViewID:
        {
            NetworkViewID* value = new (allocator.allocate(sizeof(NetworkViewID), 4)) NetworkViewID();
            packer.Serialize(*value);
            arguments[i] = value;
            break;
        }
        case kKindVector3:
        {
            Vector3f* value = new (allocator.allocate(sizeof(Vector3f), 4)) Vector3f(0.0f, 0.0f, 0.0f);
            packer.Serialize(*value);
            arguments[i] = value;
            break;
        }
        case kKindQuaternion:
        {
            Quaternionf* value = new (allocator.allocate(sizeof(Quaternionf), 4)) Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            packer.Serialize(*value);
            arguments[i] = value;
            break;
        }
        case kKindString:
        {
            MonoString* text = nullptr;
            UnpackString(stream, text);
            // Decoding later parameters can allocate managed objects, so the string needs its
            // handle before the loop moves on.
            if (text != nullptr)
                pins.push_back(scripting_gchandle_new(reinterpret_cast<MonoObject*>(text)));
            arguments[i] = text;
            break;
        }
        case kKindMessageInfo:
        {
            // Takes no bits from the stream; it is built from what the caller knows about the
            // message. A timestamp of 2500 becomes 2.5.
            NetworkMessageInfo* info = new (allocator.allocate(sizeof(NetworkMessageInfo), 8)) NetworkMessageInfo();
            info->timestamp = (double)timestamp / 1000.0;
            info->sender = SenderIndex(sender, manager);
            info->viewID = viewID;
            arguments[i] = info;
            break;
        }
        case kKindArray:
            // An unsupported element kind gives null just as a failed read does, so both end the
            // decoding.
            arguments[i] = parameter.elementKind != kKindUnsupported ? ReadArray(packer, stream, parameter, pins) : nullptr;
            matched = arguments[i] != nullptr;
            break;
        default:
            matched = false;
            break;
        }
    }

    bool invoked = false;
    MonoObject* instance = script.GetInstance();
    // A packer error on a plain value does not end the loop; it is caught here, before the script
    // gets to see the values.
    if (matched && packer.HasNoErrorOccurred() && instance != nullptr)
    {
        MonoException* exception = nullptr;
        MonoObject* result = scripting_method_invoke(method, instance, arguments, &exception);
        // A throwing method leaves invoked false, so the game object version goes on to the next
        // script.
        if (exception != nullptr)
            Scripting::LogException(exception, script.GetInstanceID(), std::string());
        else
        {
            if (result != nullptr)
                script.HandleCoroutineReturnValue(method, result);
            invoked = true;
        }
    }
    else
        RPCError(context, Format("Failed to invoke arriving RPC method because the parameters didn't match the function "
                                 "declaration. '%s' of '%s'.",
                                 scripting_method_get_name(method), ClassName(script.GetClass()).c_str()));
    // Reached after success, exception and mismatch alike; a handle left unfreed would keep its
    // object alive.
    for (ScriptingGCHandle pin : pins)
        scripting_gchandle_free(pin);
    return invoked;
}

bool UnpackAndInvokeRPCMethod(Orvex::GameObject& gameObject, const char* name, RakNet::BitStream& stream,
                              const RakNet::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                              Object* context, NetworkManager* manager)
{
    // A script whose arguments do not decode or whose call throws hands over to the next.
    const RakNet::BitSize_t start = stream.GetReadOffset();
    bool invoked = false;
    const int found = VisitRPCScripts(gameObject, name, context, [&](VudiDoverezor& script, ScriptingMethodMono method) {
        // An earlier attempt may have consumed bits, so each script decodes from the same starting
        // offset.
        stream.SetReadOffset(start);
        invoked = UnpackAndInvokeRPCMethod(script, method, stream, sender, viewID, timestamp, context, manager);
        // True ends the walk, so at most one script completes the call.
        return invoked;
    });
    // A lookup error (-1) and a failed attempt (1) have been logged already, which leaves only the
    // case of no match to report.
    if (found == 0)
        RPCError(context, Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                                 name, gameObject.GetName()));
    return invoked;
}

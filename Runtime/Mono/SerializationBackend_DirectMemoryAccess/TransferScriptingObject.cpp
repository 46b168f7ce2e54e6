#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptSerializationHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/LinearCollectionField.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Managed element types (ECMA-335).
enum
{
    kTypeBoolean = 2,
    kTypeChar = 3,
    kTypeI1 = 4,
    kTypeU1 = 5,
    kTypeI2 = 6,
    kTypeU2 = 7,
    kTypeI4 = 8,
    kTypeU4 = 9,
    kTypeI8 = 10,
    kTypeU8 = 11,
    kTypeR4 = 12,
    kTypeR8 = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeSZArray = 29,
};

enum
{
    kFieldAttributeStatic = 0x10,
    kFieldAttributeInitOnly = 0x20,
    kFieldAttributeNotSerialized = 0x80,
    kTypeAttributeSerializable = 0x2000,
    kMaxSerializationDepth = 8,
    kScriptFieldMetaFlag = 0x800,
    kBoolMetaFlag = 0x100,
    kCharMetaFlag = 0x2000000,
    kValueNodeMetaFlag = 0x200000,
};

// The engine value types whose managed counterparts are laid out as these floats or words.
struct BitField
{
    UInt32 m_Bits;
};
struct Vector2Tag;
struct Vector3Tag;
struct Vector4Tag;
struct RectTag;
struct QuaternionTag;
struct Matrix4x4Tag;
struct AABBTag;
struct ColorTag;
struct Color32Tag;

// A value of floats, stored in the order of its children; memoryIndex maps a child to its float.
struct FloatValueLayout
{
    const char* typeName;
    int version;   // set on the node; 0: none
    int nodeFlags; // added to the field's meta flags on the value's node
    int childFlags;
    int count;
    const char* const* names;
    const UInt8* memoryIndex;
};

const char* const kXY[] = {"x", "y"};
const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRect[] = {"x", "y", "width", "height"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kMatrix[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
const UInt8 kIdentityIndex[] = {0, 1, 2, 3};
// eRC lives at C * 4 + R (column by column); the stream holds rows.
const UInt8 kMatrixIndex[] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

template <class Tag> struct ValueLayoutOf;
template <> struct ValueLayoutOf<Vector2Tag>
{
    static constexpr FloatValueLayout kLayout = {"Vector2f", 0,   kValueNodeMetaFlag, 0,
                                                 2,          kXY, kIdentityIndex};
};
template <> struct ValueLayoutOf<Vector3Tag>
{
    static constexpr FloatValueLayout kLayout = {"Vector3f", 0,     kValueNodeMetaFlag, 0,
                                                 3,          kXYZW, kIdentityIndex};
};
template <> struct ValueLayoutOf<Vector4Tag>
{
    static constexpr FloatValueLayout kLayout = {"Vector4f", 0,     kValueNodeMetaFlag, 0,
                                                 4,          kXYZW, kIdentityIndex};
};
template <> struct ValueLayoutOf<RectTag>
{
    static constexpr FloatValueLayout kLayout = {"Rectf", 2, 0, 0, 4, kRect, kIdentityIndex};
};
template <> struct ValueLayoutOf<QuaternionTag>
{
    static constexpr FloatValueLayout kLayout = {"Quaternionf", 0, kValueNodeMetaFlag, 0, 4, kXYZW,
                                                 kIdentityIndex};
};
template <> struct ValueLayoutOf<Matrix4x4Tag>
{
    static constexpr FloatValueLayout kLayout = {"Matrix4x4f", 0, 0, 0, 16, kMatrix, kMatrixIndex};
};
template <> struct ValueLayoutOf<ColorTag>
{
    static constexpr FloatValueLayout kLayout = {"ColorRGBA", 0,     kValueNodeMetaFlag, kHideInEditorMask,
                                                 4,           kRGBA, kIdentityIndex};
};
const FloatValueLayout& Vector3Layout()
{
    return ValueLayoutOf<Vector3Tag>::kLayout;
}

template <class T> constexpr bool kIsFloatValue = false;
template <> constexpr bool kIsFloatValue<Vector2Tag> = true;
template <> constexpr bool kIsFloatValue<Vector3Tag> = true;
template <> constexpr bool kIsFloatValue<Vector4Tag> = true;
template <> constexpr bool kIsFloatValue<RectTag> = true;
template <> constexpr bool kIsFloatValue<QuaternionTag> = true;
template <> constexpr bool kIsFloatValue<Matrix4x4Tag> = true;
template <> constexpr bool kIsFloatValue<ColorTag> = true;

template <class TF> struct TransferKind;
template <> struct TransferKind<StreamedBinaryRead<false>>
{
    enum
    {
        kValue = kTransferRequestStreamedRead
    };
};
template <> struct TransferKind<StreamedBinaryRead<true>>
{
    enum
    {
        kValue = kTransferRequestStreamedReadSwapped
    };
};
template <> struct TransferKind<StreamedBinaryWrite<false>>
{
    enum
    {
        kValue = kTransferRequestStreamedWrite
    };
};
template <> struct TransferKind<SafeBinaryRead>
{
    enum
    {
        kValue = kTransferRequestSafeRead
    };
};
template <> struct TransferKind<ProxyTransfer>
{
    enum
    {
        kValue = kTransferRequestProxy
    };
};
template <> struct TransferKind<RemapPPtrTransfer>
{
    enum
    {
        kValue = kTransferRequestRemapPPtr
    };
};

template <class TF>
constexpr bool kIsStreamedRead =
    std::is_same<TF, StreamedBinaryRead<false>>::value || std::is_same<TF, StreamedBinaryRead<true>>::value;
template <class TF> constexpr bool kIsStreamedWrite = std::is_same<TF, StreamedBinaryWrite<false>>::value;
template <class TF> constexpr bool kIsSafeRead = std::is_same<TF, SafeBinaryRead>::value;
template <class TF> constexpr bool kIsProxy = std::is_same<TF, ProxyTransfer>::value;
template <class TF> constexpr bool kIsRemap = std::is_same<TF, RemapPPtrTransfer>::value;

template <class TF> TF& TransferOf(RuntimeSerializationCommandInfo& info)
{
    return *static_cast<TF*>(info.m_Transfer);
}

char* FieldAddressOf(const SerializationCommandArguments& arguments,
                     const RuntimeSerializationCommandInfo& info)
{
    return FieldAddress(info.m_Instance, arguments.m_FieldInfo.m_Offset);
}

// The commands an owning command takes for itself, off the running cursor.
SerializationCommandRange TakeNestedCommands(const SerializationCommandArguments& arguments,
                                             RuntimeSerializationCommandInfo& info)
{
    SerializationCommandRange* cursor = info.m_Commands;
    const SerializationCommand* first = cursor->m_Next;
    Assert(cursor->m_End - first >= arguments.m_NestedCommandCount);
    cursor->m_Next = first + arguments.m_NestedCommandCount;
    return SerializationCommandRange{first, first, cursor->m_Next};
}

void RunNested(const SerializationCommandRange& nested, const GeneralMonoObject& instance, void* transfer)
{
    RuntimeSerializationCommandInfo inner = {instance, nullptr, transfer, nullptr};
    RunSerializationCommands(nested.m_First, nested.m_End, inner);
}

// ---- Numbers

template <class T, class TF> void TransferNumber(T& value, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        transfer.TransferBasicData(value);
    else if constexpr (kIsProxy<TF> || kIsSafeRead<TF>)
        transfer.Transfer(value, name, metaFlags);
}

// ---- Value types of floats and words

template <class TF>
void TransferFloatValue(const FloatValueLayout& layout, float* data, const char* name, int metaFlags,
                        TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
    {
        for (int i = 0; i < layout.count; ++i)
            transfer.TransferBasicData(data[layout.memoryIndex[i]]);
    }
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, layout.typeName, (char*)data, metaFlags | layout.nodeFlags);
        if (layout.version != 0)
            transfer.SetVersion(layout.version);
        for (int i = 0; i < layout.count; ++i)
            transfer.Transfer(data[layout.memoryIndex[i]], layout.names[i], layout.childFlags);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        // Children are matched by name whatever the stored type is called; each missing one keeps its value.
        if (transfer.BeginTransfer(name, layout.typeName, nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        if (layout.version != 0)
            transfer.SetVersion(layout.version);
        for (int i = 0; i < layout.count; ++i)
            transfer.Transfer(data[layout.memoryIndex[i]], layout.names[i]);
        transfer.EndTransfer();
    }
}

template <class TF> void TransferBounds(float* data, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
    {
        for (int i = 0; i < 6; ++i)
            transfer.TransferBasicData(data[i]);
    }
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, "AABB", (char*)data, metaFlags);
        TransferFloatValue(Vector3Layout(), data, "m_Center", 0, transfer);
        TransferFloatValue(Vector3Layout(), data + 3, "m_Extent", 0, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(name, "AABB", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        TransferFloatValue(Vector3Layout(), data, "m_Center", 0, transfer);
        TransferFloatValue(Vector3Layout(), data + 3, "m_Extent", 0, transfer);
        transfer.EndTransfer();
    }
}

// Four colour bytes in memory order, never swapped.
template <class TF> void TransferColor32(UInt32& word, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
        transfer.GetCachedReader().Read(word);
    else if constexpr (kIsStreamedWrite<TF>)
        transfer.TransferBasicData(word);
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, "ColorRGBA", (char*)&word, metaFlags);
        transfer.SetVersion(2);
        transfer.Transfer(word, "rgba", kHideInEditorMask);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(name, "ColorRGBA", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        transfer.SetVersion(2);
        UInt32 value = word;
        transfer.Transfer(value, "rgba");
        // The reader reversed the word; the bytes are colours in stored order.
        if ((transfer.GetFlags() & kTransferSwapBytes) != 0)
            SwapEndianBytes(&value, sizeof(value));
        word = value;
        transfer.EndTransfer();
    }
}

template <class TF> void TransferBitField(UInt32& bits, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        transfer.TransferBasicData(bits);
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, "BitField", (char*)&bits, metaFlags);
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", kHideInEditorMask | 0x400000);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(name, "BitField", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        transfer.SetVersion(2);
        UInt32 value = bits;
        transfer.Transfer(value, "m_Bits");
        // Version 1 kept 16 layers: its "everything" bit stands for the upper half too.
        if (transfer.IsOldVersion(1) && (value & 0x20) != 0)
            value |= 0xFFFF0000u;
        bits = value;
        transfer.EndTransfer();
    }
}

// Single values: numbers and the engine value types.
template <class T, class TF>
void Transfer_Builtin(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (kIsRemap<TF>)
        return;
    else
    {
        TF& transfer = TransferOf<TF>(info);
        char* address = FieldAddressOf(arguments, info);
        const char* name = arguments.m_FieldInfo.m_Name;
        const int flags = arguments.m_FieldInfo.m_MetaFlags;
        if constexpr (kIsFloatValue<T>)
            TransferFloatValue(ValueLayoutOf<T>::kLayout, reinterpret_cast<float*>(address), name, flags,
                               transfer);
        else if constexpr (std::is_same<T, AABBTag>::value)
            TransferBounds(reinterpret_cast<float*>(address), name, flags, transfer);
        else if constexpr (std::is_same<T, Color32Tag>::value)
            TransferColor32(*reinterpret_cast<UInt32*>(address), name, flags, transfer);
        else if constexpr (std::is_same<T, BitField>::value)
            TransferBitField(*reinterpret_cast<UInt32*>(address), name, flags, transfer);
        else
            TransferNumber(*reinterpret_cast<T*>(address), name, flags, transfer);
    }
}

// 1- and 2-byte numbers: the stream is aligned to 4 after the value.
template <class T, class TF>
void Transfer_Builtin_Align(const SerializationCommandArguments& arguments,
                            RuntimeSerializationCommandInfo& info)
{
    if constexpr (kIsRemap<TF>)
        return;
    else
    {
        Transfer_Builtin<T, TF>(arguments, info);
        if constexpr (!kIsSafeRead<TF>)
            TransferOf<TF>(info).Align();
    }
}

// ---- Strings

// The UTF-8 text of a managed string up to its first U+0000; empty for null.
void ScriptingStringToNative(MonoString* string, std::string& out)
{
    out = MonoStringToCpp(string);
    const size_t zero = out.find('\0');
    if (zero != std::string::npos)
        out.resize(zero);
}

// Whether a managed string already holds this ASCII text (up to its first zero byte).
bool ManagedStringEquals(MonoString* string, const std::string& text)
{
    if (string == nullptr)
        return false;
    const size_t managedLength = (size_t)MonoStringLength(string);
    const uint16_t* units = MonoStringChars(string);
    size_t i = 0;
    for (; i < text.size() && text[i] != '\0'; ++i)
    {
        const unsigned char c = (unsigned char)text[i];
        if (i >= managedLength || c >= 128 || units[i] != c)
            return false;
    }
    return i == managedLength;
}

// The field receives a managed string of the text; one that already holds it is kept, as managed
// strings never change (a re-read then allocates nothing).
void StoreManagedString(MonoString** field, const std::string& text)
{
    if (!ManagedStringEquals(*field, text))
        *field = scripting_string_new(text.c_str());
}

template <class TF>
void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (kIsRemap<TF>)
        return;
    else
    {
        TF& transfer = TransferOf<TF>(info);
        MonoString** field = reinterpret_cast<MonoString**>(FieldAddressOf(arguments, info));
        std::string text;
        if constexpr (kIsStreamedRead<TF>)
        {
            transfer.TransferString(text);
            StoreManagedString(field, text);
        }
        else if constexpr (kIsStreamedWrite<TF>)
        {
            // Short ASCII text goes straight from the managed characters to the stream.
            MonoString* string = *field;
            const int length = string ? MonoStringLength(string) : 0;
            char buffer[128];
            if (length <= (int)sizeof(buffer))
            {
                const uint16_t* units = string ? MonoStringChars(string) : nullptr;
                int used = 0;
                for (; used < length && units[used] != 0 && units[used] < 128; ++used)
                    buffer[used] = (char)units[used];
                if (used == length || units[used] == 0)
                {
                    transfer.TransferString(buffer, (size_t)used);
                    return;
                }
            }
            ScriptingStringToNative(string, text);
            transfer.TransferString(text);
        }
        else if constexpr (kIsProxy<TF>)
        {
            transfer.BeginTransfer(arguments.m_FieldInfo.m_Name, "string", (char*)&text,
                                   arguments.m_FieldInfo.m_MetaFlags);
            transfer.TransferString(text);
            transfer.EndTransfer();
        }
        else if constexpr (kIsSafeRead<TF>)
        {
            SafeBinaryRead::ConversionFunction* converter = nullptr;
            const int result =
                transfer.BeginTransfer(arguments.m_FieldInfo.m_Name, "string", &converter, false);
            if (result == SafeBinaryRead::kNotFound)
                return;
            if (result > 0)
                transfer.TransferString(text);
            else if (converter != nullptr)
                converter(&text, transfer);
            transfer.EndTransfer();
            // Found under another type without a converter, the field becomes empty.
            if (transfer.DidReadLastProperty())
                StoreManagedString(field, text);
        }
    }
}

// ---- Engine-object references

template <class TF>
void Transfer_OrvexEngineObject(const SerializationCommandArguments& arguments,
                                RuntimeSerializationCommandInfo& info)
{
    TF& transfer = TransferOf<TF>(info);
    MonoObject** field = reinterpret_cast<MonoObject**>(FieldAddressOf(arguments, info));
    MonoClass* klass = arguments.m_FieldInfo.m_Class;
    if constexpr (kIsStreamedRead<TF>)
    {
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        *field = TransferPPtrToMonoObject(reference.GetInstanceID(), klass, nullptr, transfer.GetFlags());
    }
    else if constexpr (kIsStreamedWrite<TF>)
    {
        PPtr<Object> reference(Scripting::GetInstanceIDFromScriptingWrapper(*field));
        transfer.TransferPPtr(reference);
    }
    else if constexpr (kIsProxy<TF>)
    {
        char typeString[kMonoPPtrTypeStringSize];
        transfer.BeginTransfer(arguments.m_FieldInfo.m_Name, CalculateMonoPPtrTypeString(typeString, klass),
                               (char*)field, arguments.m_FieldInfo.m_MetaFlags);
        SInt32 fileID = 0;
        SInt64 pathID = 0;
        transfer.Transfer(fileID, "m_FileID", kHideInEditorMask);
        transfer.Transfer(pathID, "m_PathID", kHideInEditorMask);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(arguments.m_FieldInfo.m_Name, "PPtr<$>", nullptr, true) ==
            SafeBinaryRead::kNotFound)
            return;
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        transfer.EndTransfer();
        if (transfer.DidReadLastProperty())
            *field = TransferPPtrToMonoObject(reference.GetInstanceID(), klass, nullptr, transfer.GetFlags());
    }
    else if constexpr (kIsRemap<TF>)
    {
        const int instanceID = Scripting::GetInstanceIDFromScriptingWrapper(*field);
        const int metaFlags = arguments.m_FieldInfo.m_MetaFlags;
        if (metaFlags != 0)
            transfer.PushMetaFlag(metaFlags);
        InstanceIDRemapFunctor* functor = transfer.GetGenerateIDFunctor();
        const int remapped = functor != nullptr
                                 ? functor->GenerateInstanceID(instanceID, transfer.GetMetaFlags())
                                 : instanceID;
        if (metaFlags != 0)
            transfer.PopMetaFlag();
        const int kept = transfer.IsReadingPPtr() ? remapped : instanceID;
        *field = TransferPPtrToMonoObject(kept, klass, nullptr, transfer.GetFlags());
    }
}

// ---- Nested managed objects and callbacks

GeneralMonoObject ResolveNestedObject(const SerializationCommandArguments& arguments,
                                      const RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.m_FieldInfo;
    if (info.m_Instance.m_Data == nullptr)
    {
        // Only a type-tree pass below an array element has no data: the commands only describe.
        if (field.m_FieldTypeCode == kTypeValueType)
            return GeneralMonoObject{true, nullptr, field.m_FieldClass};
        return GeneralMonoObject{true, scripting_object_new(field.m_FieldClass), field.m_FieldClass};
    }
    if (field.m_FieldTypeCode == kTypeValueType)
        return GeneralMonoObject{false, FieldAddress(info.m_Instance, field.m_Offset), field.m_FieldClass};
    return GetOrCreateObjectStoredInField(field.m_Offset, field.m_FieldClass, info.m_Instance, true);
}

template <class TF>
void Transfer_ManagedObject(const SerializationCommandArguments& arguments,
                            RuntimeSerializationCommandInfo& info)
{
    TF& transfer = TransferOf<TF>(info);
    // Resolved before the reader is asked: a null class field gets its object in every pass.
    const GeneralMonoObject nested = ResolveNestedObject(arguments, info);
    const SerializationCommandRange commands = TakeNestedCommands(arguments, info);
    const StaticTransferFieldInfo& field = arguments.m_FieldInfo;
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        RunNested(commands, nested, &transfer);
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(field.m_Name, field.m_TypeName, nullptr, true) ==
            SafeBinaryRead::kNotFound)
            return;
        RunNested(commands, nested, &transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(field.m_Name, field.m_TypeName, (char*)FieldAddressOf(arguments, info),
                               field.m_MetaFlags);
        RunNested(commands, nested, &transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (field.m_MetaFlags != 0)
            transfer.PushMetaFlag(field.m_MetaFlags);
        RunNested(commands, nested, &transfer);
        if (field.m_MetaFlags != 0)
            transfer.PopMetaFlag();
    }
}

// ---- Collections of nested managed objects

struct ArrayOfManagedObjectsTransferer
{
    ArrayInfo* m_Array;
    MonoClass* m_ElementClass;
    SerializationCommandRange m_Commands; // the element class's commands
};

// Element i, in place for value types; a null class element gets a constructed object in its slot.
GeneralMonoObject SetupManagedObjectTransferer(const ArrayOfManagedObjectsTransferer& elements, int index)
{
    MonoClass* klass = elements.m_ElementClass;
    const bool valueType = scripting_class_is_valuetype(klass);
    const int elementSize = valueType ? scripting_class_array_element_size(klass) : (int)sizeof(MonoObject*);
    void* slot = scripting_array_element_ptr(elements.m_Array->array, index, elementSize);
    if (valueType)
        return GeneralMonoObject{false, slot, klass};
    MonoObject* object = *static_cast<MonoObject**>(slot);
    if (object == nullptr)
    {
        object = scripting_object_new(klass);
        Scripting::RuntimeObjectInitLogException(object);
        Scripting::SetScriptingArrayObjectElementImpl(elements.m_Array->array, index, object);
    }
    return GeneralMonoObject{true, object, klass};
}

void RunElement(const ArrayOfManagedObjectsTransferer& elements, int index, void* transfer)
{
    RunNested(elements.m_Commands, SetupManagedObjectTransferer(elements, index), transfer);
}

// A stored count other than the current one replaces the array; its old elements are not carried over.
void ResizeManagedArray(ArrayOfManagedObjectsTransferer& elements, int32_t count)
{
    if (count == elements.m_Array->count)
        return;
    MonoClass* klass = elements.m_ElementClass;
    elements.m_Array->array =
        scripting_array_new(klass, scripting_class_array_element_size(klass), (uintptr_t)count);
    elements.m_Array->count = count;
}

template <class TF> void TransferManagedObjectArray(ArrayOfManagedObjectsTransferer& elements, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        if (transfer.HasFailed())
            return;
        // Checked before any array is made: every element takes at least one byte of what is left.
        CachedReader& reader = transfer.GetCachedReader();
        if (count < 0 || (UInt64)count > (UInt64)reader.GetBytesLeft())
        {
            reader.SetCorrupted();
            return;
        }
        ResizeManagedArray(elements, count);
        for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
            RunElement(elements, i, &transfer);
    }
    else if constexpr (kIsStreamedWrite<TF>)
    {
        const SInt32 count = elements.m_Array->count;
        transfer.TransferBasicData(count);
        for (int32_t i = 0; i < count; ++i)
            RunElement(elements, i, &transfer);
    }
    else if constexpr (kIsRemap<TF>)
    {
        for (int32_t i = 0; i < elements.m_Array->count; ++i)
            RunElement(elements, i, &transfer);
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        SInt32 count = 0;
        // The reader refuses a count the stored bytes cannot hold.
        if (!transfer.BeginArrayTransfer("Array", "Array", count))
            return;
        ResizeManagedArray(elements, count);
        const char* typeName = scripting_class_get_name(elements.m_ElementClass);
        for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
        {
            const GeneralMonoObject element = SetupManagedObjectTransferer(elements, i);
            // An element the stored data lacks keeps its present values.
            if (transfer.BeginTransfer("data", typeName, nullptr, true) == SafeBinaryRead::kNotFound)
                continue;
            RunNested(elements.m_Commands, element, &transfer);
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
    }
}

template <class TF>
void Transfer_ManagedObject_ArrayElement(const SerializationCommandArguments& arguments,
                                         RuntimeSerializationCommandInfo& info)
{
    TF& transfer = TransferOf<TF>(info);
    ArrayOfManagedObjectsTransferer elements = {info.m_Array, arguments.m_FieldInfo.m_Class,
                                                TakeNestedCommands(arguments, info)};
    const StaticTransferFieldInfo& field = arguments.m_FieldInfo;
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        TransferManagedObjectArray(elements, transfer);
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(field.m_Name, arguments.m_ElementTypeName, nullptr, true) ==
            SafeBinaryRead::kNotFound)
            return;
        TransferManagedObjectArray(elements, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsProxy<TF>)
    {
        // One element template without data: the commands only describe the element's fields.
        transfer.BeginTransfer(field.m_Name, arguments.m_ElementTypeName,
                               (char*)FieldAddressOf(arguments, info), field.m_MetaFlags);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferMetaFlags);
        RunNested(elements.m_Commands, GeneralMonoObject{true, nullptr, nullptr}, &transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (field.m_MetaFlags != 0)
            transfer.PushMetaFlag(field.m_MetaFlags);
        TransferManagedObjectArray(elements, transfer);
        if (field.m_MetaFlags != 0)
            transfer.PopMetaFlag();
    }
}

// The command of an array or List<T> field: hands the field's array to the element function and
// stores it back after reading (and after remapping with write-back).
template <class TF>
void TransferField_LinearCollection(const SerializationCommandArguments& arguments,
                                    RuntimeSerializationCommandInfo& info)
{
    const bool hasData = info.m_Instance.m_Data != nullptr;
    LinearCollectionField collection(info.m_Instance, arguments.m_FieldInfo.m_Field);
    ArrayInfo array = hasData ? collection.GetArray() : ArrayInfo{nullptr, -1};
    if constexpr (kIsStreamedWrite<TF> || kIsRemap<TF>)
    {
        if (array.count == -1)
        {
            MonoClass* klass = arguments.m_FieldInfo.m_Class;
            array = ArrayInfo{scripting_array_new(klass, scripting_class_array_element_size(klass), 0), 0};
        }
    }
    RuntimeSerializationCommandInfo elementInfo = info;
    elementInfo.m_Array = &array;
    arguments.m_ElementCallback(arguments, elementInfo);
    bool store = false;
    if constexpr (kIsStreamedRead<TF> || kIsSafeRead<TF>)
        store = true;
    else if constexpr (kIsRemap<TF>)
        store = TransferOf<TF>(info).IsReadingPPtr();
    if (store && hasData && array.count != -1)
        collection.SetArray(array);
}

template <class TF>
void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    bool invoke = false;
    if constexpr (kIsStreamedWrite<TF>)
        invoke = arguments.m_BeforeSerialize;
    else if constexpr (kIsStreamedRead<TF> || kIsSafeRead<TF>)
        invoke = arguments.m_AfterDeserialize;
    else if constexpr (kIsRemap<TF>)
        invoke = arguments.m_BeforeSerialize || TransferOf<TF>(info).IsReadingPPtr();
    if (!invoke || info.m_Instance.m_Data == nullptr)
        return;
    // A value type's method is called on its raw data; the invocation logs what it throws.
    ScriptingInvocationNoArgs invocation(arguments.m_Method);
    invocation.target = static_cast<MonoObject*>(info.m_Instance.m_Data);
    invocation.secondFlag = info.m_Instance.m_IsObject;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}

// ---- Field selection and command emission

struct BuildSerializationCommandQueueArgs
{
    MonoClass* m_Class;
    const CommonScriptingClasses* m_CommonClasses;
    int32_t m_Depth;
    TransferRequestSignature m_Signature;
};

struct TransferField_Info
{
    MonoClassField* m_Field;
    MonoClass* m_FieldClass;
    MonoType* m_FieldType;
    int32_t m_TypeCode;
    int32_t m_Attributes;
    const char* m_Name;
    TransferRequestSignature m_Signature;
    int32_t m_MetaFlags; // TransferMetaFlags bits
    int32_t m_Depth;
    const CommonScriptingClasses* m_CommonClasses;
};

bool IsGenericList(MonoClass* klass)
{
    return klass != nullptr && Scripting::IsSystemCollectionsGenericList(klass);
}

std::string ClassDisplayName(MonoClass* klass)
{
    const char* nameSpace = scripting_class_get_namespace(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return std::string(nameSpace) + "::" + scripting_class_get_name(klass);
    return scripting_class_get_name(klass);
}

bool ShouldTransferField(SerializationCommandQueueBuilder& builder, MonoClass* klass, int depth,
                         TransferField_Info& field, const CommonScriptingClasses& common)
{
    field.m_MetaFlags = kScriptFieldMetaFlag;
    if ((field.m_Attributes &
         (kFieldAttributeStatic | kFieldAttributeInitOnly | kFieldAttributeNotSerialized)) != 0)
        return false;
    if (field.m_TypeCode == kTypeClass)
    {
        if (field.m_FieldClass == nullptr ||
            (common.multicastDelegate != nullptr &&
             scripting_class_is_subclass_of(field.m_FieldClass, common.multicastDelegate)))
            return false;
        if (field.m_FieldClass == klass && !(common.orvexEngineObject != nullptr &&
                                             scripting_class_is_subclass_of(klass, common.orvexEngineObject)))
            return false;
    }
    if (depth >= kMaxSerializationDepth &&
        (field.m_TypeCode == kTypeClass || field.m_TypeCode == kTypeSZArray ||
         IsGenericList(field.m_FieldClass)))
    {
        if (builder.m_DepthLimitReported)
            return false;
        int instanceID = 0;
        if (Thread::CurrentThreadIsMainThread())
        {
            ScriptingManager* manager = GetScriptingManagerPtr();
            MonoScript* script = manager ? manager->GetScriptManager().FindRuntimeScript(klass) : nullptr;
            instanceID = script ? script->GetInstanceID() : 0;
        }
        DebugStringToFile(
            Format("Serialization depth limit exceeded at '%s'. There may be an object composition "
                   "cycle in one or more of your serialized classes.",
                   ClassDisplayName(klass).c_str()),
            0, __FILE__, __LINE__, kLogModeError, instanceID);
        builder.m_DepthLimitReported = true;
        return false;
    }
    if (field.m_Name == nullptr || std::strchr(field.m_Name, '.') != nullptr)
        return false;
    if (Scripting::IsFieldFlagsPublic((uint32_t)field.m_Attributes))
        return true;
    if (common.serializePrivateVariables != nullptr &&
        scripting_class_has_attribute(klass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr &&
           scripting_field_has_attribute(klass, field.m_Field, common.serializeField);
}

// The type code of an enum's underlying type (4 to 11).
int EnumBaseTypeCode(MonoClass* enumClass)
{
    MonoType* base = scripting_class_enum_basetype(enumClass);
    return base ? scripting_type_get_type(base) : 0;
}

bool CanTransferTypeAsNestedObject(MonoClass* klass)
{
    if (klass == nullptr || (scripting_class_get_flags(klass) & kTypeAttributeSerializable) == 0 ||
        scripting_class_is_abstract(klass) || scripting_class_is_interface(klass))
        return false;
    MonoImage* image = scripting_class_get_image(klass);
    if (image == scripting_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

SerializationCommand MakeFieldCommand(const TransferField_Info& field, SerializationCommandFunction callback,
                                      int extraMetaFlags)
{
    SerializationCommand command;
    std::memset(&command, 0, sizeof(command));
    command.m_Callback = callback;
    StaticTransferFieldInfo& info = command.m_Arguments.m_FieldInfo;
    info.m_Field = field.m_Field;
    info.m_Name = field.m_Name;
    info.m_TypeName = field.m_FieldClass ? scripting_class_get_name(field.m_FieldClass) : "";
    info.m_FieldClass = field.m_FieldClass;
    info.m_FieldTypeCode = field.m_TypeCode;
    info.m_Offset = scripting_field_get_offset(field.m_Field);
    info.m_MetaFlags = field.m_MetaFlags | extraMetaFlags;
    info.m_Class = field.m_FieldClass;
    command.m_Arguments.m_TypeCode = field.m_TypeCode;
    return command;
}

SerializationCommand MakeCallbackCommand(SerializationCommandFunction callback, ScriptingMethodMono method,
                                         bool before)
{
    SerializationCommand command;
    std::memset(&command, 0, sizeof(command));
    command.m_Callback = callback;
    command.m_Arguments.m_Method = method;
    command.m_Arguments.m_BeforeSerialize = before;
    command.m_Arguments.m_AfterDeserialize = !before;
    return command;
}

template <class TF>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool baseClass);

template <class TF>
void EmitSerializationCommandsForManagedObjectField(const TransferField_Info& field,
                                                    SerializationCommandQueueBuilder& builder)
{
    if (!CanTransferTypeAsNestedObject(field.m_FieldClass))
        return;
    SerializationCommandQueueBuilder nested;
    nested.m_DepthLimitReported = builder.m_DepthLimitReported;
    const BuildSerializationCommandQueueArgs request = {field.m_FieldClass, field.m_CommonClasses,
                                                        field.m_Depth + 1, field.m_Signature};
    BuildSerializationCommandQueueFor<TF>(request, nested, false);
    if (field.m_Signature.m_ReferencesOnly != 0 && nested.m_Commands.empty())
        return;
    SerializationCommand command = MakeFieldCommand(field, &Transfer_ManagedObject<TF>, 0);
    command.m_Arguments.m_NestedCommandCount = (int32_t)nested.m_Commands.size();
    builder.Add(command);
    builder.Add(nested.m_Commands);
    if (nested.m_DepthLimitReported)
        builder.m_DepthLimitReported = true;
}

// The single-value command of a class field's declared class, or null.
template <class TF>
SerializationCommandFunction ValueCommandForClass(MonoClass* klass, const CommonScriptingClasses& c)
{
    if (klass == nullptr)
        return nullptr;
    if (klass == c.vector3)
        return &Transfer_Builtin<Vector3Tag, TF>;
    if (klass == c.vector2)
        return &Transfer_Builtin<Vector2Tag, TF>;
    if (klass == c.vector4)
        return &Transfer_Builtin<Vector4Tag, TF>;
    if (klass == c.rect)
        return &Transfer_Builtin<RectTag, TF>;
    if (klass == c.quaternion)
        return &Transfer_Builtin<QuaternionTag, TF>;
    if (klass == c.matrix4x4)
        return &Transfer_Builtin<Matrix4x4Tag, TF>;
    if (klass == c.bounds)
        return &Transfer_Builtin<AABBTag, TF>;
    if (klass == c.color)
        return &Transfer_Builtin<ColorTag, TF>;
    if (klass == c.color32)
        return &Transfer_Builtin<Color32Tag, TF>;
    if (klass == c.layerMask)
        return &Transfer_Builtin<BitField, TF>;
    return nullptr;
}

template <class TF> SerializationCommandFunction NumberCommand(int typeCode)
{
    switch (typeCode)
    {
    case kTypeBoolean:
    case kTypeU1:
        return &Transfer_Builtin_Align<UInt8, TF>;
    case kTypeChar:
    case kTypeU2:
        return &Transfer_Builtin_Align<UInt16, TF>;
    case kTypeI1:
        return &Transfer_Builtin_Align<SInt8, TF>;
    case kTypeI2:
        return &Transfer_Builtin_Align<SInt16, TF>;
    case kTypeI4:
        return &Transfer_Builtin<SInt32, TF>;
    case kTypeU4:
        return &Transfer_Builtin<UInt32, TF>;
    case kTypeI8:
        return &Transfer_Builtin<SInt64, TF>;
    case kTypeU8:
        return &Transfer_Builtin<UInt64, TF>;
    case kTypeR4:
        return &Transfer_Builtin<float, TF>;
    case kTypeR8:
        return &Transfer_Builtin<double, TF>;
    case kTypeString:
        return &Transfer_String<TF>;
    default:
        return nullptr;
    }
}

template <class TF>
void EmitSerializationCommandsForLinearCollectionOfManagedObjectsField(
    const TransferField_Info& field, MonoClass* elementClass, SerializationCommand& command,
    SerializationCommandQueueBuilder& builder)
{
    if (!CanTransferTypeAsNestedObject(elementClass))
        return;
    // A builder of its own: the depth message may appear once more for each such collection.
    SerializationCommandQueueBuilder nested;
    const BuildSerializationCommandQueueArgs request = {elementClass, field.m_CommonClasses,
                                                        field.m_Depth + 1, field.m_Signature};
    BuildSerializationCommandQueueFor<TF>(request, nested, false);
    if (field.m_Signature.m_ReferencesOnly != 0 && nested.m_Commands.empty())
        return;
    command.m_Arguments.m_ElementCallback = &Transfer_ManagedObject_ArrayElement<TF>;
    command.m_Arguments.m_NestedCommandCount = (int32_t)nested.m_Commands.size();
    command.m_Arguments.m_ElementTypeName = scripting_class_get_name(elementClass);
    builder.Add(command);
    builder.Add(nested.m_Commands);
}

// Arrays and lists of nested managed objects; collections of values, strings, references and
// native classes are left to their element commands, which this build does not have.
template <class TF>
void EmitSerializationCommandsForLinearCollectionField(const TransferField_Info& field,
                                                       SerializationCommandQueueBuilder& builder)
{
    const LinearCollectionField collection(GeneralMonoObject{true, nullptr, nullptr}, field.m_Field);
    MonoClass* elementClass = collection.GetElementClass();
    if (!collection.IsValid() || elementClass == nullptr)
        return;
    const int elementCode = scripting_type_get_type(scripting_class_get_type(elementClass));
    const CommonScriptingClasses& common = *field.m_CommonClasses;
    if (elementCode != kTypeValueType && elementCode != kTypeClass)
        return;
    if (ValueCommandForClass<TF>(elementClass, common) != nullptr || elementClass == common.animationCurve ||
        elementClass == common.gradient || elementClass == common.rectOffset ||
        elementClass == common.guiStyle ||
        (elementCode == kTypeClass && common.orvexEngineObject != nullptr &&
         scripting_class_is_subclass_of(elementClass, common.orvexEngineObject)))
        return;
    if (scripting_class_is_enum(elementClass))
    {
        const int baseCode = EnumBaseTypeCode(elementClass);
        if (baseCode == kTypeI4 || baseCode == kTypeU1)
            return;
        ErrorString(Scripting::ErrorMessageForUnsupportedEnumField(field.m_Field));
    }
    SerializationCommand command = MakeFieldCommand(field, &TransferField_LinearCollection<TF>, 0);
    command.m_Arguments.m_FieldInfo.m_Class = elementClass;
    command.m_Arguments.m_TypeCode = elementCode;
    EmitSerializationCommandsForLinearCollectionOfManagedObjectsField<TF>(field, elementClass, command,
                                                                          builder);
}

template <class TF>
void EmitSerializationCommandsForField(TransferField_Info& field, SerializationCommandQueueBuilder& builder)
{
    const CommonScriptingClasses& common = *field.m_CommonClasses;
    const bool referencesOnly = field.m_Signature.m_ReferencesOnly != 0;
    MonoClass* klass = field.m_FieldClass;
    if (field.m_TypeCode == kTypeSZArray || IsGenericList(klass))
    {
        EmitSerializationCommandsForLinearCollectionField<TF>(field, builder);
        return;
    }
    if (SerializationCommandFunction number = NumberCommand<TF>(field.m_TypeCode))
    {
        if (!referencesOnly)
        {
            const int extra = field.m_TypeCode == kTypeBoolean ? kBoolMetaFlag
                              : field.m_TypeCode == kTypeChar  ? kCharMetaFlag
                                                               : 0;
            builder.Add(MakeFieldCommand(field, number, extra));
        }
        return;
    }
    if (SerializationCommandFunction value = ValueCommandForClass<TF>(klass, common))
    {
        if (!referencesOnly)
            builder.Add(MakeFieldCommand(field, value, 0));
        return;
    }
    if (klass != nullptr && scripting_class_is_enum(klass))
    {
        const int baseCode = EnumBaseTypeCode(klass);
        if (baseCode == kTypeI4 || baseCode == kTypeU1)
        {
            if (!referencesOnly)
                builder.Add(MakeFieldCommand(field,
                                             baseCode == kTypeI4 ? &Transfer_Builtin<SInt32, TF>
                                                                 : &Transfer_Builtin_Align<UInt8, TF>,
                                             0));
            return;
        }
        ErrorString(Scripting::ErrorMessageForUnsupportedEnumField(field.m_Field));
    }
    // The native classes' forms belong with the native-class commands, which this build leaves out.
    else if (klass != nullptr && (klass == common.animationCurve || klass == common.gradient ||
                                  klass == common.rectOffset || klass == common.guiStyle))
        return;
    else if (field.m_TypeCode == kTypeClass && common.orvexEngineObject != nullptr &&
             scripting_class_is_subclass_of(klass, common.orvexEngineObject))
    {
        builder.Add(MakeFieldCommand(field, &Transfer_OrvexEngineObject<TF>, 0));
        return;
    }
    if (field.m_TypeCode == kTypeValueType || field.m_TypeCode == kTypeClass)
        EmitSerializationCommandsForManagedObjectField<TF>(field, builder);
}

// The most-derived implementation of a callback method, through a throw-away instance.
ScriptingMethodMono ResolveCallback(MonoClass* klass, ScriptingMethodMono method)
{
    if (method.method == nullptr)
        return ScriptingMethodMono();
    MonoObject* instance = scripting_object_new(klass);
    return instance ? scripting_object_get_virtual_method(instance, method) : ScriptingMethodMono();
}

template <class TF>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool baseClass)
{
    const CommonScriptingClasses& common = *request.m_CommonClasses;
    const bool receivesCallbacks =
        !baseClass && common.iSerializationCallbackReceiver != nullptr &&
        scripting_class_is_subclass_of(request.m_Class, common.iSerializationCallbackReceiver);
    if (receivesCallbacks)
    {
        const ScriptingMethodMono before = ResolveCallback(request.m_Class, common.onBeforeSerialize);
        if (before.method != nullptr)
            builder.Add(MakeCallbackCommand(&InvokeMethod<TF>, before, true));
    }

    MonoClass* parent = scripting_class_get_parent(request.m_Class);
    if (parent != nullptr && parent != common.vudiDoverezor && parent != common.scriptableObject &&
        parent != common.systemObject)
    {
        BuildSerializationCommandQueueArgs parentRequest = request;
        parentRequest.m_Class = parent;
        BuildSerializationCommandQueueFor<TF>(parentRequest, builder, true);
    }

    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(request.m_Class, fields);
    for (MonoClassField* monoField : fields)
    {
        TransferField_Info field;
        field.m_Field = monoField;
        field.m_FieldType = scripting_field_get_type(monoField);
        field.m_FieldClass = field.m_FieldType ? scripting_class_from_type(field.m_FieldType) : nullptr;
        field.m_TypeCode = field.m_FieldType ? scripting_type_get_type(field.m_FieldType) : 0;
        field.m_Attributes = (int32_t)scripting_field_get_flags(monoField);
        field.m_Name = scripting_field_get_name(monoField);
        field.m_Signature = request.m_Signature;
        field.m_MetaFlags = 0;
        field.m_Depth = request.m_Depth;
        field.m_CommonClasses = request.m_CommonClasses;
        if (ShouldTransferField(builder, request.m_Class, request.m_Depth, field, common))
            EmitSerializationCommandsForField<TF>(field, builder);
    }

    if (receivesCallbacks)
    {
        const ScriptingMethodMono after = ResolveCallback(request.m_Class, common.onAfterDeserialize);
        if (after.method != nullptr)
            builder.Add(MakeCallbackCommand(&InvokeMethod<TF>, after, false));
    }
}

template <class TF> TransferRequestSignature SignatureOf()
{
    return TransferRequestSignature{(uint8_t)TransferKind<TF>::kValue, (uint8_t)(kIsRemap<TF> ? 1 : 0)};
}

// Builds klass's queue for TF into builder; nothing without the scripting manager's classes.
template <class TF> void BuildQueue(MonoClass* klass, SerializationCommandQueueBuilder& builder)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return;
    const BuildSerializationCommandQueueArgs request = {klass, &manager->GetCommonClasses(), 0,
                                                        SignatureOf<TF>()};
    BuildSerializationCommandQueueFor<TF>(request, builder, false);
}

template <class TF>
void AddCachedQueue(CachedSerializationData& data, MonoClass* klass, bool& depthLimitReported)
{
    SerializationCommandQueueBuilder builder;
    builder.m_DepthLimitReported = depthLimitReported;
    BuildQueue<TF>(klass, builder);
    CachedSerializationData::Entry& entry = data.m_Entries[data.m_EntryCount];
    entry.m_Signature = SignatureOf<TF>();
    entry.m_Commands.assign(builder.m_Commands.begin(), builder.m_Commands.end());
    ++data.m_EntryCount;
    if (builder.m_DepthLimitReported)
        depthLimitReported = true;
}
} // namespace

const SerializationCommandArray* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthLimitReported)
{
    if (cache == nullptr)
        return nullptr;
    CachedSerializationData* data = cache->serializationCache.load(std::memory_order_acquire);
    while (data == nullptr)
    {
        CachedSerializationData* built = ORVEX_NEW_ALIGNED(CachedSerializationData, kMemMono, 16)();
        AddCachedQueue<StreamedBinaryRead<false>>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<StreamedBinaryWrite<false>>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<ProxyTransfer>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<RemapPPtrTransfer>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<SafeBinaryRead>(*built, cache->scriptClass, depthLimitReported);
        CachedSerializationData* expected = nullptr;
        if (cache->serializationCache.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            data = built;
        else
        {
            // Another thread published first: its queues serve.
            DeleteCachedSerializationData(built);
            data = cache->serializationCache.load(std::memory_order_acquire);
        }
    }
    for (int i = 0; i < data->m_EntryCount; ++i)
    {
        const CachedSerializationData::Entry& entry = data->m_Entries[i];
        if (entry.m_Signature.m_Kind == signature.m_Kind &&
            entry.m_Signature.m_ReferencesOnly == signature.m_ReferencesOnly)
            return &entry.m_Commands;
    }
    return nullptr;
}

void DeleteCachedSerializationData(CachedSerializationData* data)
{
    if (data == nullptr)
        return;
    ORVEX_DELETE(data, kMemMono);
}

template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    const TransferRequestSignature signature = SignatureOf<TransferFunction>();
    bool depthLimitReported = false;
    RuntimeSerializationCommandInfo info = {GeneralMonoObject{true, instance, klass}, nullptr, &transfer,
                                            nullptr};
    if (const SerializationCommandArray* commands = FindCommandsInCache(cache, signature, depthLimitReported))
    {
        RunSerializationCommands(commands->begin(), commands->end(), info);
        return;
    }
    // No cache, or an uncached kind: a queue for this call.
    SerializationCommandQueueBuilder temporary;
    BuildQueue<TransferFunction>(klass, temporary);
    RunSerializationCommands(temporary.m_Commands.begin(), temporary.m_Commands.end(), info);
}

template void TransferScriptingObject(StreamedBinaryRead<false>&, MonoObject*, MonoClass*,
                                      const MonoScriptCache*);
template void TransferScriptingObject(StreamedBinaryRead<true>&, MonoObject*, MonoClass*,
                                      const MonoScriptCache*);
template void TransferScriptingObject(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*,
                                      const MonoScriptCache*);
template void TransferScriptingObject(SafeBinaryRead&, MonoObject*, MonoClass*, const MonoScriptCache*);
template void TransferScriptingObject(ProxyTransfer&, MonoObject*, MonoClass*, const MonoScriptCache*);
template void TransferScriptingObject(RemapPPtrTransfer&, MonoObject*, MonoClass*, const MonoScriptCache*);

void RegisterManagedObjectSerialization()
{
    ScriptSerializationHooks& hooks = g_ScriptSerializationHooks;
    hooks.streamedRead = &TransferScriptingObject<StreamedBinaryRead<false>>;
    hooks.streamedReadSwapped = &TransferScriptingObject<StreamedBinaryRead<true>>;
    hooks.streamedWrite = &TransferScriptingObject<StreamedBinaryWrite<false>>;
    hooks.safeRead = &TransferScriptingObject<SafeBinaryRead>;
    hooks.proxy = &TransferScriptingObject<ProxyTransfer>;
    hooks.remap = &TransferScriptingObject<RemapPPtrTransfer>;
    hooks.deleteCachedSerializationData = &DeleteCachedSerializationData;
}

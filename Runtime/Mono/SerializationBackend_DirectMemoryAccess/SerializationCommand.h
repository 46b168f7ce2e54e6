#pragma once

// The records of a script class's command queues: one flat array of plain commands per transfer
// kind, run against a managed object by direct memory access at the fields' offsets. A command
// that owns N nested commands (a nested object, a collection's element class) is followed by
// them inline and takes them off the running cursor.

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdint>

struct CommonScriptingClasses;
struct ArrayInfo;
struct SerializationCommandArguments;
struct RuntimeSerializationCommandInfo;

// Where a command finds its fields: a managed object (header included), or the raw data of a
// value type inside another object or an array.
struct GeneralMonoObject
{
    bool m_IsObject;
    void* m_Data; // null when there is nothing to read (type-tree passes below an array element)
    MonoClass* m_Class;
};

// Managed field offsets count the object header, which raw value-type data lacks.
enum
{
    kMonoObjectHeaderSize = 2 * sizeof(void*)
};

inline char* FieldAddress(const GeneralMonoObject& instance, int offset)
{
    return static_cast<char*>(instance.m_Data) + offset -
           (instance.m_IsObject ? 0 : (int)kMonoObjectHeaderSize);
}

struct StaticTransferFieldInfo
{
    MonoClassField* m_Field;
    const char* m_Name;
    const char* m_TypeName; // the declared class's runtime name
    MonoClass* m_FieldClass;
    int32_t m_FieldTypeCode;
    int32_t m_Offset; // as the runtime reports it, header included
    // TransferMetaFlags as a plain word: the script flags (0x2000000) lie outside the enum's range.
    int32_t m_MetaFlags;
    MonoClass* m_Class; // the element class for a collection field
};

typedef void (*SerializationCommandFunction)(const SerializationCommandArguments& arguments,
                                             RuntimeSerializationCommandInfo& info);

struct SerializationCommandArguments
{
    StaticTransferFieldInfo m_FieldInfo;
    int32_t m_TypeCode;
    const char* m_ElementTypeName;
    SerializationCommandFunction m_ElementCallback;
    int32_t m_NestedCommandCount;
    ScriptingMethodMono m_Method;
    bool m_BeforeSerialize;
    bool m_AfterDeserialize;
};

// Plain data: copied bit for bit; fields a command does not use hold zero.
struct SerializationCommand
{
    SerializationCommandFunction m_Callback;
    SerializationCommandArguments m_Arguments;
};

struct SerializationCommandRange
{
    const SerializationCommand* m_First;
    const SerializationCommand* m_Next; // the command after the one being run
    const SerializationCommand* m_End;
};

struct RuntimeSerializationCommandInfo
{
    GeneralMonoObject m_Instance;
    SerializationCommandRange* m_Commands;
    void* m_Transfer;   // the transfer function of the command's instantiation
    ArrayInfo* m_Array; // set only while a collection command runs its element function
};

// The two-byte cache key of a queue.
struct TransferRequestSignature
{
    uint8_t m_Kind;
    uint8_t m_ReferencesOnly; // 1 only for the remapper: the queue keeps reference-reaching commands
};

enum TransferRequestKind
{
    kTransferRequestStreamedRead = 1,
    kTransferRequestStreamedReadSwapped = 2,
    kTransferRequestStreamedWrite = 3,
    kTransferRequestSafeRead = 5,
    kTransferRequestProxy = 6,
    kTransferRequestRemapPPtr = 7,
};

typedef dynamic_array<SerializationCommand> SerializationCommandArray;

struct SerializationCommandQueueBuilder
{
    SerializationCommandQueueBuilder();
    void Add(const SerializationCommand& command);
    void Add(const SerializationCommandArray& commands);

    SerializationCommandArray m_Commands;
    bool m_DepthLimitReported; // the depth-limit message was logged in this builder chain
};

// One step of a streamed queue flattened for its hot path: a plain value, string or reference
// moved inline at its offset from the object (also inside structs held in place), or a call of the
// queue's command for anything else.
struct StreamedStep
{
    uint8_t m_Kind;
    // A command step's instance is an object, not raw struct data; for a run of straight values,
    // bit i marks a value starting at the run's word i.
    uint8_t m_IsObject;
    // Steps of a fixed stream size next to each other form a run whose head checks the stream
    // once for all of them (StreamedStepRunRole); the head holds the run's steps and bytes.
    uint8_t m_RunRole;
    uint8_t m_RunSteps;
    int32_t m_Offset;   // from the object's start: the value, or a command step's instance data
    uint32_t m_Command; // a command step's index in the queue
    uint16_t m_RunBytes;
    MonoClass* m_Class; // a command step's instance class (null: the object's), a reference's class
    const void* m_Code; // where the streamed transfer runs this step; set once the queue is built
};

enum StreamedStepRunRole : uint8_t
{
    kStepAlone,
    kStepRunHead,
    kStepInRun,
};

// The queues of one script class, owned by its script cache; complete before it is published and
// unchanged afterwards.
struct CachedSerializationData
{
    enum
    {
        kMaxEntries = 7
    };
    struct Entry
    {
        TransferRequestSignature m_Signature;
        SerializationCommandArray m_Commands;
        // The streamed read's and write's queues as steps, closed by an end step; empty for the
        // other kinds.
        dynamic_array<StreamedStep> m_Steps;
    };
    CachedSerializationData();

    // The streamed read's and write's first steps (null: that kind runs through its commands),
    // first in the record: the one look-up each object's streamed transfer makes.
    const StreamedStep* m_StreamedSteps[2];
    int32_t m_EntryCount;
    Entry m_Entries[kMaxEntries];
};

// Runs commands [first, end) with the run information's instance and transfer; each command may
// move the cursor past the commands it owns.
inline void RunSerializationCommands(const SerializationCommand* first, const SerializationCommand* end,
                                     RuntimeSerializationCommandInfo& info)
{
    SerializationCommandRange range = {first, first, end};
    SerializationCommandRange* outer = info.m_Commands;
    info.m_Commands = &range;
    // The position is kept in a register: only a command that owns nested commands moves the
    // cursor, so only after one is it read back (a reload after every call would chain each
    // command to the store before it).
    const SerializationCommand* next = first;
    while (next != end)
    {
        const SerializationCommand* command = next;
        next = command + 1;
        range.m_Next = next;
        command->m_Callback(command->m_Arguments, info);
        if (command->m_Arguments.m_NestedCommandCount != 0)
            next = range.m_Next;
    }
    info.m_Commands = outer;
}

// "PPtr<$" + the class name + ">" in a buffer of kMonoPPtrTypeStringSize; a name too long for it is cut.
enum
{
    kMonoPPtrTypeStringSize = 128
};
char* CalculateMonoPPtrTypeString(char* buffer, MonoClass* klass);

// An object reference as the commands hand it to a transfer function.
struct MonoPPtr
{
    SInt32 m_InstanceID; // the referenced engine object; 0 for none
    char* m_TypeString;  // where the type string is composed; null: "PPtr<$>" stands
    MonoClass* m_Class;  // whose name goes into the type string
};

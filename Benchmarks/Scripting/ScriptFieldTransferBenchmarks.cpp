// Streamed write and read of the serialized fields of 10,000 script components (ten mixed fields:
// numbers, a string, a Vector3, a reference and a nested struct) through the script class's cached
// command queues (Orvex), beside the same values in a C++ struct with a templated Transfer through
// the same writer and reader (Native), and the uncached byte-swapping read (Swapped) that builds
// its queue for every object, on components of its own. NativeScattered is the native floor with each record allocated on its own
// between the components, for the share of the gap that is memory layout; OrvexPacked reads without
// going through the components, for the share that is reaching each instance through its component.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Benchmarks/Scripting/StreamedTransferBodies.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const int kComponentCount = 10000;

struct Span
{
    SInt32 from = 0;
    float length = 0;
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(length, "length");
    }
};

// The native floor: the same fields and stream form as MixedFields.
struct NativeMixedFields
{
    SInt32 count = 7;
    float speed = 2.5f;
    UInt8 active = 1;
    double weight = 0.125;
    std::string label = "mixed";
    Vector3f position;
    PPtr<Object> target;
    Span span;
    SInt16 small = 3;
    SInt64 big = 1LL << 40;

    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(active, "active");
        transfer.Align();
        transfer.Transfer(weight, "weight");
        transfer.Transfer(label, "label");
        transfer.Transfer(position, "position");
        transfer.Transfer(target, "target");
        transfer.Transfer(span, "span");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(big, "big");
    }
};

struct Scripts
{
    std::vector<VudiDoverezor*> behaviours;
    std::vector<NativeMixedFields> natives;
    // The same records one allocation each, made between the components: memory as scattered as theirs.
    std::vector<std::unique_ptr<NativeMixedFields>> scattered;
    bool ready = false;
};

void AddScripts(Scripts& scripts, MonoClass* klass, MonoObject* wrapper, int targetID)
{
    scripts.ready = true;
    for (int i = 0; i < kComponentCount; ++i)
    {
        Orvex::GameObject& gameObject = CreateGameObject("fields", "Transform", nullptr);
        std::string error;
        Orvex::Component* component = AddComponent(gameObject, "MixedFields", &error);
        if (component == nullptr)
            return;
        VudiDoverezor* behaviour = static_cast<VudiDoverezor*>(component);
        MonoObject* instance = behaviour->GetInstance();
        mono_field_set_value(instance, mono_class_get_field_from_name(klass, "target"), wrapper);
        scripts.behaviours.push_back(behaviour);
        NativeMixedFields native;
        native.target = PPtr<Object>(targetID);
        scripts.natives.push_back(native);
        scripts.scattered.emplace_back(new NativeMixedFields(native));
    }
}

// Made on first use, after the runtime has started (main starts it). The byte-swapping read
// has components of its own: what it reads from the unswapped stream is garbage, and the fields
// it leaves behind made the other reads that came after it in the same process take up to twice
// as long.
enum ScriptSet
{
    kSharedScripts,
    kSwappedScripts,
};
Scripts& GetScripts(ScriptSet set = kSharedScripts)
{
    static Scripts sets[2];
    static bool started = false;
    static MonoClass* klass = nullptr;
    static MonoObject* wrapper = nullptr;
    static int targetID = 0;
    if (!started)
    {
        started = true;
        RegisterManagedObjectSerialization();
        klass = mono_class_from_name(
            mono_assembly_get_image(mono_load_assembly_from_any_monopath("OrvexBenchmarkScripts.dll")),
            "OrvexBenchmarks", "MixedFields");
        if (klass == nullptr || CreateMonoScriptFromScriptingType(klass) == nullptr)
            klass = nullptr;
        else
        {
            Orvex::GameObject& target = CreateGameObject("target", "Transform", nullptr);
            wrapper = Scripting::ScriptingWrapperFor(&target);
            targetID = target.GetInstanceID();
        }
    }
    Scripts& scripts = sets[set];
    if (!scripts.ready && klass != nullptr)
        AddScripts(scripts, klass, wrapper, targetID);
    return scripts;
}

template <class TF> void TransferScript(TF& transfer, VudiDoverezor& behaviour)
{
    TransferScriptingObject(transfer, behaviour.GetInstance(), behaviour.GetClass(),
                            behaviour.GetScriptCache());
}

void WriteScripts(dynamic_array<UInt8>& bytes, Scripts& scripts)
{
    WriteStreamedBody(bytes,
                      [&](StreamedBinaryWrite<false>& writer)
                      {
                          for (VudiDoverezor* behaviour : scripts.behaviours)
                              TransferScript(writer, *behaviour);
                      });
}

NativeMixedFields& RecordOf(NativeMixedFields& record)
{
    return record;
}
NativeMixedFields& RecordOf(std::unique_ptr<NativeMixedFields>& record)
{
    return *record;
}

template <class Records> void WriteNatives(dynamic_array<UInt8>& bytes, Records& records)
{
    WriteStreamedBody(bytes,
                      [&](StreamedBinaryWrite<false>& writer)
                      {
                          for (auto& record : records)
                              RecordOf(record).Transfer(writer);
                      });
}

void BM_WriteScripts(benchmark::State& state)
{
    Scripts& scripts = GetScripts();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    for (auto _ : state)
        WriteScripts(bytes, scripts);
    state.SetItemsProcessed(state.iterations() * (int64_t)scripts.behaviours.size());
}
BENCHMARK(BM_WriteScripts)->Name("ScriptFieldsWrite/Orvex")->Unit(benchmark::kMicrosecond);

template <class Records, Records Scripts::*kRecords> void WriteNativeRecords(benchmark::State& state)
{
    Records& records = GetScripts().*kRecords;
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    for (auto _ : state)
        WriteNatives(bytes, records);
    state.SetItemsProcessed(state.iterations() * (int64_t)records.size());
}
typedef std::vector<NativeMixedFields> ContiguousRecords;
typedef std::vector<std::unique_ptr<NativeMixedFields>> ScatteredRecords;
BENCHMARK_TEMPLATE(WriteNativeRecords, ContiguousRecords, &Scripts::natives)
    ->Name("ScriptFieldsWrite/Native")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteNativeRecords, ScatteredRecords, &Scripts::scattered)
    ->Name("ScriptFieldsWrite/NativeScattered")
    ->Unit(benchmark::kMicrosecond);

template <bool kSwap> void ReadScripts(benchmark::State& state)
{
    Scripts& scripts = GetScripts(kSwap ? kSwappedScripts : kSharedScripts);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteScripts(bytes, scripts);
    for (auto _ : state)
    {
        ReadStreamedBody<kSwap>(bytes,
                                [&](StreamedBinaryRead<kSwap>& reader)
                                {
                                    for (VudiDoverezor* behaviour : scripts.behaviours)
                                        TransferScript(reader, *behaviour);
                                });
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)scripts.behaviours.size());
}
BENCHMARK_TEMPLATE(ReadScripts, false)->Name("ScriptFieldsRead/Orvex")->Unit(benchmark::kMicrosecond);

// The same read with each component's instance, class and script cache gathered into one packed
// array beforehand: the transfer without the line of each component it is reached through.
void ReadPackedScripts(benchmark::State& state)
{
    Scripts& scripts = GetScripts();
    struct Target
    {
        MonoObject* instance;
        MonoClass* klass;
        MonoScriptCache* cache;
    };
    std::vector<Target> targets;
    for (VudiDoverezor* behaviour : scripts.behaviours)
        targets.push_back(Target{behaviour->GetInstance(), behaviour->GetClass(), behaviour->GetScriptCache()});
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteScripts(bytes, scripts);
    for (auto _ : state)
    {
        ReadStreamedBody<false>(bytes,
                                [&](StreamedBinaryRead<false>& reader)
                                {
                                    for (const Target& target : targets)
                                        TransferScriptingObject(reader, target.instance, target.klass, target.cache);
                                });
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)targets.size());
}
BENCHMARK(ReadPackedScripts)->Name("ScriptFieldsRead/OrvexPacked")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadScripts, true)->Name("ScriptFieldsRead/Swapped")->Unit(benchmark::kMicrosecond);

template <class Records, Records Scripts::*kRecords> void ReadNativeRecords(benchmark::State& state)
{
    Scripts& scripts = GetScripts();
    Records& records = scripts.*kRecords;
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteNatives(bytes, records);
    for (auto _ : state)
    {
        ReadStreamedBody<false>(bytes,
                                [&](StreamedBinaryRead<false>& reader)
                                {
                                    for (auto& record : records)
                                        RecordOf(record).Transfer(reader);
                                });
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)records.size());
}
BENCHMARK_TEMPLATE(ReadNativeRecords, ContiguousRecords, &Scripts::natives)
    ->Name("ScriptFieldsRead/Native")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadNativeRecords, ScatteredRecords, &Scripts::scattered)
    ->Name("ScriptFieldsRead/NativeScattered")
    ->Unit(benchmark::kMicrosecond);
} // namespace

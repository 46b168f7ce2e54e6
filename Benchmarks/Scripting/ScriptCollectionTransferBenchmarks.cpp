// Streamed write and read of collection fields through the array commands (Orvex): a float[] of
// 10^6 elements and a List<string> of 10^4, beside a dynamic_array<float> and a vector of strings
// of the same bytes through the same writer and reader (Native). Bytes processed are reported, so
// the MB/s of a pair compare directly.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Benchmarks/Scripting/StreamedTransferBodies.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Each benchmark gets its data from one shared Collections and sends it through
// TransferCollection, whose two flags pick script or native storage and floats or strings. Setup
// gives both sides equal values, so the two runs of a pair differ only in how the collection is
// reached and copied. The float payload alone is 1,000,000 * 4 = 4,000,000 bytes.
const int kFloatCount = 1000000;
const int kStringCount = 10000;

struct Collections
{
    VudiDoverezor* floats = nullptr;
    VudiDoverezor* strings = nullptr;
    dynamic_array<float> nativeFloats{kMemDefault};
    std::vector<std::string> nativeStrings;
    bool ready = false;
};

// The MonoScript is made before AddComponent, which is given the class only by name. Null comes
// back when the class is not found, its script cannot be made or the component is not added; the
// error text is dropped.
VudiDoverezor* NewScript(MonoImage* image, const char* className)
{
    MonoClass* klass = mono_class_from_name(image, "OrvexBenchmarks", className);
    if (klass == nullptr || CreateMonoScriptFromScriptingType(klass) == nullptr)
        return nullptr;
    Orvex::GameObject& gameObject = CreateGameObject(className, "Transform", nullptr);
    std::string error;
    return static_cast<VudiDoverezor*>(AddComponent(gameObject, className, &error));
}

// Made on first use, after the runtime has started (main starts it).
Collections& GetCollections()
{
    static Collections c;
    if (c.ready)
        return c;
    // Set ahead of the work, so setup runs once even when it returns early.
    c.ready = true;
    RegisterManagedObjectSerialization();
    MonoImage* image =
        mono_assembly_get_image(mono_load_assembly_from_any_monopath("OrvexBenchmarkScripts.dll"));
    c.floats = NewScript(image, "FloatArrayField");
    c.strings = NewScript(image, "StringListField");
    if (c.floats == nullptr || c.strings == nullptr)
        return c;
    MonoArray* floats = mono_array_new(mono_domain_get(), mono_get_single_class(), kFloatCount);
    // Leaving the elements uninitialized is fine here because the loop below assigns every index.
    c.nativeFloats.resize_uninitialized(kFloatCount);
    for (int i = 0; i < kFloatCount; ++i)
    {
        // Both sides get the same value, such as 1.5 at index 3. Halves up to 499999.5 are exact
        // in a float.
        mono_array_set(floats, float, i, (float)i * 0.5f);
        c.nativeFloats[i] = (float)i * 0.5f;
    }
    MonoObject* instance = c.floats->GetInstance();
    // For a field of reference type, Mono takes the object pointer itself as the value, not the
    // address of a variable holding it.
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "values"),
                         floats);
    // A list of 10^4 strings of 12 to 16 characters, built through a streamed read of its own form.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    // Starting at 100000 keeps six digits up to 109999, so each string has 14 characters.
    for (int i = 0; i < kStringCount; ++i)
        c.nativeStrings.push_back("element-" + std::to_string(100000 + i));
    writer.Transfer(c.nativeStrings, "values");
    // Writing has to be completed before bytes.size() is taken as the end of the read below.
    writer.GetCachedWriter().CompleteWriting();
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> reader;
    reader.Init(0, nullptr, kMemTempAlloc).InitRead(source, 0, bytes.size());
    // The native vector's bytes are read as the whole body of the script object, which fills its
    // list without calling managed code from here.
    TransferScriptingObject(reader, c.strings->GetInstance(), c.strings->GetClass(),
                            c.strings->GetScriptCache());
    reader.GetCachedReader().End();
    return c;
}

// The type of transfer sets the direction: a writer takes the fields out of the instance, a reader
// stores into them.
template <class TF> void TransferScript(TF& transfer, VudiDoverezor& behaviour)
{
    TransferScriptingObject(transfer, behaviour.GetInstance(), behaviour.GetClass(),
                            behaviour.GetScriptCache());
}

// The script's collection, or the native container of the same bytes.
template <bool kScript, bool kFloats, class TF> void TransferCollection(Collections& c, TF& transfer)
{
    // These are plain ifs on constants, so all branches are compiled for every TF and must stay
    // valid for both the reader and the writer.
    if (kScript)
        TransferScript(transfer, kFloats ? *c.floats : *c.strings);
    else if (kFloats)
        transfer.Transfer(c.nativeFloats, "values");
    else
        transfer.Transfer(c.nativeStrings, "values");
}

template <bool kScript, bool kFloats> void WriteCollection(benchmark::State& state)
{
    // Fetched ahead of the timed loop, so the first benchmark to run does not count the setup.
    Collections& c = GetCollections();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    size_t size = 0;
    for (auto _ : state)
        size = WriteStreamedBody(bytes, [&](StreamedBinaryWrite<false>& writer)
                                 { TransferCollection<kScript, kFloats>(c, writer); });
    // The data does not change between iterations, so the size of the last body stands for all of
    // them.
    state.SetBytesProcessed(state.iterations() * (int64_t)size);
}

template <bool kScript, bool kFloats> void ReadCollection(benchmark::State& state)
{
    Collections& c = GetCollections();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // One untimed write supplies the input. The reads then store back the values the collection
    // already holds, leaving the shared data the same for later benchmarks.
    WriteStreamedBody(bytes, [&](StreamedBinaryWrite<false>& writer)
                      { TransferCollection<kScript, kFloats>(c, writer); });
    for (auto _ : state)
        ReadStreamedBody<false>(bytes, [&](StreamedBinaryRead<false>& reader)
                                { TransferCollection<kScript, kFloats>(c, reader); });
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

// The template arguments are kScript, then kFloats. Registration only records the function, so
// GetCollections is not reached until the benchmark runs.
BENCHMARK_TEMPLATE(WriteCollection, true, true)->Name("FloatArrayWrite/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteCollection, false, true)
    ->Name("FloatArrayWrite/Native")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCollection, true, true)->Name("FloatArrayRead/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCollection, false, true)->Name("FloatArrayRead/Native")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteCollection, true, false)
    ->Name("StringListWrite/Orvex")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteCollection, false, false)
    ->Name("StringListWrite/Native")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCollection, true, false)->Name("StringListRead/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCollection, false, false)
    ->Name("StringListRead/Native")
    ->Unit(benchmark::kMicrosecond);
} // namespace

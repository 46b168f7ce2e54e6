#include "PlatformDependent/Linux/MonoRuntime/MonoLiveness.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/profiler.h>
#include <mono/metadata/tokentype.h>

#include <mutex>
#include <unordered_set>
#include <vector>

struct MonoLivenessState
{
    MonoClass* filter;
    MonoLivenessCallback callback;
    void* userData;
    size_t batchSize;
    std::unordered_set<MonoObject*> visited;
    std::vector<MonoObject*> pending; // found, not yet delivered
    std::vector<MonoObject*> stack;   // found, fields not yet followed
};

namespace
{
bool IsReferenceType(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_CLASS:
    case MONO_TYPE_OBJECT:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY:
        return true;
    case MONO_TYPE_GENERICINST:
        return !mono_type_is_struct(type);
    default:
        return false; // strings hold no references; value types are not followed
    }
}

void Flush(MonoLivenessState& state)
{
    if (!state.pending.empty())
        state.callback(state.pending.data(), (int)state.pending.size(), state.userData);
    state.pending.clear();
}

void Push(MonoLivenessState& state, MonoObject* object)
{
    if (object == nullptr || !state.visited.insert(object).second)
        return;
    state.stack.push_back(object);
}

void FollowFields(MonoLivenessState& state, MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    if (state.filter != nullptr && mono_class_is_subclass_of(klass, state.filter, false))
    {
        state.pending.push_back(object);
        if (state.pending.size() >= state.batchSize)
            Flush(state);
    }
    if (mono_class_get_rank(klass) > 0)
    {
        MonoClass* element = mono_class_get_element_class(klass);
        if (mono_class_is_valuetype(element))
            return;
        MonoArray* array = reinterpret_cast<MonoArray*>(object);
        const uintptr_t length = mono_array_length(array);
        for (uintptr_t i = 0; i < length; ++i)
            Push(state, mono_array_get(array, MonoObject*, i));
        return;
    }
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(current, &iterator))
        {
            if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0 || !IsReferenceType(mono_field_get_type(field)))
                continue;
            Push(state, *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(object) + mono_field_get_offset(field)));
        }
    }
}

void Drain(MonoLivenessState& state)
{
    while (!state.stack.empty())
    {
        MonoObject* object = state.stack.back();
        state.stack.pop_back();
        FollowFields(state, object);
    }
}

// Static storage exists only for classes with a vtable, so the runtime's report of each vtable it
// makes is the list of classes a statics walk has to visit: the walk costs what the game has set up,
// not the thousands of types its assemblies define.
struct StaticRoots
{
    MonoVTable* vtable;
    std::vector<MonoClassField*> fields; // static, not literal, of reference type
};

struct StaticRootRegistry
{
    std::mutex lock;                      // vtables are made on any thread
    std::vector<MonoVTable*> reported;    // not yet looked at by a walk
    bool tracking = false;                // reports began before the runtime made its first vtable
    bool scannedAssemblies = false;       // without reports, one walk of every type definition
    std::vector<StaticRoots> roots;       // main thread (walks only)
    std::unordered_set<MonoClass*> known; // classes already in roots
};

StaticRootRegistry& GetStaticRootRegistry()
{
    static StaticRootRegistry* registry = new StaticRootRegistry(); // outlives every walk and report
    return *registry;
}

void OnVTableLoaded(MonoProfiler*, MonoVTable* vtable)
{
    StaticRootRegistry& registry = GetStaticRootRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.reported.push_back(vtable);
}

void AddStaticRootsOfClass(StaticRootRegistry& registry, MonoDomain* domain, MonoClass* klass, MonoVTable* vtable)
{
    // Generic definitions have no static storage of their own (nor a vtable: reported classes are
    // never one; arrays and generic instances have no type-definition token to ask about).
    if ((vtable == nullptr && mono_orvex_class_is_generic_definition(klass)) || !registry.known.insert(klass).second)
        return;
    StaticRoots roots = {vtable, {}};
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t flags = mono_field_get_flags(field);
        if ((flags & MONO_FIELD_ATTR_STATIC) != 0 && (flags & MONO_FIELD_ATTR_LITERAL) == 0 &&
            IsReferenceType(mono_field_get_type(field)))
            roots.fields.push_back(field);
    }
    if (roots.fields.empty())
        return;
    if (roots.vtable == nullptr)
        roots.vtable = mono_class_vtable(domain, klass);
    if (roots.vtable != nullptr)
        registry.roots.push_back(std::move(roots));
}

void ScanAssembly(void* assembly, void* userData)
{
    StaticRootRegistry& registry = *static_cast<StaticRootRegistry*>(userData);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    MonoDomain* domain = mono_domain_get();
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row < rows; ++row) // row 0 is the module's <Module> type
    {
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)(row + 1)))
            AddStaticRootsOfClass(registry, domain, klass, nullptr);
    }
}

void UpdateStaticRoots(StaticRootRegistry& registry)
{
    std::vector<MonoVTable*> reported;
    bool tracking;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        reported.swap(registry.reported);
        tracking = registry.tracking;
    }
    MonoDomain* domain = mono_domain_get();
    if (!tracking && !registry.scannedAssemblies)
    {
        // Reports started late (or never): vtables made before them are found by their types.
        registry.scannedAssemblies = true;
        mono_assembly_foreach(ScanAssembly, &registry);
    }
    for (MonoVTable* vtable : reported)
    {
        if (mono_vtable_domain(vtable) == domain)
            AddStaticRootsOfClass(registry, domain, mono_vtable_class(vtable), vtable);
    }
}
} // namespace

void mono_orvex_liveness_install()
{
    StaticRootRegistry& registry = GetStaticRootRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.tracking)
        return;
    MonoProfilerHandle handle = mono_profiler_create(nullptr);
    mono_profiler_set_vtable_loaded_callback(handle, OnVTableLoaded);
    // Only a runtime not yet started has made no vtable the reports would miss.
    registry.tracking = mono_get_root_domain() == nullptr;
}

MonoLivenessState* mono_orvex_liveness_calculation_begin(MonoClass* filter, int maxCount,
                                                         MonoLivenessCallback callback, void* userData)
{
    MonoLivenessState* state = new MonoLivenessState();
    state->filter = filter;
    state->callback = callback;
    state->userData = userData;
    state->batchSize = maxCount > 0 ? (size_t)maxCount : 1;
    return state;
}

void mono_orvex_liveness_calculation_from_root(MonoObject* root, MonoLivenessState* state)
{
    Push(*state, root);
    Drain(*state);
    // The caller follows what it is given before its next walk, so nothing may wait for the end.
    Flush(*state);
}

void mono_orvex_liveness_calculation_from_statics(MonoLivenessState* state)
{
    StaticRootRegistry& registry = GetStaticRootRegistry();
    UpdateStaticRoots(registry);
    for (const StaticRoots& roots : registry.roots)
    {
        for (MonoClassField* field : roots.fields)
        {
            MonoObject* value = nullptr;
            mono_field_static_get_value(roots.vtable, field, &value);
            Push(*state, value);
        }
        Drain(*state);
    }
    Flush(*state);
}

void mono_orvex_liveness_calculation_end(MonoLivenessState* state)
{
    Flush(*state);
    delete state;
}

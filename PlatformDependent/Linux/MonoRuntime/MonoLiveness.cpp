#include "PlatformDependent/Linux/MonoRuntime/MonoLiveness.h"

#include "Runtime/Mono/MonoIncludes.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/tokentype.h>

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

void WalkStaticsOfClass(MonoLivenessState& state, MonoDomain* domain, MonoClass* klass)
{
    // Generic definitions have no static storage of their own; classes not yet set up have none yet.
    if (mono_orvex_class_is_generic_definition(klass))
        return;
    MonoVTable* vtable = nullptr;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t flags = mono_field_get_flags(field);
        if ((flags & MONO_FIELD_ATTR_STATIC) == 0 || (flags & MONO_FIELD_ATTR_LITERAL) != 0 ||
            !IsReferenceType(mono_field_get_type(field)))
            continue;
        if (vtable == nullptr)
            vtable = mono_class_vtable(domain, klass);
        if (vtable == nullptr)
            return;
        MonoObject* value = nullptr;
        mono_field_static_get_value(vtable, field, &value);
        Push(state, value);
    }
}

void WalkAssembly(void* assembly, void* userData)
{
    MonoLivenessState& state = *static_cast<MonoLivenessState*>(userData);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
    MonoDomain* domain = mono_domain_get();
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row < rows; ++row) // row 0 is the module's <Module> type
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)(row + 1));
        if (klass != nullptr)
            WalkStaticsOfClass(state, domain, klass);
    }
    Drain(state);
}
} // namespace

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
}

void mono_orvex_liveness_calculation_from_statics(MonoLivenessState* state)
{
    mono_assembly_foreach(WalkAssembly, state);
}

void mono_orvex_liveness_calculation_end(MonoLivenessState* state)
{
    Flush(*state);
    delete state;
}

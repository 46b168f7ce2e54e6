/*
 * Carries the engine's scripting calls to the Mono runtime, mostly by forwarding to one mono_
 * function with the current domain filled in. Array, string and wrapper access skips the runtime
 * and adds byte offsets from g_ScriptingObjectLayout to the object's address, so
 * MeasureScriptingObjectLayout has to run, with a current domain, before the array helpers, and
 * MeasureScriptingWrapperLayout before the instance ID and cached pointer helpers. Method lookups
 * end in scripting_produce_method_from_backend, which pairs the runtime's handle with its instance
 * flag. A failed lookup gives null or ScriptingMethodMono::Null, which callers tell by its null
 * method.
 */
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include "PlatformDependent/Linux/MonoRuntime/MonoLiveness.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

const ScriptingMethodMono ScriptingMethodMono::Null = {nullptr, false};
// All offsets are zero and classInVTable is false until the measuring functions below fill them.
// Zero is also what the wrapper offsets return to when their fields cannot be found.
ScriptingObjectLayout g_ScriptingObjectLayout = {};
int g_MonoClassUserDataOffset = -1;

// Finds the offsets by creating one small array, one string and one boxed integer and comparing
// addresses inside them with the object's start. This keeps the runtime's object structures out of
// the engine's code, at the price of needing a current domain in which the three samples can be
// allocated.
void MeasureScriptingObjectLayout()
{
    MonoDomain* domain = mono_domain_get();
    // A length no header word holds by chance finds the array's count.
    const uintptr_t probeLength = 0x2A3B;
    MonoArray* array = mono_array_new(domain, mono_get_byte_class(), probeLength);
    char* base = reinterpret_cast<char*>(array);
    g_ScriptingObjectLayout.arrayData = (int)(mono_array_addr_with_size(array, 1, 0) - base);
    // Steps through the header one pointer-sized word at a time and stops before the elements.
    // With elements at 32 and 8-byte words, the offsets tried are 0, 8, 16 and 24. An arrayLength
    // still at 0 afterwards means no word matched, since the first word of an object is its
    // vtable.
    for (int offset = 0; offset + (int)sizeof(uintptr_t) <= g_ScriptingObjectLayout.arrayData;
         offset += (int)sizeof(uintptr_t))
        if (*reinterpret_cast<uintptr_t*>(base + offset) == probeLength)
            g_ScriptingObjectLayout.arrayLength = offset;
    Assert(g_ScriptingObjectLayout.arrayLength != 0);

    MonoString* string = mono_string_new(domain, "ab");
    g_ScriptingObjectLayout.stringChars =
        (int)(reinterpret_cast<char*>(mono_string_chars(string)) - reinterpret_cast<char*>(string));
    // The length is taken to be the 32-bit count directly in front of the characters; the check
    // below confirms it by reading 2 back for "ab".
    g_ScriptingObjectLayout.stringLength = g_ScriptingObjectLayout.stringChars - (int)sizeof(int32_t);
    Assert(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(string) +
                                       g_ScriptingObjectLayout.stringLength) == 2);

    int32_t value = 0;
    MonoObject* boxed = mono_value_box(domain, mono_get_int32_class(), &value);
    // The distance from a boxed object to its value is the size of the object header, which is
    // also where the first field of a plain object starts.
    g_ScriptingObjectLayout.objectData =
        (int)(reinterpret_cast<char*>(mono_object_unbox(boxed)) - reinterpret_cast<char*>(boxed));

    // The shortcut in scripting_object_get_class is switched on only if the first word of the
    // object's vtable is its class for the array, the string and the boxed integer alike. One
    // mismatch leaves it off, and the runtime is asked instead.
    bool classInVTable = true;
    for (MonoObject* object :
         {reinterpret_cast<MonoObject*>(array), reinterpret_cast<MonoObject*>(string), boxed})
        classInVTable =
            classInVTable && **reinterpret_cast<MonoClass***>(object) == mono_object_get_class(object);
    g_ScriptingObjectLayout.classInVTable = classInVTable;
}

// Looks up the two fields by name on the engine's base object class, so their order in the managed
// source does not matter. The offsets are filled together or not at all: a null class or one
// absent field clears both and returns false, so no stale offset from an earlier measurement
// survives.
bool MeasureScriptingWrapperLayout(MonoClass* engineObjectClass)
{
    MonoClassField* instanceID =
        engineObjectClass ? mono_class_get_field_from_name(engineObjectClass, "m_InstanceID") : nullptr;
    MonoClassField* cachedPtr =
        engineObjectClass ? mono_class_get_field_from_name(engineObjectClass, "m_CachedPtr") : nullptr;
    if (instanceID == nullptr || cachedPtr == nullptr)
    {
        g_ScriptingObjectLayout.wrapperInstanceID = 0;
        g_ScriptingObjectLayout.wrapperCachedPtr = 0;
        return false;
    }
    // The runtime counts a field's offset from the start of the object, header included, so the
    // wrapper helpers can add it straight to the object pointer.
    g_ScriptingObjectLayout.wrapperInstanceID = (int)mono_field_get_offset(instanceID);
    g_ScriptingObjectLayout.wrapperCachedPtr = (int)mono_field_get_offset(cachedPtr);
    return true;
}

namespace
{
// Gives a typed reference into an object at a byte offset. Nothing is checked: the object must not
// be null, and the offset must come from the measured layout and fit T.
template <class T> T& At(void* object, int offset)
{
    return *reinterpret_cast<T*>(static_cast<char*>(object) + offset);
}

// Whether the attributes hold one of the class; frees them.
bool HasAttributeAndFree(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    // The runtime gives null for a target without custom attributes, so there is nothing to search
    // or free.
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// Walks a class's own methods, in the runtime's order.
template <class Visit> void ForEachOwnMethod(MonoClass* klass, Visit visit)
{
    // The runtime keeps its place in this iterator, which has to start as null. Visit returns true
    // to go on and false to stop, so a search can end at its first match. Methods of base classes
    // are not visited.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        if (!visit(method))
            return;
}
} // namespace

// Classes.

MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name)
{
    return image ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

// Resolves through the mono manager once there is one. Before that, only the core library can be
// searched, since the runtime itself hands out its image; a class of another assembly gives null
// then. The manager takes the name first and the assembly last, the reverse of this function's
// order.
MonoClass* scripting_class_from_fullname(const char* assembly, const char* nameSpace, const char* name)
{
    if (MonoManager* manager = GetMonoManagerPtr())
        return manager->GetMonoClassWithAssemblyName(name, nameSpace, assembly);
    if (strcmp(assembly, kCorLibAssemblyName) == 0)
        return mono_class_from_name(mono_get_corlib(), nameSpace, name);
    return nullptr;
}

MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject)
{
    if (typeObject == nullptr)
        return nullptr;
    MonoType* type = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(typeObject));
    return type ? mono_class_from_mono_type(type) : nullptr;
}

MonoClass* scripting_class_from_type(MonoType* type)
{
    return mono_class_from_mono_type(type);
}
const char* scripting_class_get_name(MonoClass* klass)
{
    return mono_class_get_name(klass);
}
const char* scripting_class_get_namespace(MonoClass* klass)
{
    return mono_class_get_namespace(klass);
}
const char* scripting_class_get_assemblyname(MonoClass* klass)
{
    return mono_image_get_name(mono_class_get_image(klass));
}
MonoImage* scripting_class_get_image(MonoClass* klass)
{
    return mono_class_get_image(klass);
}
MonoType* scripting_class_get_type(MonoClass* klass)
{
    return mono_class_get_type(klass);
}
MonoClass* scripting_class_get_parent(MonoClass* klass)
{
    return mono_class_get_parent(klass);
}
uint32_t scripting_class_get_flags(MonoClass* klass)
{
    return mono_class_get_flags(klass);
}
int scripting_class_instance_size(MonoClass* klass)
{
    return mono_class_instance_size(klass);
}
MonoType* scripting_class_enum_basetype(MonoClass* klass)
{
    return mono_class_enum_basetype(klass);
}
bool scripting_class_is_generic(MonoClass* klass)
{
    return mono_orvex_class_is_generic_definition(klass);
}
bool scripting_class_is_valuetype(MonoClass* klass)
{
    return mono_class_is_valuetype(klass) != 0;
}
bool scripting_class_is_enum(MonoClass* klass)
{
    return mono_class_is_enum(klass) != 0;
}
bool scripting_class_is_abstract(MonoClass* klass)
{
    return mono_orvex_class_is_abstract(klass);
}
bool scripting_class_is_interface(MonoClass* klass)
{
    return mono_orvex_class_is_interface(klass);
}
bool scripting_class_is_subclass_of(MonoClass* klass, MonoClass* parent)
{
    // The last argument makes the runtime count implemented interfaces too, so parent may be an
    // interface as well as a base class.
    return mono_class_is_subclass_of(klass, parent, true) != 0;
}

bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attributeClass)
{
    return HasAttributeAndFree(mono_custom_attrs_from_class(klass), attributeClass);
}

// Appends to out without clearing it. A method whose signature cannot be loaded is left out, after
// scripting_produce_method_from_backend has logged the loader's error.
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& out)
{
    ForEachOwnMethod(klass,
                     [&](MonoMethod* method)
                     {
                         ScriptingMethodMono produced = scripting_produce_method_from_backend(method);
                         if (produced.method != nullptr)
                             out.push_back(produced);
                         return true;
                     });
}

void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& out)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        out.push_back(field);
}

MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}

ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name,
                                                         int argumentCount)
{
    return scripting_class_get_method_from_name_filter(klass, name, argumentCount, 0);
}

// Returns the first of the class's own methods that passes every test, in the runtime's order, so
// with overloads and an argumentCount of -1 the choice depends on that order. Base classes are not
// searched here; GetMethodWithSearchOptions walks them.
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name,
                                                                int argumentCount, int filter)
{
    ScriptingMethodMono found = ScriptingMethodMono::Null;
    ForEachOwnMethod(klass,
                     [&](MonoMethod* method)
                     {
                         const char* methodName = mono_method_get_name(method);
                         // Comparing the first characters spares a strcmp call for most names that
                         // differ.
                         if (methodName[0] != name[0] || strcmp(methodName, name) != 0)
                             return true;
                         MonoMethodSignature* signature =
                             static_cast<MonoMethodSignature*>(mono_orvex_method_signature(method));
                         // A method whose signature does not load is passed over silently, so one
                         // broken overload does not end the search for the others.
                         if (signature == nullptr)
                             return true;
                         const int parameters = (int)mono_signature_get_param_count(signature);
                         if (argumentCount != -1 && parameters != argumentCount)
                             return true;
                         // An open generic definition cannot be invoked without type arguments, so
                         // it is passed over; an inflated method already has them and stays a
                         // candidate.
                         if (!orvex_mono_method_is_inflated(method) && orvex_mono_method_is_generic(method))
                             return true;
                         if (filter != 0 &&
                             !MethodDescriptionMatchesSearchFilter(
                                 filter, mono_signature_is_instance(signature) != 0, parameters))
                             return true;
                         found = scripting_produce_method_from_backend(method);
                         return false;
                     });
    return found;
}

MonoObject* scripting_class_get_object(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // The type object belongs to the current domain, so the result should not be carried over into
    // another one.
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

int scripting_class_array_element_size(MonoClass* klass)
{
    // Asks for the size through the one-dimensional array class, which gives the space one element
    // takes inside an array: a pointer for a reference type, the unboxed value for a value type.
    return mono_array_element_size(mono_array_class_get(klass, 1));
}

int scripting_array_element_size(MonoClass* arrayClass)
{
    return mono_array_element_size(arrayClass);
}

MonoClass* FieldTypeOf(MonoClassField* field)
{
    return mono_class_from_mono_type(mono_field_get_type(field));
}

MonoClass* GetBuiltinScriptingClass(const char* name, bool optional)
{
    return GetBuiltinScriptingClass(name, kEngineNameSpace, optional);
}

// Gives null as long as there is no mono manager, whatever optional says; that flag is only passed
// on to the manager's own lookup.
MonoClass* GetBuiltinScriptingClass(const char* name, const char* nameSpace, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetBuiltinMonoClass(name, nameSpace, optional) : nullptr;
}

// Packs the class ID and the sealed flag into the class's single user data word. Bit 0 is always
// set, bit 1 is the sealed flag and the ID starts at bit 2: ID 50, sealed, becomes 200 | 2 | 1 =
// 203. Bit 0 keeps ID 0, not sealed, apart from a class that was never marked, whose word is 0.
void scripting_class_set_orvexclassinformation(MonoClass* klass, int classID, bool isSealed)
{
    const uintptr_t word = (uintptr_t)(((intptr_t)classID << 2) | (isSealed ? 2 : 0) | 1);
    mono_class_set_userdata(klass, word);
}

bool scripting_class_get_orvexclassinformation(MonoClass* klass, int& classID, bool& isSealed)
{
    // A null class is treated like an unmarked one: the result is false and both outputs keep
    // their old values.
    const intptr_t word = klass ? (intptr_t)mono_class_get_userdata(klass) : 0;
    if (word == 0)
        return false;
    // The word is signed, so the shift undoes the packing for negative IDs too. 203 >> 2 gives 50,
    // and 203 & 2 is nonzero, so the class is sealed.
    classID = (int)(word >> 2);
    isSealed = (word & 2) != 0;
    return true;
}

bool scripting_get_orvexclassinformation_from_systemtypeinstance(MonoObject* typeObject, int& classID,
                                                                 bool& isSealed)
{
    return scripting_class_get_orvexclassinformation(scripting_class_from_systemtypeinstance(typeObject),
                                                     classID, isSealed);
}

// Methods.

ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method)
{
    if (method == nullptr)
        return ScriptingMethodMono::Null;
    MonoMethodSignature* signature = static_cast<MonoMethodSignature*>(mono_orvex_method_signature(method));
    if (signature == nullptr)
    {
        Scripting::LogException(mono_loader_error_prepare_exception(mono_loader_get_last_error()), 0, "");
        return ScriptingMethodMono::Null;
    }
    return {method, mono_signature_is_instance(signature) != 0};
}

bool scripting_method_is_instance(ScriptingMethodMono method)
{
    return method.isInstance;
}
const char* scripting_method_get_name(ScriptingMethodMono method)
{
    return mono_method_get_name(method.method);
}
MonoClass* scripting_method_get_class(ScriptingMethodMono method)
{
    return mono_method_get_class(method.method);
}
int scripting_method_get_argument_count(ScriptingMethodMono method)
{
    return (int)mono_signature_get_param_count(mono_method_signature(method.method));
}
MonoType* scripting_method_get_returntype(ScriptingMethodMono method)
{
    return mono_signature_get_return_type(mono_method_signature(method.method));
}

// n counts from zero. The runtime offers only an iterator, so the loop runs n + 1 steps: for n = 2
// it fetches three types and keeps the third. An n past the last parameter gives null, and so does
// a negative n, for which the loop does not run.
MonoType* scripting_method_get_nth_argumenttype(ScriptingMethodMono method, int n)
{
    void* iterator = nullptr;
    MonoType* type = nullptr;
    MonoMethodSignature* signature = mono_method_signature(method.method);
    for (int i = 0; i <= n; ++i)
        if ((type = mono_signature_get_params(signature, &iterator)) == nullptr)
            return nullptr;
    return type;
}

// With an exception pointer, whatever the method throws is caught and stored there, and null is
// stored when nothing was thrown, so the caller need not clear it first. With a null pointer the
// runtime gets no place for the exception and does not catch it for the caller.
MonoObject* scripting_method_invoke(ScriptingMethodMono method, MonoObject* target, void** arguments,
                                    MonoException** exception)
{
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method.method, target, arguments, exception ? &thrown : nullptr);
    if (exception)
        *exception = reinterpret_cast<MonoException*>(thrown);
    return result;
}

bool scripting_method_has_attribute(ScriptingMethodMono method, MonoClass* attributeClass)
{
    return HasAttributeAndFree(mono_custom_attrs_from_method(method.method), attributeClass);
}

// Finds the override that the object's own class supplies for the method. The result is wrapped
// anew, so it carries the override's handle and may be Null if its signature does not load.
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, ScriptingMethodMono method)
{
    return scripting_produce_method_from_backend(mono_object_get_virtual_method(object, method.method));
}

// Opens the assembly from the first mono path that has it, then lets the manager search its image
// for a static method. Null when either the assembly or the manager is not there.
MonoMethod* mono_orvex_find_method(const char* assembly, const char* nameSpace, const char* className,
                                   const char* name)
{
    MonoAssembly* loaded = mono_load_assembly_from_any_monopath(assembly);
    MonoManager* manager = GetMonoManagerPtr();
    if (loaded == nullptr || manager == nullptr)
        return nullptr;
    return manager->FindStaticMonoMethod(mono_assembly_get_image(loaded), className, nameSpace, name);
}

MonoMethod* mono_reflection_method_get_method(MonoObject* methodObject)
{
    // The reflection method object's first field is the runtime's method handle.
    return At<MonoMethod*>(methodObject, g_ScriptingObjectLayout.objectData);
}

// Each filter bit that is set adds a condition, and all of them must hold; a filter of 0 accepts
// every method. Asking for instance-only and static-only together therefore matches nothing.
// kSearchThisClassOnly has no effect here, as it steers the walk in GetMethodWithSearchOptions.
bool MethodDescriptionMatchesSearchFilter(int filter, bool isInstance, int parameterCount)
{
    if ((filter & kSearchInstanceOnly) && !isInstance)
        return false;
    if ((filter & kSearchStaticOnly) && isInstance)
        return false;
    if ((filter & kSearchNoParameters) && parameterCount > 0)
        return false;
    return true;
}

namespace Scripting
{
// Looks at the class's own methods only and accepts any number of parameters; a null class gives
// Null, which lets the overload below pass on a failed class lookup unchecked.
ScriptingMethodMono GetMethod(MonoClass* klass, const char* name)
{
    return klass ? scripting_class_get_method_from_name_filter(klass, name, -1, 0)
                 : ScriptingMethodMono::Null;
}

ScriptingMethodMono GetMethod(const char* assembly, const char* nameSpace, const char* className,
                              const char* name)
{
    return GetMethod(scripting_class_from_fullname(assembly, nameSpace, className), name);
}

// Tries the class first and then its parents, so the most derived match wins and hides a base
// method of the same name. With kSearchThisClassOnly the loop ends after the first class, found or
// not.
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        ScriptingMethodMono found = scripting_class_get_method_from_name_filter(klass, name, -1, filter);
        if (found.method != nullptr || (filter & kSearchThisClassOnly))
            return found;
    }
    return ScriptingMethodMono::Null;
}
} // namespace Scripting

// Fields and types.

int scripting_field_get_offset(MonoClassField* field)
{
    return (int)mono_field_get_offset(field);
}
uint32_t scripting_field_get_token(MonoClassField* field)
{
    return mono_class_get_field_token(field);
}
MonoClassField* scripting_class_get_field_from_token(MonoClass* klass, uint32_t token)
{
    return mono_class_get_field(klass, token);
}
const char* scripting_field_get_name(MonoClassField* field)
{
    return mono_field_get_name(field);
}
MonoType* scripting_field_get_type(MonoClassField* field)
{
    return mono_field_get_type(field);
}
uint32_t scripting_field_get_flags(MonoClassField* field)
{
    return mono_field_get_flags(field);
}
// The low bits hold one access value, not separate flags, so it has to be compared as a whole:
// public is 6, which contains the bit of protected, 4. Flags of 0x16 mask to 6 and count as
// public. Values other than 1, 4 and 6 match none of the three tests.
bool IsMonoFieldPrivate(uint32_t flags)
{
    return (flags & 0xf) == 1;
}
bool IsMonoFieldProtected(uint32_t flags)
{
    return (flags & 0xf) == 4;
}
bool IsMonoFieldPublic(uint32_t flags)
{
    return (flags & 0xf) == 6;
}

bool IsMonoFieldPrivate(MonoClassField* field)
{
    return IsMonoFieldPrivate(mono_field_get_flags(field));
}
bool IsMonoFieldProtected(MonoClassField* field)
{
    return IsMonoFieldProtected(mono_field_get_flags(field));
}
bool IsMonoFieldPublic(MonoClassField* field)
{
    return IsMonoFieldPublic(mono_field_get_flags(field));
}
namespace Scripting
{
bool IsFieldFlagsPublic(uint32_t flags)
{
    return IsMonoFieldPublic(flags);
}
} // namespace Scripting

bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    return HasAttributeAndFree(mono_custom_attrs_from_field(klass, field), attributeClass);
}

MonoClass* scripting_field_get_parent(MonoClassField* field)
{
    return mono_field_get_parent(field);
}

// Value follows the runtime's convention: the address of the data for a value type field, the
// object pointer itself for a reference field. False means the class has no field of that name,
// and the object is then unchanged.
bool MonoSetObjectField(MonoObject* object, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (field == nullptr)
        return false;
    mono_field_set_value(object, field, value);
    return true;
}

int scripting_type_get_type(MonoType* type)
{
    return mono_type_get_type(type);
}
// The runtime allocates the string for this call, and the caller has to free it with the runtime's
// own free function.
char* scripting_type_get_name(MonoType* type)
{
    return mono_type_get_name(type);
}
MonoClass* scripting_type_get_class_or_element_class(MonoType* type)
{
    return mono_type_get_class(type);
}
MonoClass* mono_type_get_class_or_element_class(MonoType* type)
{
    return mono_type_get_class(type);
}

// Objects.

MonoObject* scripting_object_new(MonoClass* klass)
{
    return mono_object_new(mono_domain_get(), klass);
}
void scripting_object_init(MonoObject* object)
{
    mono_runtime_object_init(object);
}
// With the measured shortcut this is two pointer reads, object to vtable to class, in place of a
// call into the runtime.
MonoClass* scripting_object_get_class(MonoObject* object)
{
    if (g_ScriptingObjectLayout.classInVTable)
        return object != nullptr ? **reinterpret_cast<MonoClass***>(object) : nullptr;
    return mono_object_get_class(object);
}
int scripting_object_get_size(MonoObject* object)
{
    return (int)mono_object_get_size(object);
}
MonoArray* scripting_cast_object_to_array(MonoObject* object)
{
    return reinterpret_cast<MonoArray*>(object);
}
void* scripting_object_unbox(MonoObject* object)
{
    return mono_object_unbox(object);
}
MonoObject* scripting_value_box(MonoClass* klass, void* data)
{
    return mono_value_box(mono_domain_get(), klass, data);
}

// Runs the parameterless constructor declared by the object's own class and hands back what it
// throws. A class without one is left as allocated, with no error. Methods whose signature does
// not load are logged and passed over while searching.
void mono_runtime_object_init_exception(MonoObject* object, MonoException** exception)
{
    MonoClass* klass = mono_object_get_class(object);
    MonoMethod* constructor = nullptr;
    ForEachOwnMethod(klass,
                     [&](MonoMethod* method)
                     {
                         MonoMethodSignature* signature = mono_method_signature(method);
                         if (signature == nullptr)
                         {
                             ErrorString(Format("Error looking up signature for method %s.%s",
                                                mono_class_get_name(klass), mono_method_get_name(method)));
                             return true;
                         }
                         // Instance constructors are named ".ctor"; a static one is ".cctor" and
                         // does not match.
                         if (strcmp(mono_method_get_name(method), ".ctor") == 0 &&
                             mono_signature_get_param_count(signature) == 0)
                         {
                             constructor = method;
                             return false;
                         }
                         return true;
                     });
    // Cleared before the early returns below, so a caller sees null, not an old value, when no
    // constructor was run.
    if (exception)
        *exception = nullptr;
    if (constructor == nullptr)
        return;
    // Managed code may run only on a thread the runtime knows, so on any other the call is logged
    // and dropped.
    if (scripting_thread_current() == nullptr)
    {
        LogThreadNotAttached();
        return;
    }
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(constructor, object, nullptr, exception ? &thrown : nullptr);
    if (exception)
        *exception = reinterpret_cast<MonoException*>(thrown);
}

void scripting_object_invoke_default_constructor(MonoObject* object, MonoException** exception)
{
    mono_runtime_object_init_exception(object, exception);
}

namespace Scripting
{
void RuntimeObjectInitLogException(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoException* exception = nullptr;
    mono_runtime_object_init_exception(object, &exception);
    if (exception != nullptr)
        LogException(exception, 0, "");
}
} // namespace Scripting

// Accepts only a boxed bool. Null and every other type give false, so the result cannot tell a
// false value from a wrong type.
bool MonoObjectToBool(MonoObject* object)
{
    if (object == nullptr ||
        mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_BOOLEAN)
        return false;
    return *static_cast<uint8_t*>(mono_object_unbox(object)) != 0;
}

// Accepts only a boxed 32-bit signed integer. Null and other types give -1, which a boxed -1 gives
// as well.
int MonoObjectToInt(MonoObject* object)
{
    if (object == nullptr ||
        mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != MONO_TYPE_I4)
        return -1;
    return *static_cast<int32_t*>(mono_object_unbox(object));
}

// Arrays.

MonoArray* scripting_array_new(MonoClass* elementClass, int elementSize, uintptr_t length)
{
    return mono_array_new(mono_domain_get(), elementClass, length);
}
namespace
{
MonoArray* NewArrayOfRank(MonoClass* elementClass, uint32_t rank, uintptr_t* lengths)
{
    // The null stands for the lower bounds, so every dimension starts at index 0.
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, rank), lengths, nullptr);
}
} // namespace

MonoArray* scripting_array_new_2d(MonoClass* elementClass, int elementSize, uintptr_t length0,
                                  uintptr_t length1)
{
    uintptr_t lengths[] = {length0, length1};
    return NewArrayOfRank(elementClass, 2, lengths);
}

MonoArray* scripting_array_new_3d(MonoClass* elementClass, int elementSize, uintptr_t length0,
                                  uintptr_t length1, uintptr_t length2)
{
    uintptr_t lengths[] = {length0, length1, length2};
    return NewArrayOfRank(elementClass, 3, lengths);
}

MonoClass* scripting_array_class_get(MonoClass* elementClass, int rank)
{
    return mono_array_class_get(elementClass, (uint32_t)rank);
}
// Computes the address without a bounds check; the index must be below the array's length and
// elementSize must match the element type. With the data at 32, index 3 and size 4 give byte 44.
// The index is widened before multiplying so that large arrays do not overflow int.
void* scripting_array_element_ptr(MonoArray* array, int index, int elementSize)
{
    return static_cast<char*>(static_cast<void*>(array)) + g_ScriptingObjectLayout.arrayData +
           (intptr_t)index * elementSize;
}
uintptr_t scripting_array_length(MonoArray* array)
{
    return At<uintptr_t>(array, g_ScriptingObjectLayout.arrayLength);
}
// Treats a null array as empty, where scripting_array_length would read through the null pointer.
uintptr_t scripting_array_length_safe(MonoArray* array)
{
    return array ? scripting_array_length(array) : 0;
}

uintptr_t mono_array_length_safe(MonoArray* array)
{
    return scripting_array_length_safe(array);
}
uintptr_t mono_array_length_safe_wrapper(MonoArray* array)
{
    return scripting_array_length_safe(array);
}

namespace Scripting
{
// Elements of a reference array are pointers, so the step is the pointer size whatever T is. The
// address points into the managed array itself and is of use only while that array is alive.
template <class T> T** ReferenceElement(MonoArray* array, int index)
{
    return static_cast<T**>(scripting_array_element_ptr(array, index, sizeof(T*)));
}

MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, int index)
{
    return ReferenceElement<MonoObject>(array, index);
}
MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, int index)
{
    return ReferenceElement<MonoString>(array, index);
}
MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array)
{
    return ReferenceElement<MonoObject>(array, 0);
}
MonoString** GetScriptingArrayStringStartImpl(MonoArray* array)
{
    return ReferenceElement<MonoString>(array, 0);
}
MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, int index)
{
    return *ReferenceElement<MonoObject>(array, index);
}
MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, int index)
{
    return *ReferenceElement<MonoString>(array, index);
}
MonoObject* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, int index)
{
    return *ReferenceElement<MonoObject>(array, index);
}
void SetScriptingArrayObjectElementImpl(MonoArray* array, int index, MonoObject* value)
{
    *ReferenceElement<MonoObject>(array, index) = value;
}
void SetScriptingArrayStringElementImpl(MonoArray* array, int index, MonoString* value)
{
    *ReferenceElement<MonoString>(array, index) = value;
}
void SetScriptingArrayTypeElementImpl(MonoArray* array, int index, MonoObject* value)
{
    *ReferenceElement<MonoObject>(array, index) = value;
}

bool IsSystemCollectionsGenericList(MonoClass* klass)
{
    // The suffix in the name is the number of type parameters. Requiring the core library's image
    // keeps out a generic List that a script assembly declares itself.
    return klass != nullptr && strcmp(mono_class_get_name(klass), "List`1") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

// By name: the order of the list's own fields is the core library's choice.
bool GetListOfTFields(MonoClass* klass, ListOfTFields& out)
{
    if (!IsSystemCollectionsGenericList(klass))
        return false;
    out.items = mono_class_get_field_from_name(klass, "_items");
    out.size = mono_class_get_field_from_name(klass, "_size");
    out.version = mono_class_get_field_from_name(klass, "_version");
    // The three fields count only together: on false, out may be partly filled and must not be
    // used.
    return out.items != nullptr && out.size != nullptr && out.version != nullptr;
}

MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass)
{
    ListOfTFields fields;
    return GetListOfTFields(klass, fields) ? fields.items : nullptr;
}
} // namespace Scripting

// GC handles and collection.

void* scripting_liveness_calculation_begin(MonoClass* filter, int maxCount, ScriptingLivenessCallback callback,
                                           void* userData)
{
    return mono_orvex_liveness_calculation_begin(filter, maxCount, callback, userData);
}

void scripting_liveness_calculation_from_root(MonoObject* root, void* state)
{
    mono_orvex_liveness_calculation_from_root(root, static_cast<MonoLivenessState*>(state));
}

void scripting_liveness_calculation_from_statics(void* state)
{
    mono_orvex_liveness_calculation_from_statics(static_cast<MonoLivenessState*>(state));
}

void scripting_liveness_calculation_end(void* state)
{
    mono_orvex_liveness_calculation_end(static_cast<MonoLivenessState*>(state));
}

ScriptingGCHandle scripting_gchandle_new(MonoObject* object)
{
    // The second argument pins the object: the handle keeps it alive and at its address until
    // scripting_gchandle_free, so a handle that is not freed keeps its object for good.
    return mono_gchandle_new(object, true);
}
ScriptingGCHandle scripting_gchandle_weak_new(MonoObject* object)
{
    // Does not keep the object alive. The second argument lets the handle track the object through
    // finalization, so the target may still be returned after its finalizer was queued; once
    // collected, it is null.
    return mono_gchandle_new_weakref(object, true);
}
MonoObject* scripting_gchandle_get_target(ScriptingGCHandle handle)
{
    return mono_gchandle_get_target(handle);
}
void scripting_gchandle_free(ScriptingGCHandle handle)
{
    mono_gchandle_free(handle);
}
void scripting_gc_collect(int generation)
{
    mono_gc_collect(generation);
}
int scripting_gc_maxgeneration()
{
    return mono_gc_max_generation();
}

// Domain and threads.

MonoDomain* scripting_domain_get()
{
    return mono_domain_get();
}
MonoImage* scripting_get_corlib()
{
    return mono_get_corlib();
}
MonoThread* scripting_thread_current()
{
    // The runtime asserts when asked about a thread it does not know; the thread's domain tells.
    return mono_domain_get() != nullptr ? mono_thread_current() : nullptr;
}
MonoThread* scripting_thread_attach(MonoDomain* domain)
{
    return mono_thread_attach(domain);
}
void scripting_thread_detach(MonoThread* thread)
{
    mono_thread_detach(thread);
}
bool scripting_is_debugger_attached()
{
    return mono_is_debugger_attached() != 0;
}

// Tries the mono paths in their order and returns the first assembly that opens, so an earlier
// folder hides a file of the same name in a later one. Null when none of them opens.
MonoAssembly* mono_load_assembly_from_any_monopath(const char* fileName)
{
    for (const std::string& folder : MonoPathContainer::GetMonoPaths())
    {
        const std::string path = AppendPathName(folder, fileName);
        if (MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path.c_str()))
            return assembly;
    }
    return nullptr;
}

// Wrapper fields.

namespace Scripting
{
// A null wrapper reads as instance ID 0, and as a null pointer in
// GetCachedPtrFromScriptingWrapper. The two setters have no such check and need a real wrapper.
int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper)
{
    return wrapper ? At<int32_t>(wrapper, g_ScriptingObjectLayout.wrapperInstanceID) : 0;
}
void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID)
{
    At<int32_t>(wrapper, g_ScriptingObjectLayout.wrapperInstanceID) = instanceID;
}
void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper)
{
    return wrapper ? At<void*>(wrapper, g_ScriptingObjectLayout.wrapperCachedPtr) : nullptr;
}
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* object)
{
    At<void*>(wrapper, g_ScriptingObjectLayout.wrapperCachedPtr) = object;
}
} // namespace Scripting

// Writes both halves of the link between a managed wrapper and its native object: the ID and the
// direct pointer. The wrapper must not be null.
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const OrvexEngineObjectMemoryLayout& data)
{
    Scripting::SetInstanceIDOnScriptingWrapper(wrapper, data.instanceID);
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, data.cachedPtr);
}

namespace Scripting
{
MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    return MonoInstantiateScriptingWrapperForClassID(classID);
}
} // namespace Scripting

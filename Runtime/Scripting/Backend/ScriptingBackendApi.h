#pragma once

// The engine's one way into the managed runtime: classes, methods, fields, types, objects, arrays,
// GC handles, domain and threads. Everything else in the engine sees the runtime's handles as
// opaque pointers. A thread other than the main thread attaches to the runtime before calling any
// of these.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <vector>

typedef uint32_t ScriptingGCHandle; // 0: none

// A managed method and whether its signature takes a receiver.
struct ScriptingMethodMono
{
    MonoMethod* method;
    bool isInstance;

    static const ScriptingMethodMono Null;
};

// The search filter of the method look-ups by name.
enum ScriptingMethodSearchFilter
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchThisClassOnly = 8, // the base-class search stops at the class itself
};

// The engine's part of a wrapper: instance ID, then the native object.
struct OrvexEngineObjectMemoryLayout
{
    int32_t instanceID;
    void* cachedPtr;
};

// Byte offsets inside managed objects on this runtime, measured once (the 64-bit runtime does not
// keep the 32-bit layout). The wrapper offsets are known once the engine assembly is loaded.
struct ScriptingObjectLayout
{
    int arrayLength;       // uintptr element count of a one-dimensional array
    int arrayData;         // its first element
    int stringLength;      // int32 length in UTF-16 units
    int stringChars;       // first unit
    int objectData;        // first instance field of any object (the boxed payload)
    int wrapperInstanceID; // OrvexEngine.Object.m_InstanceID; 0 until the engine assembly loads
    int wrapperCachedPtr;  // OrvexEngine.Object.m_CachedPtr; 0 until the engine assembly loads
    // An object's first word leads to a record whose first word is the object's class; when so,
    // the class is read there rather than through the runtime's call (which switches GC state).
    bool classInVTable;
};
extern ScriptingObjectLayout g_ScriptingObjectLayout;
// Measures the runtime's layouts; the host calls it once the root domain exists.
void MeasureScriptingObjectLayout();
// Measures the wrapper's two fields from the engine's Object class; false when it lacks them.
bool MeasureScriptingWrapperLayout(MonoClass* engineObjectClass);

// Where the runtime keeps the engine's word inside a class record, read when the scripting manager
// is built; -1 on this runtime, whose word lives beside the record (read it through
// scripting_class_get_orvexclassinformation).
extern int g_MonoClassUserDataOffset;

// Classes.
MonoClass* scripting_class_from_name(MonoImage* image, const char* nameSpace, const char* name);
MonoClass* scripting_class_from_fullname(const char* assembly, const char* nameSpace, const char* name);
MonoClass* scripting_class_from_systemtypeinstance(MonoObject* typeObject);
MonoClass* scripting_class_from_type(MonoType* type);
const char* scripting_class_get_name(MonoClass* klass);
const char* scripting_class_get_namespace(MonoClass* klass);
const char* scripting_class_get_assemblyname(MonoClass* klass);
MonoImage* scripting_class_get_image(MonoClass* klass);
MonoType* scripting_class_get_type(MonoClass* klass);
MonoClass* scripting_class_get_parent(MonoClass* klass);
uint32_t scripting_class_get_flags(MonoClass* klass);
int scripting_class_instance_size(MonoClass* klass);
MonoType* scripting_class_enum_basetype(MonoClass* klass);
bool scripting_class_is_valuetype(MonoClass* klass);
bool scripting_class_is_enum(MonoClass* klass);
bool scripting_class_is_generic(MonoClass* klass); // a generic type definition
bool scripting_class_is_abstract(MonoClass* klass);
bool scripting_class_is_interface(MonoClass* klass);
// True also when the class is the parent itself.
bool scripting_class_is_subclass_of(MonoClass* klass, MonoClass* parent);
bool scripting_class_has_attribute(MonoClass* klass, MonoClass* attributeClass);
void scripting_class_get_methods(MonoClass* klass, std::vector<ScriptingMethodMono>& out);
void scripting_class_get_fields(MonoClass* klass, std::vector<MonoClassField*>& out);
MonoClassField* scripting_class_get_field_from_name(MonoClass* klass, const char* name);
ScriptingMethodMono scripting_class_get_method_from_name(MonoClass* klass, const char* name,
                                                         int argumentCount);
ScriptingMethodMono scripting_class_get_method_from_name_filter(MonoClass* klass, const char* name,
                                                                int argumentCount, int filter);
MonoObject* scripting_class_get_object(MonoClass* klass);
int scripting_class_array_element_size(MonoClass* klass);
int scripting_array_element_size(MonoClass* arrayClass);
MonoClass* FieldTypeOf(MonoClassField* field);
// The engine assembly's class ("OrvexEngine" namespace in the first form); logs when missing and
// not optional.
MonoClass* GetBuiltinScriptingClass(const char* name, bool optional);
MonoClass* GetBuiltinScriptingClass(const char* name, const char* nameSpace, bool optional);
// The engine class information word: class ID x 4, plus 2 when sealed, plus 1.
void scripting_class_set_orvexclassinformation(MonoClass* klass, int classID, bool isSealed);
bool scripting_class_get_orvexclassinformation(MonoClass* klass, int& classID, bool& isSealed);
bool scripting_get_orvexclassinformation_from_systemtypeinstance(MonoObject* typeObject, int& classID,
                                                                 bool& isSealed);

// Methods.
ScriptingMethodMono scripting_produce_method_from_backend(MonoMethod* method);
bool scripting_method_is_instance(ScriptingMethodMono method);
const char* scripting_method_get_name(ScriptingMethodMono method);
MonoClass* scripting_method_get_class(ScriptingMethodMono method);
int scripting_method_get_argument_count(ScriptingMethodMono method);
MonoType* scripting_method_get_returntype(ScriptingMethodMono method);
MonoType* scripting_method_get_nth_argumenttype(ScriptingMethodMono method, int n);
// arguments: the runtime's form (pointers to values, or the references themselves).
MonoObject* scripting_method_invoke(ScriptingMethodMono method, MonoObject* target, void** arguments,
                                    MonoException** exception);
bool scripting_method_has_attribute(ScriptingMethodMono method, MonoClass* attributeClass);
ScriptingMethodMono scripting_object_get_virtual_method(MonoObject* object, ScriptingMethodMono method);
bool MethodDescriptionMatchesSearchFilter(int filter, bool isInstance, int parameterCount);
// The named static method of an assembly found on the managed search paths; null when missing.
MonoMethod* mono_orvex_find_method(const char* assembly, const char* nameSpace, const char* className,
                                   const char* name);
MonoMethod* mono_reflection_method_get_method(MonoObject* methodObject);

namespace Scripting
{
ScriptingMethodMono GetMethod(MonoClass* klass, const char* name);
ScriptingMethodMono GetMethod(const char* assembly, const char* nameSpace, const char* className,
                              const char* name);
ScriptingMethodMono GetMethodWithSearchOptions(MonoClass* klass, const char* name, int filter);
} // namespace Scripting

// Fields and types.
int scripting_field_get_offset(MonoClassField* field);
const char* scripting_field_get_name(MonoClassField* field);
MonoType* scripting_field_get_type(MonoClassField* field);
uint32_t scripting_field_get_flags(MonoClassField* field);
// The field's metadata token; a generic class's instantiations share their definition's tokens.
uint32_t scripting_field_get_token(MonoClassField* field);
MonoClassField* scripting_class_get_field_from_token(MonoClass* klass, uint32_t token);
bool IsMonoFieldPrivate(uint32_t flags);
bool IsMonoFieldProtected(uint32_t flags);
bool IsMonoFieldPublic(uint32_t flags);
bool IsMonoFieldPrivate(MonoClassField* field);
bool IsMonoFieldProtected(MonoClassField* field);
bool IsMonoFieldPublic(MonoClassField* field);
bool scripting_field_has_attribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
MonoClass* scripting_field_get_parent(MonoClassField* field);
namespace Scripting
{
bool IsFieldFlagsPublic(uint32_t flags);
}
bool MonoSetObjectField(MonoObject* object, const char* name, void* value);
int scripting_type_get_type(MonoType* type);
char* scripting_type_get_name(MonoType* type); // released with mono_free
MonoClass* scripting_type_get_class_or_element_class(MonoType* type);
MonoClass* mono_type_get_class_or_element_class(MonoType* type);

// Objects.
MonoObject* scripting_object_new(MonoClass* klass);
void scripting_object_init(MonoObject* object);
MonoClass* scripting_object_get_class(MonoObject* object);
int scripting_object_get_size(MonoObject* object);
MonoArray* scripting_cast_object_to_array(MonoObject* object);
void* scripting_object_unbox(MonoObject* object);
MonoObject* scripting_value_box(MonoClass* klass, void* data);
// Runs the class's own parameterless constructor; none declared leaves exception null.
void scripting_object_invoke_default_constructor(MonoObject* object, MonoException** exception);
void mono_runtime_object_init_exception(MonoObject* object, MonoException** exception);
namespace Scripting
{
// Runs the default constructor and logs what it throws; nothing for null.
void RuntimeObjectInitLogException(MonoObject* object);
} // namespace Scripting
bool MonoObjectToBool(MonoObject* object);
int MonoObjectToInt(MonoObject* object); // -1 for null or not a boxed int32

// Arrays (one-dimensional).
MonoArray* scripting_array_new(MonoClass* elementClass, int elementSize, uintptr_t length);
MonoArray* scripting_array_new_2d(MonoClass* elementClass, int elementSize, uintptr_t length0,
                                  uintptr_t length1);
MonoArray* scripting_array_new_3d(MonoClass* elementClass, int elementSize, uintptr_t length0,
                                  uintptr_t length1, uintptr_t length2);
MonoClass* scripting_array_class_get(MonoClass* elementClass, int rank);
void* scripting_array_element_ptr(MonoArray* array, int index, int elementSize);
uintptr_t scripting_array_length(MonoArray* array);
uintptr_t scripting_array_length_safe(MonoArray* array); // 0 for null
// The forms the generated internal calls use (the runtime's own mono_array_length serves too).
uintptr_t mono_array_length_safe(MonoArray* array);
uintptr_t mono_array_length_safe_wrapper(MonoArray* array);
namespace Scripting
{
MonoObject** GetScriptingArrayObjectElementImpl(MonoArray* array, int index);
MonoString** GetScriptingArrayStringElementImpl(MonoArray* array, int index);
MonoObject** GetScriptingArrayObjectStartImpl(MonoArray* array);
MonoString** GetScriptingArrayStringStartImpl(MonoArray* array);
MonoObject* GetScriptingArrayObjectElementNoRefImpl(MonoArray* array, int index);
MonoString* GetScriptingArrayStringElementNoRefImpl(MonoArray* array, int index);
MonoObject* GetScriptingArrayTypeElementNoRefImpl(MonoArray* array, int index);
// Plain stores: the non-moving collector needs no write barrier.
void SetScriptingArrayObjectElementImpl(MonoArray* array, int index, MonoObject* value);
void SetScriptingArrayStringElementImpl(MonoArray* array, int index, MonoString* value);
void SetScriptingArrayTypeElementImpl(MonoArray* array, int index, MonoObject* value);
// The core library's List`1: its element array, item count (int32) and version (int32) fields.
bool IsSystemCollectionsGenericList(MonoClass* klass);
struct ListOfTFields
{
    MonoClassField* items;
    MonoClassField* size;
    MonoClassField* version;
};
// False for any other class, or a list class lacking one of the three.
bool GetListOfTFields(MonoClass* klass, ListOfTFields& out);
MonoClassField* BackingArrayFieldForListOfT(MonoClass* klass);
} // namespace Scripting

// GC handles and collection.
ScriptingGCHandle scripting_gchandle_new(MonoObject* object);
ScriptingGCHandle scripting_gchandle_weak_new(MonoObject* object);
MonoObject* scripting_gchandle_get_target(ScriptingGCHandle handle);
void scripting_gchandle_free(ScriptingGCHandle handle);
void scripting_gc_collect(int generation);
int scripting_gc_maxgeneration();

// The liveness walk: objects of the filter class (or derived) reachable from the loaded
// assemblies' static fields or from given roots, delivered in batches of at most maxCount.
typedef void (*ScriptingLivenessCallback)(MonoObject** objects, int count, void* userData);
void* scripting_liveness_calculation_begin(MonoClass* filter, int maxCount, ScriptingLivenessCallback callback,
                                           void* userData);
void scripting_liveness_calculation_from_root(MonoObject* root, void* state);
void scripting_liveness_calculation_from_statics(void* state);
void scripting_liveness_calculation_end(void* state);

// Domain and threads.
MonoDomain* scripting_domain_get();
MonoImage* scripting_get_corlib();
MonoThread* scripting_thread_current(); // null when the thread is not attached
MonoThread* scripting_thread_attach(MonoDomain* domain);
void scripting_thread_detach(MonoThread* thread);
bool scripting_is_debugger_attached();
MonoAssembly* mono_load_assembly_from_any_monopath(const char* fileName);

// Wrapper fields.
namespace Scripting
{
int GetInstanceIDFromScriptingWrapper(MonoObject* wrapper); // 0 for null
void SetInstanceIDOnScriptingWrapper(MonoObject* wrapper, int instanceID);
void* GetCachedPtrFromScriptingWrapper(MonoObject* wrapper); // null for null
void SetCachedPtrOnScriptingWrapper(MonoObject* wrapper, void* object);
} // namespace Scripting
void SetReferenceDataOnScriptingWrapper(MonoObject* wrapper, const OrvexEngineObjectMemoryLayout& data);
namespace Scripting
{
// A new managed object of the class registered for the engine class ID, no constructor run.
MonoObject* InstantiateScriptingWrapperForClassID(int classID);
inline MonoObject* ScriptingObjectNULL(MonoClass* klass)
{
    return nullptr;
}
inline MonoObject* ScriptingObjectNULL(MonoClass* klass, const char* message)
{
    return nullptr;
}
} // namespace Scripting

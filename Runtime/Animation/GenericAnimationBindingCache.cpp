/*
 * Resolves animation bindings to live values and reads or writes them. CreateGenericBinding
 * reduces names to hashes or provider-defined numbers, and the bind methods later turn such a
 * record into a BoundCurve, through a custom provider or through a table of hashed field paths and
 * offsets. Tables are built from a type tree on the first bind of a class and reused for its other
 * objects; those of scripts are dropped when the script domain reloads. The get and set functions
 * then work from the BoundCurve alone, choosing the access by its targetType. The shared cache
 * exists only between its initialize and cleanup functions.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
GenericAnimationBindingCache* s_Cache = nullptr;

const int kMonoScriptClassID = 115;
const int kScriptClassID = 114;
const int kAnimatorClassID = 95;
const int kGameObjectClassID = 1;
const int kClassReferenceKind = 18; // the managed runtime's kind of a class-typed field
const UInt32 kExcludedFromAnimation = 0x800000;
const UInt32 kShownAsBool = 0x100;
const AwakeFromLoadMode kAwakeFromAnimation = (AwakeFromLoadMode)16;

// Continues a CRC whose final inversion is still pending, so a parent's state can be carried on
// into its children. The start value 0xFFFFFFFF means nothing has been hashed yet and suppresses
// the separator: "a" followed by "b" hashes as "a.b", not ".a.b". Callers store ~running, the
// finished hash.
UInt32 Extend(UInt32 running, const char* separator, const char* name)
{
    if (running != 0xFFFFFFFFu)
        running = kinetra::crc32_table::Update(running, separator, 1);
    return kinetra::crc32_table::Update(running, name, std::strlen(name));
}

UInt32 HashOf(const std::string& text)
{
    return kinetra::crc32(text.data(), text.size());
}

// Values within 0.001 of zero count as false, so 0.0005 is false while 0.5 and -1 are true. NaN
// fails both comparisons and is false too.
bool AsBool(float value)
{
    return value > 0.001f || value < -0.001f;
}

// The exclusion flag wins over the type. A UInt8 is taken only when flagged as a bool, so plain
// byte fields, like integers and strings, stay unbound.
int GetTypeTreeBindType(const TypeTreeIterator& node)
{
    const UInt32 flags = node->m_MetaFlag;
    if (flags & kExcludedFromAnimation)
        return kUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "UInt8") == 0 && (flags & kShownAsBool))
        return kBindFloatToBool;
    return kUnbound;
}

// Walks the tree depth first and adds an entry for each field a curve can drive. The hash state is
// passed by value, so siblings all continue from their parent's path rather than from each
// other's.
void GenerateBindingRecurse(const TypeTreeIterator& node, bool directChild, MonoClass* scriptClass, UInt32 running,
                            std::vector<CachedBinding>& out)
{
    running = Extend(running, ".", node.Name());
    const SInt64 stored = node.ByteOffset();
    const bool hasOffset = stored != -1;
    // Bit 31 marks an offset inside the managed instance and the low 31 bits are the offset
    // itself: 0x80000018 means byte 24 of the instance. -1 has that bit set as well, so it must be
    // ruled out first.
    const bool inInstance = hasOffset && (stored & 0x80000000) != 0;
    const SInt32 offset = hasOffset ? (SInt32)(stored & 0x7FFFFFFF) : -1;
    const int bindType = GetTypeTreeBindType(node);
    if (scriptClass != nullptr)
    {
        // For a script only managed fields are recorded, because BindScript adds the offset to the
        // managed instance; an offset into the native component would point at the wrong memory.
        if (inInstance && (bindType == kBindFloat || bindType == kBindFloatToBool))
            out.push_back({~running, offset, bindType, -1});
        else if (directChild)
        {
            // Object references are looked up by name on the script class itself, which works only
            // for top-level fields; a nested name would belong to another class. The offset comes
            // from the scripting runtime here, not from the type tree.
            MonoClassField* field = scripting_class_get_field_from_name(scriptClass, node.Name());
            MonoType* type = field != nullptr ? scripting_field_get_type(field) : nullptr;
            if (type != nullptr && scripting_type_get_type(type) == kClassReferenceKind)
            {
                const int classID = Scripting::GetClassIDFromScriptingClass(scripting_type_get_class_or_element_class(type));
                // The class ID becomes the bind result in BindFromTable, where -1 would read as
                // kNotBound. References to classes with ID 0 or to scripts get no entry.
                if (classID != 0 && classID != kScriptClassID && classID != -1)
                    out.push_back({~running, scripting_field_get_offset(field), kBindScriptObjectReference, classID});
            }
        }
    }
    else if (hasOffset && !inInstance && bindType != kUnbound)
        out.push_back({~running, offset, bindType, -1});
    // Children are visited even when the node itself gave no entry, since a struct has no bind
    // type but its members may.
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        GenerateBindingRecurse(child, false, scriptClass, running, out);
}

// Gives null when the reference resolves to nothing or to an object that is not a script, so the
// cast is reached only after the class check.
MonoScript* ResolveScript(const GenericBinding& binding)
{
    Object* script = binding.script;
    if (script == nullptr || !Object::IsDerivedFromClassID(script->GetClassID(), kMonoScriptClassID))
        return nullptr;
    return reinterpret_cast<MonoScript*>(script);
}

// The component of the binding's class on the target's game object (114: the one running the script).
Orvex::Component* FindBoundComponent(const GenericBinding& binding, Transform& target)
{
    Orvex::GameObject& go = target.GetGameObject();
    if (binding.classID == kScriptClassID)
        return GetComponentWithScript(go, kScriptClassID, ResolveScript(binding));
    return go.QueryComponentImplementation(binding.classID);
}

// Fills the curve from the table's entry of the attribute; the bind result.
int BindFromTable(const CachedComponentBindings& table, const GenericBinding& binding, Object& owner, char* base,
                  BoundCurve& bound)
{
    // The table must describe the object that base points to: the managed instance for a script,
    // the component itself for a built-in class.
    const CachedBinding* entry = FindCachedBinding(table, binding.attribute);
    if (entry == nullptr)
    {
        bound.targetType = kUnbound;
        return kNotBound;
    }
    bound.targetObject = &owner;
    bound.targetPtr = base + entry->offset;
    bound.targetType = entry->bindType;
    if (!binding.isPPtrCurve && entry->bindType == kBindFloatToBool)
        return kBoundAsBool;
    if (!binding.isPPtrCurve && entry->bindType == kBindFloat)
        return kBoundAsFloat;
    // A reference curve reports the class its objects must have instead of a value code.
    if (binding.isPPtrCurve && entry->bindType == kBindScriptObjectReference)
        return entry->pptrClassID;
    // A float curve on a reference field or a reference curve on a value field.
    bound.targetPtr = nullptr;
    // The target was filled in before the curve kind was checked, so it is cleared again;
    // otherwise a failed bind would leave a usable address behind.
    bound.targetObject = nullptr;
    bound.targetType = kUnbound;
    return kNotBound;
}

void DidReloadDomainCallback()
{
    if (s_Cache != nullptr)
        s_Cache->DidReloadDomain();
}

// Its constructor hands over the start and shutdown functions during static initialization;
// nothing else refers to the object.
static RegisterRuntimeInitializeAndCleanup s_RegisterBindingCache(InitializeGenericAnimationBindingCache,
                                                                   CleanupGenericAnimationBindingCache, 0);
} // namespace

void CreateGenericBinding(const std::string& path, int classID, int scriptInstanceID, const std::string& attribute,
                          bool pptrCurve, GenericBinding& outBinding)
{
    outBinding.path = HashOf(path);
    outBinding.attribute = HashOf(attribute);
    outBinding.classID = (UInt16)classID;
    outBinding.isPPtrCurve = pptrCurve ? 1 : 0;
    outBinding.customType = 0;
    Object* script = PPtr<Object>(scriptInstanceID);
    // The ID is kept only if it resolves to an object now; otherwise the binding carries no
    // script.
    outBinding.script = PPtr<Object>(script != nullptr ? scriptInstanceID : 0);
    if (classID == kAnimatorClassID && !pptrCurve)
    {
        // The lookup goes by the hash, which is then replaced by the muscle's index. From here on
        // the attribute can be understood only together with customType, and the early return
        // keeps providers from claiming the curve as well.
        const int muscle = kinetra::animation::FindMuscleIndex(outBinding.attribute);
        if (muscle != -1)
        {
            outBinding.attribute = (UInt32)muscle;
            outBinding.customType = kBindMuscle;
            return;
        }
    }
    // Without a cache, or when no provider claims the name, customType stays 0 and the attribute
    // stays a plain name hash, to be looked up in a field table at bind time.
    if (s_Cache != nullptr)
        s_Cache->GenerateCustomBinding(attribute, pptrCurve, outBinding);
}

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_CustomBindingCandidates(nullptr)
    , m_CandidateCount(0)
    , m_CandidateCapacity(0)
    , m_ScriptBindingCache(nullptr)
    , m_ScriptCount(0)
    , m_ScriptCapacity(0)
    , m_IsActiveHash(HashOf("m_IsActive"))
{
    // Null is meaningful in both arrays: no provider for that type, and no table built yet for
    // that class.
    std::fill(m_CustomBindings, m_CustomBindings + kBindCustomTypeCount, nullptr);
    std::fill(m_ComponentBindingCache, m_ComponentBindingCache + kObjectClassIDCount, nullptr);
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    for (CachedComponentBindings*& table : m_ComponentBindingCache)
    {
        FreeComponentBindings(table);
        table = nullptr;
    }
    // Frees the script tables but not the array that lists them, so it has to run before that
    // array is released. Providers are not owned here and are left alone.
    DidReloadDomain();
    ORVEX_FREE(kMemAnimation, m_ScriptBindingCache);
    ORVEX_FREE(kMemAnimation, m_CustomBindingCandidates);
}

// Call before appending: room is made only when count has reached capacity, which goes 0, 8, 16,
// 32. Elements are moved with memcpy and no constructors run, so T must be trivially copyable, as
// Candidate and the table pointers are.
template <class T> static void Grow(T*& array, int count, int& capacity)
{
    if (count < capacity)
        return;
    capacity = capacity == 0 ? 8 : capacity * 2;
    T* grown = static_cast<T*>(ORVEX_MALLOC_ALIGNED(kMemAnimation, sizeof(T) * (size_t)capacity, 16));
    if (count > 0)
        std::memcpy(grown, array, sizeof(T) * (size_t)count);
    ORVEX_FREE(kMemAnimation, array);
    array = grown;
}

void GenericAnimationBindingCache::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider)
{
    if (customType < 0 || customType >= kBindCustomTypeCount)
        return;
    // There is one provider per custom type, and the latest registration replaces the earlier one
    // for every class using that type. Registering null switches the type off: its candidates
    // remain but are skipped by the searches.
    m_CustomBindings[customType] = provider;
    // A repeated class and type pair keeps its first place in the list, and so its priority in the
    // searches.
    for (int i = 0; i < m_CandidateCount; ++i)
        if (m_CustomBindingCandidates[i].classID == classID && m_CustomBindingCandidates[i].customType == customType)
            return;
    Grow(m_CustomBindingCandidates, m_CandidateCount, m_CandidateCapacity);
    m_CustomBindingCandidates[m_CandidateCount++] = {classID, customType};
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kBindCustomTypeCount ? m_CustomBindings[customType] : nullptr;
}

void GenericAnimationBindingCache::GenerateCustomBinding(const std::string& attribute, bool pptrCurve,
                                                         GenericBinding& binding) const
{
    for (int i = 0; i < m_CandidateCount; ++i)
    {
        const Candidate& candidate = m_CustomBindingCandidates[i];
        IAnimationBinding* provider = m_CustomBindings[candidate.customType];
        // A provider registered for a base class also serves the classes derived from it.
        if (provider == nullptr || !Object::IsDerivedFromClassID(binding.classID, candidate.classID))
            continue;
        if (provider->GenerateBinding(attribute, pptrCurve, binding))
        {
            // Set only after a claim, so a binding that every provider refuses keeps its
            // customType of 0.
            binding.customType = (UInt8)candidate.customType;
            return;
        }
    }
}

// Asks the providers in registration order. An empty string means "not mine" and passes the
// question on; it is also the result when none of them knows the path.
std::string GenericAnimationBindingCache::SerializedPropertyPathToCurveAttribute(Object& target,
                                                                                 const char* propertyPath) const
{
    for (int i = 0; i < m_CandidateCount; ++i)
    {
        const Candidate& candidate = m_CustomBindingCandidates[i];
        IAnimationBinding* provider = m_CustomBindings[candidate.customType];
        if (provider == nullptr || !Object::IsDerivedFromClassID(target.GetClassID(), candidate.classID))
            continue;
        std::string attribute = provider->SerializedPropertyPathToCurveAttribute(target, propertyPath);
        if (!attribute.empty())
            return attribute;
    }
    return std::string();
}

void GenericAnimationBindingCache::DidReloadDomain()
{
    for (int i = 0; i < m_ScriptCount; ++i)
        FreeComponentBindings(m_ScriptBindingCache[i]);
    // The array and its capacity are kept for reuse; the next BindScript call builds tables for
    // the reloaded classes. Built-in tables hold native offsets and stay valid.
    m_ScriptCount = 0;
}

// The custom type is tested first because a provider may have replaced the attribute with a number
// of its own, which must not be looked up as a name hash.
int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);
    if (binding.classID == kScriptClassID)
        return BindScript(binding, target, bound);
    // Float curves on the Animator itself drive its parameters; muscles were custom above.
    if (binding.classID == kAnimatorClassID)
        return kBoundAsFloat;
    if (binding.classID != kGameObjectClassID)
        return BindGenericComponent(binding, target, bound);
    // The animated root's own active flag (path 0) is never animated.
    if (binding.attribute == m_IsActiveHash && binding.path != 0)
    {
        // The active flag has no address here; reads and writes go through the GameObject,
        // recognized by the target type.
        bound.targetPtr = nullptr;
        bound.targetType = kBindGameObjectActive;
        bound.targetObject = &target.GetGameObject();
        return kBoundAsBool;
    }
    return kNotBound;
}

int GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, target, bound);
    if (binding.classID == kScriptClassID)
        return BindScript(binding, target, bound);
    // Built-in classes end here, since their tables hold only float and bool entries and no
    // references.
    return kNotBound;
}

int GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    Orvex::Component* component = FindBoundComponent(binding, target);
    // The cast is made only for class 114, because the component search returns the general
    // component type.
    VudiDoverezor* behaviour = component != nullptr && component->GetClassID() == kScriptClassID
                                   ? static_cast<VudiDoverezor*>(component)
                                   : nullptr;
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    MonoClass* klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    // Both are needed: the class selects the table and the instance is the base address for its
    // offsets.
    if (instance == nullptr || klass == nullptr)
    {
        bound.targetType = kUnbound;
        return kNotBound;
    }
    CachedComponentBindings* table = nullptr;
    // Tables are matched by class pointer, so all behaviours of one script class share the table
    // built from the first of them.
    for (int i = 0; i < m_ScriptCount && table == nullptr; ++i)
        if (m_ScriptBindingCache[i]->scriptClass == klass)
            table = m_ScriptBindingCache[i];
    if (table == nullptr)
    {
        table = GenerateComponentBinding(kScriptClassID, instance, klass, *behaviour);
        Grow(m_ScriptBindingCache, m_ScriptCount, m_ScriptCapacity);
        m_ScriptBindingCache[m_ScriptCount++] = table;
    }
    // The owner is the native behaviour although the address lies in the managed instance;
    // SetBoundCurveIntValue casts the owner back to reach that instance for its write barrier.
    return BindFromTable(*table, binding, *behaviour, reinterpret_cast<char*>(instance), bound);
}

int GenericAnimationBindingCache::BindGenericComponent(const GenericBinding& binding, Transform& target,
                                                       BoundCurve& bound)
{
    if (binding.classID >= kObjectClassIDCount)
        return kNotBound;
    Orvex::Component* component = target.GetGameObject().QueryComponentImplementation(binding.classID);
    if (component == nullptr)
        return kNotBound;
    // Keyed by the component's own class: a derived class's fields sit at offsets of its own.
    const int exactClass = component->GetClassID();
    // Tested separately from the binding's class, since the component found may be of a derived
    // class with another ID, and this one indexes the array.
    if (exactClass < 0 || exactClass >= kObjectClassIDCount)
        return kNotBound;
    // A reference to the slot, so the assignment below also caches the table. A class with no
    // animatable fields still gets a table, just an empty one, and is not scanned again.
    CachedComponentBindings*& table = m_ComponentBindingCache[exactClass];
    if (table == nullptr)
        table = GenerateComponentBinding(exactClass, nullptr, nullptr, *component);
    return BindFromTable(*table, binding, *component, reinterpret_cast<char*>(component), bound);
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    IAnimationBinding* provider = GetCustomBinding(binding.customType);
    if (provider == nullptr || binding.classID >= kObjectClassIDCount)
        return kNotBound;
    Orvex::Component* component = FindBoundComponent(binding, target);
    if (component == nullptr)
        return kNotBound;
    // The provider works on a local copy that starts with the custom type as its target type and
    // may change it. The caller's curve is written only on success, so a refused bind leaves it
    // untouched.
    BoundCurve prepared = {component, nullptr, binding.customType, provider};
    const int result = provider->BindValue(*component, binding, prepared);
    if (result == kNotBound)
        return kNotBound;
    bound = prepared;
    return result;
}

CachedComponentBindings* GenerateComponentBinding(int classID, void* instance, MonoClass* scriptClass,
                                                  Object& component)
{
    TypeTree tree;
    GenerateTypeTree(component, tree);
    std::vector<CachedBinding> entries;
    const TypeTreeIterator root = tree.Root();
    // Without an instance the fields are read as native ones, even if a script class was given.
    MonoClass* managed = instance != nullptr ? scriptClass : nullptr;
    // Starts at the root's children so that the root's own name stays out of the hash; a field's
    // path begins with the field itself.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        GenerateBindingRecurse(child, true, managed, 0xFFFFFFFFu, entries);
    // FindCachedBinding does a binary search and depends on this order.
    std::sort(entries.begin(), entries.end(),
              [](const CachedBinding& a, const CachedBinding& b) { return a.hash < b.hash; });

    // Rounds the header up to 16 so that the entries start aligned. With 8-byte pointers it takes
    // 24 bytes and the entries begin at 32; three entries of 16 bytes then make a block of 80.
    const size_t header = (sizeof(CachedComponentBindings) + 15) & ~(size_t)15;
    void* memory = ORVEX_MALLOC_ALIGNED(kMemAnimation, header + sizeof(CachedBinding) * entries.size(), 16);
    CachedComponentBindings* table = static_cast<CachedComponentBindings*>(memory);
    table->scriptClass = scriptClass;
    table->classID = classID;
    table->bindingCount = (UInt32)entries.size();
    // Points into the same block, which is why FreeComponentBindings needs only one free.
    table->bindings = reinterpret_cast<CachedBinding*>(static_cast<char*>(memory) + header);
    if (!entries.empty())
        std::memcpy(table->bindings, entries.data(), sizeof(CachedBinding) * entries.size());
    return table;
}

void FreeComponentBindings(CachedComponentBindings* bindings)
{
    if (bindings != nullptr)
        ORVEX_FREE(kMemAnimation, bindings);
}

const CachedBinding* FindCachedBinding(const CachedComponentBindings& table, UInt32 hash)
{
    const CachedBinding* begin = table.bindings;
    const CachedBinding* end = begin + table.bindingCount;
    const CachedBinding* found = std::lower_bound(
        begin, end, hash, [](const CachedBinding& entry, UInt32 value) { return entry.hash < value; });
    // The search stops at the first hash not below the one wanted, so a miss can land on a
    // neighbour: looking for 25 among 10, 20 and 30 stops at 30 and gives null. The end test must
    // come first, as an empty table has no entry to read.
    return found != end && found->hash == hash ? found : nullptr;
}

GenericAnimationBindingCache* GetGenericAnimationBindingCache()
{
    return s_Cache;
}

void InitializeGenericAnimationBindingCache()
{
    if (s_Cache != nullptr)
        return;
    // Comes before the cache is built because its constructor already hashes a name.
    kinetra::crc32_table::init_table();
    void* memory = ORVEX_MALLOC_ALIGNED(kMemAnimation, sizeof(GenericAnimationBindingCache), 16);
    s_Cache = new (memory) GenericAnimationBindingCache();
    GlobalCallbacks::Get().didReloadMonoDomain.Register(DidReloadDomainCallback);
}

void CleanupGenericAnimationBindingCache()
{
    if (s_Cache == nullptr)
        return;
    // Undoes the start in reverse order: the reload callback goes first, then the destructor is
    // called by hand because the object was placed in memory from ORVEX_MALLOC_ALIGNED.
    GlobalCallbacks::Get().didReloadMonoDomain.Unregister(DidReloadDomainCallback);
    s_Cache->~GenericAnimationBindingCache();
    ORVEX_FREE(kMemAnimation, s_Cache);
    s_Cache = nullptr;
}

// Flags read as 1 or 0. An unbound curve without a provider reads as 0, so targetPtr is followed
// only for types that the tables filled in.
float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.targetType)
    {
    case kBindGameObjectActive:
        return static_cast<Orvex::GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    case kBindFloatToBool:
        return *static_cast<const UInt8*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
    case kBindFloat:
        return *static_cast<const float*>(bound.targetPtr);
    default:
        return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.targetType)
    {
    case kBindGameObjectActive:
        // Goes through the GameObject instead of a field. Here and for providers, false says only
        // that no field was written directly, not that the value stayed the same.
        static_cast<Orvex::GameObject*>(bound.targetObject)->SetSelfActive(AsBool(value));
        return false;
    case kBindFloatToBool:
    {
        UInt8& stored = *static_cast<UInt8*>(bound.targetPtr);
        // The byte is normalized to 0 or 1, so a stored 2 that is set to true becomes 1 and counts
        // as changed.
        const UInt8 next = AsBool(value) ? 1 : 0;
        const bool changed = stored != next;
        stored = next;
        return changed;
    }
    case kBindFloat:
    {
        float& stored = *static_cast<float*>(bound.targetPtr);
        // != also reports a NaN as changed.
        const bool changed = stored != value || std::isnan(value);
        stored = value;
        return changed;
    }
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}

int GetBoundCurveIntValue(const BoundCurve& bound)
{
    // The field holds a managed wrapper, which is translated back to the instance ID of its
    // object.
    if (bound.targetType == kBindScriptObjectReference)
        return Scripting::GetInstanceIDFromScriptingWrapper(*static_cast<MonoObject* const*>(bound.targetPtr));
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

bool SetBoundCurveIntValue(const BoundCurve& bound, int instanceID)
{
    if (bound.targetType == kBindScriptObjectReference)
    {
        // An ID of 0 and an ID that no longer resolves both end as a null wrapper, which clears
        // the field.
        Object* object = instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
        MonoObject* wrapper = object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
        MonoObject** field = static_cast<MonoObject**>(bound.targetPtr);
        if (*field == wrapper)
            return false;
        VudiDoverezor* behaviour = static_cast<VudiDoverezor*>(bound.targetObject);
        // A reference stored in a managed object has to be announced to the garbage collector;
        // with a plain store it could miss the new reference.
        mono_gc_wbarrier_set_field(behaviour->GetInstance(), field, wrapper);
        return true;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}

// The setters do not call this themselves, so code that writes fields through them has to do it
// once the values are in place.
void BoundCurveValueAwakeGeneric(Object& object)
{
    object.AwakeFromLoad(kAwakeFromAnimation);
}

/*
 * Turns curve descriptions into places to write and then writes floats there. CurveIDLookup first
 * gives equal curves one shared index. BindCurves resolves each entry to a transform and a target
 * object, and CalculateTargetPtr turns the attribute into an address or material index plus a
 * bindType that packs the kind with its details. SetFloatValue later unpacks that same bindType,
 * so both sides must change together. A CurveID needs its hash before it enters a lookup, and a
 * single global binder holds the cache of type trees.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <sparsehash/dense_hash_map>

#include <cstring>
#include <unordered_set>

namespace
{
// These are compared with CurveID::classID, so they must stay equal to the IDs that the curves
// carry.
enum
{
    kBinderGameObjectClassID = 1,
    kBinderTransformClassID = 4,
    kBinderMaterialClassID = 21,
    kBinderRendererClassID = 25,
    kBinderVudiDoverezorClassID = 114,
    kBinderSkinnedMeshRendererClassID = 137,
};

// Shifts in four bits per character and folds the top four bits back down, so the result stays
// below 2^28. For "ab" it goes from 97 to 97 * 16 + 98 = 1650, and an empty string gives 0.
// Characters are read as signed, so bytes above 127 count as negative; reading them as unsigned
// would change the hashes of non-ASCII names.
UInt32 ElfHash(const char* text)
{
    UInt32 h = 0;
    for (const int8_t* c = reinterpret_cast<const int8_t*>(text); *c != 0; ++c)
    {
        h = (h << 4) + (UInt32)(SInt32)*c;
        const UInt32 g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

struct HashCurveID
{
    // Trusts the stored hash, so an ID whose hash was not calculated, or whose strings changed
    // afterwards, will not match its equal in the table.
    size_t operator()(const CurveID& id) const { return id.hash; }
};

AnimationBinder* gBinder = nullptr;

void InitializeBinder()
{
    AnimationBinder::StaticInitialize();
}
void CleanupBinder()
{
    AnimationBinder::StaticDestroy();
}
// Constructing this static object hands both functions to the runtime's start-up and shutdown
// registration.
RegisterRuntimeInitializeAndCleanup s_AnimationBinderCallbacks(InitializeBinder, CleanupBinder);

// [N].name.suffix: the material index, the property and its kind and component.
bool CalculateMaterialBinding(const char* attribute, uintptr_t& targetPtr, int& bindType)
{
    // Without a leading bracket the index stays 0, so "_Color.g" addresses the first material and
    // "[2]._Color.g" the one at index 2.
    int materialIndex = 0;
    const char* rest = attribute;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        // The text passed still has the bracket and the rest of the attribute behind the number,
        // so this relies on the conversion stopping at the first non-digit.
        materialIndex = StringToInt(attribute + 1);
        rest = dot + 1;
    }
    // Searches from rest, not from attribute, so that the dot after the bracket is not taken for
    // the one before the suffix. With no second dot the whole rest is the property name and the
    // kind stays a plain float.
    const char* nameEnd = std::strchr(rest, '.');
    const std::string name = nameEnd != nullptr ? std::string(rest, (size_t)(nameEnd - rest)) : std::string(rest);
    Glintwork::FastPropertyName property;
    property.Init(name.c_str());
    int kind = kLegacyBindMaterialFloat;
    int component = 0;
    if (nameEnd != nullptr)
    {
        const char c = nameEnd[1];
        const size_t length = std::strlen(attribute);
        const char z = length > 0 ? attribute[length - 1] : 0;
        switch (c)
        {
        // Accepted only as the very last character: in "_Color.r" the suffix sits at position 7 of
        // 8 characters, while a longer suffix that starts with r is refused.
        case 'r':
            if (nameEnd + 1 != attribute + length - 1)
                return false;
            kind = kLegacyBindMaterialColor;
            component = 0;
            break;
        case 'g': kind = kLegacyBindMaterialColor; component = 1; break;
        case 'b': kind = kLegacyBindMaterialColor; component = 2; break;
        case 'a': kind = kLegacyBindMaterialColor; component = 3; break;
        // The letters x, y, z and w are other spellings of r, g, b and a and share components 0 to
        // 3.
        case 'x': kind = kLegacyBindMaterialColor; component = 0; break;
        case 'y': kind = kLegacyBindMaterialColor; component = 1; break;
        case 'z': kind = kLegacyBindMaterialColor; component = 2; break;
        case 'w': kind = kLegacyBindMaterialColor; component = 3; break;
        // Scale takes components 0 and 1, offset 2 and 3. The first letter of the suffix picks the
        // pair and the last character of the attribute picks the axis, so "_MainTex.offset.y"
        // gives component 3.
        case 's': kind = kLegacyBindMaterialScaleAndOffset; component = z == 'x' ? 0 : 1; break;
        case 'o': kind = kLegacyBindMaterialScaleAndOffset; component = z == 'x' ? 2 : 3; break;
        default:
            targetPtr = 0;
            bindType = 0;
            return false;
        }
    }
    targetPtr = (uintptr_t)materialIndex;
    // Packs the kind into bits 0 to 3, the property index from bit 4 and the component from bit
    // 28. A color kind 12 with property index 5 and component 1 becomes 0x1000005C. The index must
    // fit in 24 bits, or it would run into the component.
    bindType = kind + (int)((UInt32)component << 28) + (int)((UInt32)property.index << 4);
    return true;
}

// Decides by the field's serialized type name. A UInt8 counts as a bool only when its meta flag
// has bit 0x100; otherwise it stays unbound, as do all types not listed. The two PPtr kinds do
// bind, but SetFloatValue writes nothing for them.
int GetAnimatableBindType(const TypeTreeIterator& field)
{
    const char* type = field.Type();
    if (std::strcmp(type, "float") == 0)
        return kLegacyBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kLegacyBindFloatToBool;
    if (std::strcmp(type, "UInt8") == 0 && (field->m_MetaFlag & 0x100) != 0)
        return kLegacyBindFloatToBool;
    if (std::strcmp(type, "PPtr<Material>") == 0)
        return kLegacyBindMaterialPPtr;
    if (std::strcmp(type, "PPtr<Sprite>") == 0)
        return kLegacyBindSpritePPtr;
    return kLegacyUnbound;
}

// The bound transforms are marked in a set of their own: objects keep no spare flag bit here.
void CalculateTransformRoots(Transform& transform, const std::unordered_set<Transform*>& bound,
                             std::vector<Transform*>& roots)
{
    // The walk stops at the first bound transform on each branch, as its descendants are covered
    // by it. If A and its child B are bound and so is A's sibling C, the roots are A and C. A
    // bound starting transform is the only root.
    if (bound.count(&transform) != 0)
    {
        roots.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CalculateTransformRoots(transform.GetChild(i), bound, roots);
}
} // namespace

// Two empty strings give 4, as do any path and attribute with equal hashes, because they cancel
// out. Curves that differ only in class or script get the same hash and are told apart by
// operator==.
void CurveID::CalculateHash()
{
    const UInt32 h = ElfHash(path) ^ 4u ^ ElfHash(attribute);
    hash = h < 2 ? 2 : h;
}

// Comparing the hash first rejects most different IDs before any string is read. The strings are
// compared by content, so IDs whose text lives in different clips can still be equal.
bool CurveID::operator==(const CurveID& o) const
{
    return hash == o.hash && classID == o.classID && std::strcmp(path, o.path) == 0 &&
           std::strcmp(attribute, o.attribute) == 0 && script == o.script;
}

struct CurveIDLookup::Table
{
    google::dense_hash_map<CurveID, unsigned, HashCurveID> map;
};

CurveIDLookup::CurveIDLookup()
    : m_Table(new Table())
{
    // The hash table needs an empty key before the first insert and a deleted key that differs
    // from it. Both have the default fields here and differ only in the hash, 0 against 1, which
    // is enough for operator==.
    CurveID empty;
    CurveID deleted;
    deleted.hash = 1;
    m_Table->map.set_empty_key(empty);
    m_Table->map.set_deleted_key(deleted);
    m_Table->map.resize(1024);
}

// Defined here because deleting the table needs the full Table type, which the header only
// declares.
CurveIDLookup::~CurveIDLookup()
{
    delete m_Table;
}

// Offers the next free index; if an equal ID is already present, the map keeps the old one and
// returns it. Inserting A, B, A gives 0, 1, 0. The entry list grows only on a real insert, so
// index i stays the position of its ID in m_Entries. Only the string pointers are copied, so the
// strings must outlive the lookup.
unsigned CurveIDLookup::Insert(const CurveID& id)
{
    std::pair<google::dense_hash_map<CurveID, unsigned, HashCurveID>::iterator, bool> result =
        m_Table->map.insert(std::make_pair(id, (unsigned)m_Entries.size()));
    if (result.second)
        m_Entries.push_back(id);
    return result.first->second;
}

int CurveIDLookup::Find(const CurveID& id) const
{
    google::dense_hash_map<CurveID, unsigned, HashCurveID>::const_iterator it = m_Table->map.find(id);
    return it == m_Table->map.end() ? -1 : (int)it->second;
}

size_t CurveIDLookup::size() const
{
    return m_Entries.size();
}

// Does nothing when the binder exists, since both the start-up callback and GetAnimationBinder
// call it.
void AnimationBinder::StaticInitialize()
{
    if (gBinder == nullptr)
        gBinder = new AnimationBinder();
}

void AnimationBinder::StaticDestroy()
{
    if (gBinder == nullptr)
        return;
    // The cache owns its trees through raw pointers, so they have to be deleted before the binder
    // that lists them. Clearing gBinder afterwards lets a later use build a new binder.
    for (std::pair<int, TypeTree*>& entry : gBinder->m_TypeTreeCache)
        delete entry.second;
    delete gBinder;
    gBinder = nullptr;
}

AnimationBinder& GetAnimationBinder()
{
    // Tests run without the runtime start-up; the first use makes the binder then.
    AnimationBinder::StaticInitialize();
    return *gBinder;
}

// For class 114 a new tree is built on each call, temporary is set and the caller must delete the
// result. For other classes the first object's tree is cached under the class ID and serves later
// objects of that class; the binder owns it and the caller must not delete it.
TypeTree* AnimationBinder::TypeTreeOf(int classID, Object& object, bool& temporary)
{
    temporary = classID == kBinderVudiDoverezorClassID;
    if (!temporary)
        for (std::pair<int, TypeTree*>& entry : m_TypeTreeCache)
            if (entry.first == classID)
                return entry.second;
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(object, *tree);
    if (!temporary)
        m_TypeTreeCache.push_back(std::make_pair(classID, tree));
    return tree;
}

// Tries the special cases first and falls back to a search of the type tree. What targetPtr means
// depends on the kind: the object itself, the address of a value, or a material index. On failure
// bindType ends as 0.
bool AnimationBinder::CalculateTargetPtr(int classID, Object* object, const char* attribute, uintptr_t& targetPtr,
                                         int& bindType)
{
    targetPtr = 0;
    bindType = 0;
    if (object == nullptr)
        return false;
    if (classID == kBinderGameObjectClassID && std::strcmp(attribute, "m_IsActive") == 0)
    {
        targetPtr = (uintptr_t)object;
        bindType = kLegacyBindGameObjectActive;
        return true;
    }
    // Stores the addresses of the transform's own local values, which stay usable only while the
    // transform lives. Any other attribute goes on to the type tree search.
    if (classID == kBinderTransformClassID)
    {
        Transform& transform = static_cast<Transform&>(*object);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
        {
            targetPtr = (uintptr_t)&transform.GetLocalPosition();
            bindType = kLegacyBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0)
        {
            targetPtr = (uintptr_t)&transform.GetLocalRotation();
            bindType = kLegacyBindTransformRotation;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0)
        {
            targetPtr = (uintptr_t)&transform.GetLocalScale();
            bindType = kLegacyBindTransformScale;
            return true;
        }
    }
    // The channel number is looked up in the current mesh and packed above the kind: channel 3
    // gives 7 + 16 * 3 = 55, and SetFloatValue gets 3 back from 55 >> 4. With no mesh or no such
    // channel the search goes on below.
    if (classID == kBinderSkinnedMeshRendererClassID && BeginsWith(attribute, "blendShape."))
    {
        SkinnedMeshRenderer& renderer = static_cast<SkinnedMeshRenderer&>(*object);
        Mesh* mesh = renderer.GetMesh();
        const int channel =
            mesh != nullptr ? GetChannelIndex(mesh->GetBlendShapeData(), attribute + std::strlen("blendShape.")) : -1;
        if (channel >= 0)
        {
            targetPtr = (uintptr_t)object;
            bindType = kLegacyBindBlendShape + 16 * channel;
            return true;
        }
    }
    // Must return before the type tree is used: the object here is a renderer, and its tree would
    // otherwise be cached under the material class ID.
    if (classID == kBinderMaterialClassID)
        return CalculateMaterialBinding(attribute, targetPtr, bindType) && bindType != 0;

    bool temporary = false;
    // This method is static, so it reaches the shared tree cache through the global binder.
    TypeTree* tree = GetAnimationBinder().TypeTreeOf(classID, *object, temporary);
    const TypeTreeIterator field = FindAttributeInTypeTreeNoArrays(tree->Root(), attribute);
    if (!field.IsNull() && field.ByteOffset() != -1)
    {
        const int kind = GetAnimatableBindType(field);
        if (kind != kLegacyUnbound)
        {
            // With an offset of 0x80000010 the target is the managed instance plus 0x10; with 0x10
            // it is the object itself plus 0x10.
            const SInt64 offset = field.ByteOffset();
            // An offset with bit 31 set lies in the script's managed instance.
            if (offset & 0x80000000LL)
                targetPtr = (uintptr_t)object->GetCachedScriptingObject() + (uintptr_t)(offset & 0x7FFFFFFFLL);
            else
                targetPtr = (uintptr_t)object + (uintptr_t)offset;
            bindType = kind;
        }
    }
    // The field iterator reads from the tree, so a temporary tree may be deleted only after the
    // kind and offset are taken from it.
    if (temporary)
        delete tree;
    return bindType != 0;
}

// An empty path means the root itself. Materials are not components, so a material curve resolves
// to the renderer that carries them. On false, transform may still be set when only the target was
// not found.
bool AnimationBinder::Resolve(const CurveID& id, Transform& root, Transform*& transform, Object*& target)
{
    transform = id.path[0] == 0 ? &root : FindRelativeTransformWithPath(root, id.path, false);
    target = nullptr;
    if (transform == nullptr)
        return false;
    Orvex::GameObject& go = transform->GetGameObject();
    if (id.classID == kBinderMaterialClassID)
        target = GetComponentWithScript(go, kBinderRendererClassID, id.script);
    else if (id.classID == kBinderGameObjectClassID)
        target = &go;
    else
        target = GetComponentWithScript(go, id.classID, id.script);
    return target != nullptr;
}

// Fills in bound only after both steps succeed, so a failed call leaves its old contents. The
// stateMask is not touched in either case.
bool AnimationBinder::BindCurve(const CurveID& id, BoundCurveDeprecated& bound, Transform& root)
{
    Transform* transform = nullptr;
    Object* target = nullptr;
    if (!Resolve(id, root, transform, target))
        return false;
    uintptr_t targetPtr = 0;
    int bindType = 0;
    if (!CalculateTargetPtr(id.classID, target, id.attribute, targetPtr, bindType))
        return false;
    bound.targetPtr = targetPtr;
    bound.bindType = bindType;
    bound.targetObject = target;
    bound.targetInstanceID = target->GetInstanceID();
    return true;
}

void AnimationBinder::BindCurves(const CurveIDLookup& lookup, Transform& root, std::vector<BoundCurveDeprecated>& bound,
                                 std::vector<Transform*>& affectedRoots, int& changeMask)
{
    // One entry per lookup index, filled with defaults first. A curve that fails to resolve keeps
    // kind 0, so later entries do not shift and SetFloatValue refuses the unbound one.
    bound.assign(lookup.size(), BoundCurveDeprecated());
    affectedRoots.clear();
    changeMask = 0;
    std::unordered_set<Transform*> boundTransforms;
    lookup.ForEach([&](const CurveID& id, unsigned index) {
        BoundCurveDeprecated& curve = bound[index];
        curve = BoundCurveDeprecated();
        Transform* transform = nullptr;
        Object* target = nullptr;
        if (!Resolve(id, root, transform, target))
            return;
        uintptr_t targetPtr = 0;
        int bindType = 0;
        if (!CalculateTargetPtr(id.classID, target, id.attribute, targetPtr, bindType))
            return;
        // Reached only after a successful bind, so curves without a target add neither a transform
        // nor a mask bit. The set keeps a transform once even when position, rotation and scale
        // curves all drive it.
        if (id.classID == kBinderTransformClassID)
        {
            boundTransforms.insert(transform);
            if (BeginsWith(id.attribute, "m_LocalRotation"))
                changeMask |= 2;
            else if (BeginsWith(id.attribute, "m_LocalPosition"))
                changeMask |= 1;
            else if (BeginsWith(id.attribute, "m_LocalScale"))
                changeMask |= 8;
        }
        curve.targetPtr = targetPtr;
        curve.bindType = bindType;
        curve.targetObject = target;
        curve.targetInstanceID = target->GetInstanceID();
    });
    // Has to follow the loop, because whether a transform is top-most is known only once the set
    // is complete.
    CalculateTransformRoots(root, boundTransforms, affectedRoots);
}

bool AnimationBinder::SetFloatValue(const BoundCurveDeprecated& bound, float value)
{
    // Turns a float into a switch with a small dead zone: 0.0005 counts as off, while 0.5 and -0.5
    // count as on.
    const bool nonZero = value > 0.001f || value < -0.001f;
    switch (bound.GetKind())
    {
    // Writes straight into the object's memory without a setter, so the object does not learn of
    // the change here; SetValueAwakeGeneric exists for these two kinds.
    case kLegacyBindFloat:
        *reinterpret_cast<float*>(bound.targetPtr) = value;
        return true;
    case kLegacyBindFloatToBool:
        *reinterpret_cast<UInt8*>(bound.targetPtr) = nonZero ? 1 : 0;
        return true;
    case kLegacyBindBlendShape:
        // The cast relies on CalculateTargetPtr giving this kind only to curves of the skinned
        // mesh renderer class.
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight((unsigned)(bound.bindType >> 4), value);
        return true;
    case kLegacyBindGameObjectActive:
        static_cast<Orvex::GameObject*>(bound.targetObject)->SetSelfActive(nonZero);
        return true;
    case kLegacyBindMaterialFloat:
    case kLegacyBindMaterialColor:
    case kLegacyBindMaterialScaleAndOffset:
    {
        // Only renderers carry material bindings.
        Object* target = bound.targetObject;
        if (target == nullptr || !Object::IsDerivedFromClassID(target->GetClassID(), kBinderRendererClassID))
            return false;
        Renderer& renderer = static_cast<Renderer&>(*target);
        // The signed type brings a negative index back as negative, so the range test can refuse
        // it. The upper bound is tested at each write because the renderer's material count may
        // have changed since binding.
        const intptr_t index = (intptr_t)bound.targetPtr;
        if (index < 0 || index >= renderer.GetMaterialCount())
            return false;
        Orvex::Material* material = renderer.GetAndAssignInstantiatedMaterial((int)index, true);
        if (material == nullptr)
            return false;
        Glintwork::FastPropertyName name;
        // Undoes the packing of CalculateMaterialBinding: 0x1000005C gives property index 5 and
        // component 1. The unsigned cast keeps the shifts free of sign extension.
        name.index = (int)(((UInt32)bound.bindType >> 4) & 0xFFFFFFu);
        const int component = (int)(((UInt32)bound.bindType >> 28) & 3u);
        if (bound.GetKind() == kLegacyBindMaterialFloat)
            material->SetFloat(name, value);
        else if (bound.GetKind() == kLegacyBindMaterialColor)
            material->SetColorIndexed(name, component, value);
        else
            material->SetTextureScaleAndOffsetIndexed(name, component, value);
        return true;
    }
    // Transform kinds also end here, so their values must be written by other means.
    default:
        // Object references and unbound entries take no float.
        return false;
    }
}

// Wakes the target only for the two kinds that SetFloatValue writes directly into memory; the
// other kinds it writes go through the target's own setters.
void AnimationBinder::SetValueAwakeGeneric(const BoundCurveDeprecated& bound)
{
    const int kind = bound.GetKind();
    if ((kind == kLegacyBindFloat || kind == kLegacyBindFloatToBool) && bound.targetObject != nullptr)
        bound.targetObject->AwakeFromLoad((AwakeFromLoadMode)16);
}

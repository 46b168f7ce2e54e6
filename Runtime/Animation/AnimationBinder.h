#pragma once

// The legacy curve binder: resolves a clip curve's path, class and attribute below a root
// transform to a target object and address, classifies it by bind type, and writes float values to
// every target kind that is not a transform.

#include "Runtime/Utilities/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MonoScript;
class Object;
class Transform;
class TypeTree;
namespace Orvex
{
class GameObject;
}

// What a clip curve animates. The strings belong to the clip's curve records.
struct CurveID
{
    const char* path;
    int classID;
    const char* attribute;
    MonoScript* script;
    UInt32 hash;

    CurveID()
        : path("")
        , classID(-1)
        , attribute("")
        , script(nullptr)
        , hash(0)
    {
    }
    CurveID(const char* inPath, int inClassID, MonoScript* inScript, const char* inAttribute, UInt32 inHash)
        : path(inPath)
        , classID(inClassID)
        , attribute(inAttribute)
        , script(inScript)
        , hash(inHash)
    {
    }
    // Over path and attribute only; never 0 or 1, which the lookup reserves.
    void CalculateHash();
    bool operator==(const CurveID& o) const;
};

enum BindKind
{
    kLegacyUnbound = 0,
    kLegacyBindTransformPosition = 1,
    kLegacyBindTransformRotation = 2,
    kLegacyBindTransformScale = 3,
    kLegacyBindFloat = 5,
    kLegacyBindFloatToBool = 6,
    kLegacyBindBlendShape = 7,
    kLegacyBindGameObjectActive = 8,
    kLegacyBindMaterialPPtr = 9,
    kLegacyBindSpritePPtr = 10,
    kLegacyBindMaterialFloat = 11,
    kLegacyBindMaterialColor = 12,
    kLegacyBindMaterialScaleAndOffset = 13,
};

struct BoundCurveDeprecated
{
    int targetInstanceID = 0;
    // The value written to; for material kinds the material index in its place.
    uintptr_t targetPtr = 0;
    int bindType = 0;
    int stateMask = 0;
    Object* targetObject = nullptr;

    int GetKind() const { return bindType & 0xF; }
};

// The lookup from curve IDs to indices in order of first insertion; hidden behind this handle so
// that the hash table's header stays in one file.
class CurveIDLookup
{
  public:
    CurveIDLookup();
    ~CurveIDLookup();
    CurveIDLookup(const CurveIDLookup&) = delete;
    CurveIDLookup& operator=(const CurveIDLookup&) = delete;

    // The index of id, a new one when it is not yet there.
    unsigned Insert(const CurveID& id);
    // -1 when absent.
    int Find(const CurveID& id) const;
    size_t size() const;
    // Every entry with its index, in no particular order.
    template <class Visit> void ForEach(Visit visit) const
    {
        for (size_t i = 0; i < m_Entries.size(); ++i)
            visit(m_Entries[i], (unsigned)i);
    }

  private:
    struct Table;
    Table* m_Table;
    std::vector<CurveID> m_Entries;
};

class AnimationBinder
{
  public:
    static void StaticInitialize();
    static void StaticDestroy();

    static bool CalculateTargetPtr(int classID, Object* object, const char* attribute, uintptr_t& targetPtr,
                                   int& bindType);
    bool BindCurve(const CurveID& id, BoundCurveDeprecated& bound, Transform& root);
    // Binds every entry at its index; affected roots are the top-most bound transforms and the
    // change mask says which of position (1), rotation (2) and scale (8) they get.
    void BindCurves(const CurveIDLookup& lookup, Transform& root, std::vector<BoundCurveDeprecated>& bound,
                    std::vector<Transform*>& affectedRoots, int& changeMask);
    static bool SetFloatValue(const BoundCurveDeprecated& bound, float value);
    static void SetValueAwakeGeneric(const BoundCurveDeprecated& bound);

  private:
    bool Resolve(const CurveID& id, Transform& root, Transform*& transform, Object*& target);
    TypeTree* TypeTreeOf(int classID, Object& object, bool& temporary);
    std::vector<std::pair<int, TypeTree*>> m_TypeTreeCache;
};

AnimationBinder& GetAnimationBinder();

/*
 * Keeps a terrain's placed trees in line with its prototypes and turns each prototype's prefab
 * into a record of sizes, bounds and materials for drawing. A prefab with a mesh and renderer
 * gives a legacy tree, one with an LOD group an LOD tree. Records run parallel to the prototype
 * list, and an instance's index selects from both, so a prefab that fails still keeps its slot.
 * Changes to the instances pass through ValidateTrees before the terrain's users are told. Records
 * own their material copies through raw pointers, so cleanup has to run before records are
 * discarded.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kTreeHideFlags = 61;

// The dynamic_cast also turns an object of another type into null, so callers need a single null
// test for an unset reference and a wrong type alike.
template <class T> T* TreeResolve(int id)
{
    if (id == 0)
        return nullptr;
    return dynamic_cast<T*>((Object*)PPtr<Object>(id));
}

Glintwork::FastPropertyName TreePropertyName(const char* name)
{
    Glintwork::FastPropertyName property;
    property.Init(name);
    return property;
}

// Empties the slots but keeps the array's length, so a second call finds nulls and does nothing.
void DestroyCopies(dynamic_array<Orvex::Material*>& copies)
{
    for (Orvex::Material*& copy : copies)
    {
        if (copy != nullptr)
            DestroySingleObject(copy);
        copy = nullptr;
    }
}

// The format must hold exactly one %s, which receives the prefab's name.
void TreeWarning(const char* format, Orvex::GameObject& prefab)
{
    WarningStringObject(Format(format, prefab.GetName()), &prefab);
}

// An empty list, or a null or unresolvable entry, rejects the tree.
bool CheckMaterialsNotNull(const dynamic_array<PPtr<Orvex::Material>>& materials, Orvex::GameObject& prefab)
{
    if (materials.empty())
    {
        TreeWarning("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    for (const PPtr<Orvex::Material>& material : materials)
    {
        if (TreeResolve<Orvex::Material>(material.GetInstanceID()) == nullptr)
        {
            TreeWarning("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    }
    return true;
}
} // namespace

// RefreshPrototypes puts a record back to this state when its prefab fails. The invalid type keeps
// such trees out of the mesh tree partition and makes GetRepresentation return nothing.
TreeDatabase::Prototype::Prototype()
    : treeType(kInvalidTree)
    , halfOverCutoff(kMemDynamicArray)
    , materials(kMemDynamicArray)
    , materialColors(kMemDynamicArray)
    , imposterMaterials(kMemDynamicArray)
    , treeHeight(1)
    , treeVisibleHeight(1)
    , treeWidth(1)
    , treeAspectRatio(1)
    , bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , bendFactor(0)
{
}

// Needs bounds to be set first. The visible height is the box's top above the pivot, and the width
// comes from the farthest x or z reach from the pivot, not from the box's centre. Centre (1, 4, 0)
// with extent (2, 5, 2) gives height 10, visible height 9, reach 3, width 5.7 and ratio 0.57.
void TreeDatabase::Prototype::SetSizesFromBounds()
{
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    treeHeight = e.y + e.y;
    treeVisibleHeight = c.y + e.y;
    const float reach = std::max(std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)),
                                 std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z)));
    treeWidth = 1.9f * reach;
    treeAspectRatio = treeWidth / treeHeight;
}

bool TreeDatabase::Prototype::Set(const PPtr<Orvex::GameObject>& prefabReference, float bend,
                                  const TerrainData& terrainData)
{
    // Set first so that every early return leaves the record invalid; a real type is assigned once
    // the branch's checks have passed.
    treeType = kInvalidTree;
    Orvex::GameObject* go = TreeResolve<Orvex::GameObject>(prefabReference.GetInstanceID());
    if (go == nullptr)
    {
        ErrorStringObject("A tree couldn't be loaded because the prefab is missing.", &terrainData);
        return false;
    }
    if (!go->IsPersistent())
    {
        ErrorStringObject(Format("Tree '%s' couldn't be selected because it is not an asset.", go->GetName()),
                          &terrainData);
        return false;
    }
    prefab = prefabReference;
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    LODGroup* group = go->QueryComponent<LODGroup>();
    Mesh* sharedMesh =
        filter != nullptr ? TreeResolve<Mesh>(filter->GetSharedMesh().GetInstanceID()) : nullptr;

    // The mesh wins when a prefab has both a mesh with a renderer and an LOD group. A renderer
    // without a mesh falls through to the group.
    if (sharedMesh != nullptr && renderer != nullptr)
    {
        const dynamic_array<PPtr<Orvex::Material>>& list = renderer->GetMaterialArray();
        if (!CheckMaterialsNotNull(list, *go))
            return false;
        treeType = kLegacyTree;
        mesh = PPtr<Mesh>(sharedMesh);
        const size_t n = list.size();
        // SetMaterial checks its index against the length of materials and destroys a non-null
        // copy in the slot, so the arrays need their full length and null entries before the loop.
        halfOverCutoff.resize_initialized(n, 1.0f);
        materials.resize_initialized(n, nullptr);
        materialColors.resize_initialized(n, ColorRGBAf(1, 1, 1, 1));
        imposterMaterials.resize_initialized(n, nullptr);
        // A material without a billboard shader costs a warning, not the tree, which still loads
        // as a legacy tree.
        for (size_t i = 0; i < n; ++i)
            if (!SetMaterial((int)i, TreeResolve<Orvex::Material>(list[i].GetInstanceID())))
                TreeWarning(
                    "The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting "
                    "will not work correctly.",
                    *go);
        bounds = sharedMesh->GetBounds();
    }
    else if (group != nullptr)
    {
        const int levels = group->GetLODCount();
        BillboardRenderer* billboard = nullptr;
        for (int i = 0; i < levels; ++i)
        {
            for (const LODGroup::LODRenderer& entry : group->GetLOD(i).renderers)
            {
                // A missing renderer resolves to null, fails both casts below and so rejects the
                // prefab in the last branch.
                Object* object = TreeResolve<Object>(entry.renderer.GetInstanceID());
                if (MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(object))
                {
                    if (!CheckMaterialsNotNull(meshRenderer->GetMaterialArray(), *go))
                        return false;
                }
                else if (BillboardRenderer* found = dynamic_cast<BillboardRenderer*>(object))
                {
                    // GetRepresentation relies on this rule: it steps back one level from the end
                    // to get past the billboard.
                    if (i != levels - 1)
                    {
                        TreeWarning("The tree %s couldn't be instanced because billboard can only appear as "
                                    "the last LOD.",
                                    *go);
                        return false;
                    }
                    billboard = found;
                }
                else
                {
                    TreeWarning(
                        "The tree %s couldn't be instanced because one of its LODs contains renderer of type "
                        "other than MeshRenderer and BillboardRenderer.",
                        *go);
                    return false;
                }
            }
        }
        // No material copies are made for an LOD tree, so SetMaterial has no slots to fill on its
        // record.
        treeType = kLODTree;
        lodGroup = PPtr<LODGroup>(group);
        billboardRenderer = PPtr<BillboardRenderer>(billboard);
        MinMaxAABB box;
        GetLODGroupAABB(box, *group);
        // A group without renderers leaves the box empty (min above max); such a tree is a point.
        if (box.GetMin().x > box.GetMax().x)
            box = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        bounds.SetCenterAndExtent((box.GetMin() + box.GetMax()) * 0.5f, (box.GetMax() - box.GetMin()) * 0.5f);
    }
    else
    {
        TreeWarning("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.",
                    *go);
        return false;
    }
    SetSizesFromBounds();
    bendFactor = bend;
    return true;
}

// Returns false when the shader names no billboard shader; both copies exist by then, and the
// imposter keeps the source's shader. An index out of range or a null material is ignored and
// returns true.
bool TreeDatabase::Prototype::SetMaterial(int i, Orvex::Material* material)
{
    if (i < 0 || i >= (int)materials.size() || material == nullptr)
        return true;
    // Interned per call: the name table is rebuilt with the shader system.
    const Glintwork::FastPropertyName color = TreePropertyName("_Color");
    const Glintwork::FastPropertyName cutoff = TreePropertyName("_Cutoff");
    materialColors[i] = material->HasProperty(color) ? material->GetColor(color) : ColorRGBAf(1, 1, 1, 1);
    halfOverCutoff[i] = 1.0f;
    // A cutoff of 0.25 gives 2 and a cutoff of 0.5 gives 1, the same as for a material without the
    // property.
    if (material->HasProperty(cutoff))
        halfOverCutoff[i] = 0.5f / material->GetFloat(cutoff);

    // The slot holds the record's pointer to the old copy, so that copy is destroyed before the
    // pointer is overwritten.
    if (materials[i] != nullptr)
        DestroySingleObject(materials[i]);
    materials[i] = Orvex::Material::CreateMaterial(*material, kTreeHideFlags);

    if (imposterMaterials[i] != nullptr)
        DestroySingleObject(imposterMaterials[i]);
    // A second copy is needed because its shader is swapped below; sharing one would change the
    // material in materials as well.
    Orvex::Material* imposter = Orvex::Material::CreateMaterial(*material, kTreeHideFlags);
    imposterMaterials[i] = imposter;
    Shader* shader = imposter != nullptr ? imposter->GetShader() : nullptr;
    Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    if (billboard == nullptr)
        return false;
    imposter->SetShader(billboard);
    return true;
}

void TreeDatabase::Prototype::GetTreeInstanceMatrix(Matrix4x4f& out, const Vector3f& worldPosition,
                                                    const TreeInstance& instance) const
{
    Quaternionf rotation = Quaternionf::identity();
    // Builds a turn about y from an angle in radians, using half the angle: a quarter turn, about
    // 1.571, gives y and w of about 0.707. Legacy trees ignore the instance's rotation.
    if (treeType == kLODTree)
        rotation =
            Quaternionf(0.0f, std::sin(instance.rotation * 0.5f), 0.0f, std::cos(instance.rotation * 0.5f));
    out.SetTRS(worldPosition, rotation,
               Vector3f(instance.widthScale, instance.heightScale, instance.widthScale));
}

// Appends to the list without clearing it. An LOD tree is represented by its last level before the
// billboard.
void TreeDatabase::Prototype::GetRepresentation(dynamic_array<std::pair<Mesh*, Matrix4x4f>>& out) const
{
    if (treeType == kLegacyTree)
    {
        if (Mesh* shared = TreeResolve<Mesh>(mesh.GetInstanceID()))
            out.push_back(std::make_pair(shared, Matrix4x4f::identity));
        return;
    }
    if (treeType != kLODTree)
        return;
    LODGroup* group = TreeResolve<LODGroup>(lodGroup.GetInstanceID());
    if (group == nullptr)
        return;
    int level = group->GetLODCount() - 1;
    // With four levels and a billboard, level 3 becomes 2. A group that has nothing but a
    // billboard level ends at -1 and adds no entry.
    if (TreeResolve<BillboardRenderer>(billboardRenderer.GetInstanceID()) != nullptr)
        --level;
    if (level < 0)
        return;
    for (const LODGroup::LODRenderer& entry : group->GetLOD(level).renderers)
    {
        MeshRenderer* renderer = TreeResolve<MeshRenderer>(entry.renderer.GetInstanceID());
        if (renderer == nullptr)
            continue;
        Mesh* shared = nullptr;
        Matrix4x4f matrix = Matrix4x4f::identity;
        if (renderer->GetGameObjectPtr() != nullptr)
        {
            if (MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>())
                shared = TreeResolve<Mesh>(filter->GetSharedMesh().GetInstanceID());
            if (Transform* transform = renderer->GetGameObject().QueryComponentTransform())
                matrix.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(),
                              transform->GetLocalScale());
        }
        // The mesh is null when the renderer has no filter or no mesh, so readers must check it.
        // The matrix is the renderer's transform relative to its parent.
        out.push_back(std::make_pair(shared, matrix));
    }
}

void TreeDatabase::Prototype::MainThreadCleanup()
{
    DestroyCopies(materials);
    DestroyCopies(imposterMaterials);
}

TreeDatabase::~TreeDatabase()
{
    // The copies are objects of their own, destroyed on the main thread by MainThreadCleanup;
    // a database that never saw it (a failed load) leaves them to the object sweep.
}

void TreeDatabase::DestroyRecords()
{
    // The copies go first, because clearing the list discards the pointers to them.
    for (Prototype& record : m_Prototypes)
        record.MainThreadCleanup();
    m_Prototypes.clear();
}

void TreeDatabase::RefreshPrototypes()
{
    // Starting from an empty list gives every prototype a fresh record with no copies left from
    // the previous one.
    DestroyRecords();
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        // The failed slot is reset rather than removed, since removing it would shift the records
        // behind it and make instances pick the wrong one.
        if (!m_Prototypes[i].Set(m_TreePrototypes[i].prefab, m_TreePrototypes[i].bendFactor, m_Owner))
        {
            m_Prototypes[i].MainThreadCleanup();
            m_Prototypes[i] = Prototype();
        }
    }
    m_Owner.UpdateUsers(TerrainData::kChangedPrototypes);
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    // Runs before the refresh notifies the terrain's users, so they don't meet an index past the
    // new list. Going from five prototypes to three drops the trees with index 3 and 4.
    ValidateTrees();
    RefreshPrototypes();
}

void TreeDatabase::RemoveTreePrototype(int)
{
    ErrorString("only implemented in editor");
}

// Clamps positions to 0..1 and drops trees whose index has no prototype. Survivors keep their
// order but move down to fill gaps, so stored instance indices can become stale. It tells no
// users; callers do that afterwards.
void TreeDatabase::ValidateTrees()
{
    const int prototypes = (int)m_TreePrototypes.size();
    std::vector<int> dropped;
    size_t kept = 0;
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        TreeInstance& instance = m_Instances[i];
        for (int axis = 0; axis < 3; ++axis)
            instance.position[axis] = std::min(std::max(instance.position[axis], 0.0f), 1.0f);
        if (instance.index < 0 || instance.index >= prototypes)
            dropped.push_back(instance.index);
        else
            m_Instances[kept++] = instance;
    }
    m_Instances.resize(kept);
    // Sorting brings equal indices together so that unique can remove repeats: dropped trees with
    // 7, -1 and 7 log two errors, for -1 and 7.
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    for (int index : dropped)
        ErrorStringObject(Format("Tree removed: invalid prototype %d", index), &m_Owner);
}

// Returns the ground height as a fraction of the height range, the form positions are stored in:
// 150 in a range of 600 gives 0.25. The position's own y is not read.
float TreeDatabase::HeightAt(const Vector3f& position) const
{
    const Heightmap& heightmap = m_Owner.GetHeightmap();
    const float range = heightmap.GetSize().y;
    // A flat terrain of no height range has every tree at its foot.
    return range != 0.0f ? heightmap.GetInterpolatedHeight(position.x, position.z) / range : 0.0f;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& instance : m_Instances)
        instance.position.y = HeightAt(instance.position);
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kChangedTreeInstances);
}

// Unlike RecalculateTreePositions, this keeps the heights the trees already have, apart from
// clamping them.
void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kChangedTreeInstances);
}

bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    // Checked against the prototype list, not the records, so a tree can be added for a prototype
    // whose prefab failed to load.
    if (instance.index < 0 || instance.index >= (int)m_TreePrototypes.size())
    {
        ErrorString(Format("Cannot add tree instance: invalid prototype index %d", instance.index));
        return false;
    }
    m_Instances.push_back(instance);
    // The caller's height is replaced by the ground's. The new tree stays last through
    // ValidateTrees, which is where TreeBinaryTreeBuilder::AddLastTree looks for it.
    m_Instances.back().position.y = HeightAt(instance.position);
    ValidateTrees();
    m_Owner.UpdateUsers(TerrainData::kChangedTreeInstances);
    return true;
}

int TreeDatabase::RemoveTrees(const Vector2f& point, float radius, int prototypeIndex)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    const float radiusSquared = radius * radius;
    for (const TreeInstance& tree : m_Instances)
    {
        // The point holds x and z, so its y is compared with the tree's z. Point and radius are
        // fractions of the terrain: 0.01 is 10 units on a side of 1000.
        const float dx = tree.position.x - point.x, dz = tree.position.z - point.y;
        const bool outside = dx * dx + dz * dz > radiusSquared;
        // A tree exactly on the circle counts as inside and is removed. A prototypeIndex of -1
        // matches every prototype.
        if (outside || (prototypeIndex != -1 && tree.index != prototypeIndex))
            kept.push_back(tree);
    }
    const int removed = (int)(m_Instances.size() - kept.size());
    // When nothing matched, the list stays untouched and users are not notified.
    if (removed > 0)
    {
        m_Instances.swap(kept);
        ValidateTrees();
        m_Owner.UpdateUsers(TerrainData::kChangedTreeInstances);
    }
    return removed;
}

// Prototypes and instances remain, so RefreshPrototypes can build the records again. Until then
// GetTreeBox returns false for every tree.
void TreeDatabase::MainThreadCleanup()
{
    DestroyRecords();
}

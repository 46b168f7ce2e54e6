#include "Runtime/Terrain/TerrainData.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Interfaces/IPhysics.h"

#include <algorithm>

Heightmap::Heightmap() {}

Heightmap::~Heightmap()
{
    ReleasePxHeightField();
    while (!m_TerrainColliders.empty())
        m_TerrainColliders.begin_node()->RemoveFromList();
}

void Heightmap::SetResolution(int width, int height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Heights.assign((size_t)m_Width * m_Height, 0);
    ReleasePxHeightField();
}

void Heightmap::SetHeights(const std::vector<SInt16>& heights)
{
    if (heights.size() != m_Heights.size())
        return;
    m_Heights = heights;
    ReleasePxHeightField();
    if (s_RecreateCollider == nullptr)
        return;
    // A collider made again links itself anew: walk a copy.
    std::vector<TerrainCollider*> colliders;
    for (ListNode<TerrainCollider>* node = m_TerrainColliders.begin_node(); node != m_TerrainColliders.end_node();
         node = node->GetNext())
        colliders.push_back(node->GetData());
    for (TerrainCollider* collider : colliders)
        s_RecreateCollider(*collider);
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f((float)(m_Width - 1) * m_Scale.x, m_Scale.y, (float)(m_Height - 1) * m_Scale.z);
}

void* Heightmap::GetPxHeightField()
{
    if (m_PxHeightField != nullptr)
        return m_PxHeightField;
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr || m_Width < 2 || m_Height < 2)
        return nullptr;
    // Rows along x (the width), columns along z; one 4-byte sample per height.
    std::vector<physx::PxHeightFieldSample> samples((size_t)m_Width * m_Height);
    for (int row = 0; row < m_Width; ++row)
        for (int column = 0; column < m_Height; ++column)
            samples[(size_t)row * m_Height + column] = {GetSample(row, column), 0x80, 0};
    physx::PxHeightFieldDesc desc;
    desc.nbRows = (physx::PxU32)m_Width;
    desc.nbColumns = (physx::PxU32)m_Height;
    desc.format = physx::PxHeightFieldFormat::eS16_TM;
    desc.samples.data = samples.data();
    desc.samples.stride = 4;
    desc.samplesByteSize = (physx::PxU32)(samples.size() * sizeof(physx::PxHeightFieldSample));
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    m_PxHeightField = physics->CreateNxHeightField(&desc);
    return m_PxHeightField;
}

void Heightmap::ReleasePxHeightField()
{
    if (m_PxHeightField == nullptr)
        return;
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseHeightField(m_PxHeightField);
    m_PxHeightField = nullptr;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(TerrainData, "TerrainData", false)

TerrainData::TerrainData(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

TerrainData::~TerrainData() {}

void TerrainData::MainThreadCleanup()
{
    UpdateUsers(256);
    m_Heightmap.ReleasePxHeightField();
    Super::MainThreadCleanup();
}

void TerrainData::AddUser(Orvex::GameObject& user)
{
    const PPtr<Orvex::GameObject> reference(&user);
    if (std::find(m_Users.begin(), m_Users.end(), reference) == m_Users.end())
        m_Users.push_back(reference);
}

void TerrainData::RemoveUser(Orvex::GameObject& user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), PPtr<Orvex::GameObject>(&user)), m_Users.end());
}

void TerrainData::UpdateUsers(int flags)
{
    const std::vector<PPtr<Orvex::GameObject>> users = m_Users;
    for (const PPtr<Orvex::GameObject>& reference : users)
        if (Orvex::GameObject* user = dynamic_cast<Orvex::GameObject*>(Object::IDToPointer(reference.GetInstanceID())))
        {
            MessageData data;
            data.SetData(flags, kMessageParameterInt);
            user->SendMessageAny(kTerrainChanged, data);
        }
}

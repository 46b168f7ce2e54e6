/*
 * Ties the splat, tree, detail and heightmap parts of a terrain asset together and tells the game
 * objects that use it about changes. Loading wakes the parts in a fixed order and then notifies
 * users; cleanup notifies them first, before the parts are released. Users are held as a vector of
 * references sorted by instance id, without duplicates, which AddUser, RemoveUser and HasUser
 * search by bisection. ForEachUser resolves those references, and both notification methods go
 * through it.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include <algorithm>

ORVEX_IMPLEMENT_OBJECT_CLASS(TerrainData, "TerrainData", false)

TerrainData::TerrainData(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_SplatDatabase(this)
    , m_TreeDatabase(*this)
    , m_DetailDatabase(this, &m_TreeDatabase)
    , m_Heightmap(this)
{
}

TerrainData::~TerrainData() {}

// The three calls set the stream's layout, so their order must hold. The tree database has no call
// of its own; the detail database is constructed with a pointer to it.
template <class TransferFunction> void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kHideInEditorMask);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kHideInEditorMask);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kHideInEditorMask);
}

#define ORVEX_TERRAIN_DATA_REDIRECT(TransferType)                                                            \
    void TerrainData::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_TERRAIN_DATA_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TERRAIN_DATA_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TERRAIN_DATA_REDIRECT(RemapPPtrTransfer)
ORVEX_TERRAIN_DATA_REDIRECT(ProxyTransfer)
ORVEX_TERRAIN_DATA_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TERRAIN_DATA_REDIRECT(SafeBinaryRead)
ORVEX_TERRAIN_DATA_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_TERRAIN_DATA_REDIRECT

// On the loading thread the base map may already be generated, unregistered.
void TerrainData::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_SplatDatabase.AwakeFromLoadThreaded();
    m_DetailDatabase.AwakeFromLoadThreaded();
}

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The tree refresh tells the users.
    m_SplatDatabase.AwakeFromLoad();
    m_DetailDatabase.AwakeFromLoad();
    m_TreeDatabase.RefreshPrototypes();
    // A Terrain answers this flag by dropping all its records, so no camera keeps renderers built
    // before the load.
    UpdateUsers(kChangedPrototypes);
    m_Heightmap.AwakeFromLoad();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.ValidateDetails();
}

void TerrainData::MainThreadCleanup()
{
    // Must come first: users react while the databases and the heightmap still exist.
    UpdateUsers(kChangedDataDestroyed);
    m_Heightmap.CleanupPhysics();
    m_SplatDatabase.MainThreadCleanup();
    m_TreeDatabase.MainThreadCleanup();
    m_DetailDatabase.MainThreadCleanup();
    Super::MainThreadCleanup();
}

namespace
{
// Null maps to id 0, an entry that ForEachUser skips.
int IDOf(Orvex::GameObject* user)
{
    return user != nullptr ? user->GetInstanceID() : 0;
}

// Gives the first entry whose id is not below the one sought, which is also where it would be
// inserted. With ids 4, 9 and 12, looking for 10 lands on 12 and looking for 20 gives the end, so
// callers must check both the end and the id.
std::vector<PPtr<Orvex::GameObject>>::const_iterator
LowerBound(const std::vector<PPtr<Orvex::GameObject>>& users, int id)
{
    return std::lower_bound(users.begin(), users.end(), id,
                            [](const PPtr<Orvex::GameObject>& entry, int v)
                            { return entry.GetInstanceID() < v; });
}
} // namespace

void TerrainData::AddUser(Orvex::GameObject* user)
{
    const int id = IDOf(user);
    auto at = LowerBound(m_Users, id);
    if (at != m_Users.end() && at->GetInstanceID() == id)
        return;
    // Inserting at the found place keeps the vector sorted, which the searches rely on. An object
    // is listed once however often it was added, so one RemoveUser takes it out.
    m_Users.insert(at, PPtr<Orvex::GameObject>(id));
}

void TerrainData::RemoveUser(Orvex::GameObject* user)
{
    const int id = IDOf(user);
    auto at = LowerBound(m_Users, id);
    if (at != m_Users.end() && at->GetInstanceID() == id)
        m_Users.erase(at);
}

bool TerrainData::HasUser(Orvex::GameObject* user) const
{
    const int id = IDOf(user);
    auto at = LowerBound(m_Users, id);
    return at != m_Users.end() && at->GetInstanceID() == id;
}

template <class Visit> void TerrainData::ForEachUser(Visit visit)
{
    // Works on a copy, because a visited user may add or remove users, for example through
    // Terrain::SetTerrainData, and that would invalidate iterators into m_Users. A user removed
    // during the walk is still visited.
    const std::vector<PPtr<Orvex::GameObject>> users = m_Users;
    for (const PPtr<Orvex::GameObject>& reference : users)
    {
        if (reference.GetInstanceID() == 0)
            continue;
        // Goes through Object and a checked cast, so an id that no longer resolves, or resolves to
        // something other than a game object, is skipped.
        Orvex::GameObject* user =
            dynamic_cast<Orvex::GameObject*>((Object*)PPtr<Object>(reference.GetInstanceID()));
        if (user != nullptr)
            visit(*user);
    }
}

void TerrainData::UpdateUsers(int flags)
{
    ForEachUser(
        [flags](Orvex::GameObject& user)
        {
            // The Terrain component is called directly and before the message, so handlers of
            // kTerrainChanged run after it has reacted. Objects without a Terrain still get the
            // message.
            if (Terrain* terrain = user.QueryComponent<Terrain>())
                terrain->OnTerrainChanged(flags);
            MessageData data;
            data.SetData(flags, kMessageParameterInt);
            user.SendMessageAny(kTerrainChanged, data);
        });
}

// Range checks happen in Terrain::SetLightmapIndex, so an index such as 300 logs an error for each
// terrain reached and sets it to none. The dynamic index is untouched.
void TerrainData::SetLightmapIndexOnUsers(int index)
{
    ForEachUser(
        [index](Orvex::GameObject& user)
        {
            if (Terrain* terrain = user.QueryComponent<Terrain>())
                terrain->SetLightmapIndex(index, Terrain::kStaticLightmap);
        });
}

/*
 * Maps a resource name and class to an instance ID and loads the object behind it. The runtime
 * callbacks create and free the single manager; InitializeAllResources later appends the fixed
 * rows, asks the persistent manager for their IDs and sorts them. GetResource then finds a row by
 * binary search and resolves its ID to an object. The search relies on the sort order, so rows
 * added later need another sort before they are looked up.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstring>

namespace
{
BuiltinResourceManager* s_BuiltinResourceManager = nullptr;
// Kept outside the manager, so the question can be answered even when no instance exists.
bool s_ResourcesInitialized = false;

// The class is given by name and turned into its numeric ID at registration.
struct TableRow
{
    const char* name;
    const char* className;
    int64_t fileID;
};

// The asset names of the resource file, misspellings included.
const TableRow kBuiltinResources[] = {
    {"Internal-ErrorShader.shader", "Shader", 17},
    {"Shadow-ScreenBlur.shader", "Shader", 60},
    {"Camera-DepthNormalTexture.shader", "Shader", 62},
    {"Internal-PrePassCollectShadows.shader", "Shader", 64},
    {"Internal-CombineDepthNormals.shader", "Shader", 65},
    {"Internal-BlitCopy.shader", "Shader", 66},
    {"Shadow-ScreenBlurRotated.shader", "Shader", 67},
    {"Internal-Clear.shader", "Shader", 68},
    {"Internal-Flare.shader", "Shader", 102},
    {"Internal-Halo.shader", "Shader", 105},
    {"Soft.psd", "Texture2D", 10001},
    {"Internal-GUITextureClip.shader", "Shader", 9000},
    {"Internal-GUITextureClipText.shader", "Shader", 9001},
    {"Internal-GUITexture.shader", "Shader", 9002},
    {"Internal-GUITextureBlit.shader", "Shader", 9003},
    {"Arial.ttf", "Material", 10100},
    {"Font.shader", "Shader", 10101},
    {"Arial.ttf", "Font", 10102},
    {"Arial.ttf", "Texture2D", 10103},
    {"Font.mat", "Material", 10104},
    {"Cube.fbx", "Mesh", 10202},
    {"New-Cylinder.fbx", "Mesh", 10206},
    {"New-Sphere.fbx", "Mesh", 10207},
    {"New-Capsule.fbx", "Mesh", 10208},
    {"New-Plane.fbx", "Mesh", 10209},
    {"Quad.fbx", "Mesh", 10210},
    {"icosphere.fbx", "Mesh", 10211},
    {"icosahedron.fbx", "Mesh", 10212},
    {"pyramid.fbx", "Mesh", 10213},
    {"Sphere.fbx", "Mesh", 10200},
    {"Cylinder.fbx", "Mesh", 10203},
    {"Plane.fbx", "Mesh", 10204},
    {"Capsule.fbx", "Mesh", 10205},
    {"EscToExit_back.png", "Texture2D", 10401},
    {"EscToExit_text.png", "Texture2D", 10402},
    {"WarningSign.psd", "Texture2D", 10411},
    {"Sprites-Default.shader", "Shader", 10753},
    {"Sprites-Default.mat", "Material", 10754},
    {"GameSkin/GameSkin.guiskin", "VudiDoverezor", 11000},
    {"GameSkin/box.png", "Texture2D", 11001},
    {"GameSkin/button active.png", "Texture2D", 11002},
    {"GameSkin/button hover.png", "Texture2D", 11003},
    {"GameSkin/button on hover.png", "Texture2D", 11004},
    {"GameSkin/button on.png", "Texture2D", 11005},
    {"GameSkin/button.png", "Texture2D", 11006},
    {"GameSkin/horizontal scrollbar thumb.png", "Texture2D", 11007},
    {"GameSkin/horizontal scrollbar.png", "Texture2D", 11008},
    {"GameSkin/horizontalslider.png", "Texture2D", 11009},
    {"GameSkin/slider thumb active.png", "Texture2D", 11010},
    {"GameSkin/slider thumb.png", "Texture2D", 11011},
    {"GameSkin/slidert humb hover.png", "Texture2D", 11012},
    {"GameSkin/toggle active.png", "Texture2D", 11013},
    {"GameSkin/toggle hover.png", "Texture2D", 11014},
    {"GameSkin/toggle on hover.png", "Texture2D", 11015},
    {"GameSkin/toggle on.png", "Texture2D", 11016},
    {"GameSkin/toggle on active.png", "Texture2D", 11017},
    {"GameSkin/toggle.png", "Texture2D", 11018},
    {"GameSkin/vertical scrollbar thumb.png", "Texture2D", 11019},
    {"GameSkin/vertical scrollbar.png", "Texture2D", 11020},
    {"GameSkin/verticalslider.png", "Texture2D", 11021},
    {"GameSkin/window on.png", "Texture2D", 11022},
    {"GameSkin/window.png", "Texture2D", 11023},
    {"GameSkin/textfield.png", "Texture2D", 11024},
    {"GameSkin/textfield on.png", "Texture2D", 11025},
    {"GameSkin/textfield hover.png", "Texture2D", 11026},
    {"DeveloperConsole", "MonoScript", 11998},
    {"UserAuthorizationDialog", "MonoScript", 11999},
    {"GUISkin", "MonoScript", 12001},
    {"GI/GIMaterialMapping.shader", "Shader", 15000},
};
// Makes a changed row count a compile error until the number here is updated too.
static_assert(sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]) == 69, "the table has 69 rows");

// Served before the table is registered.
const char* const kEarlyResources[] = {
    "Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
    "UI/UI-Default.shader", "UI/UI-DefaultFont.shader",   "Normal-Diffuse.shader"};
} // namespace

// The constructor of this static object hands over both callbacks, so the manager needs no
// explicit call from the start-up code.
static RegisterRuntimeInitializeAndCleanup
    s_BuiltinResourceManagerCallbacks(BuiltinResourceManager::StaticInitialize,
                                      BuiltinResourceManager::StaticDestroy, 0);

// The class must take part because names repeat: "Arial.ttf" has rows for Material, Font and
// Texture2D. The file and instance IDs are ignored, which lets a search key leave them unset.
bool BuiltinResourceManager::Resource::operator<(const Resource& other) const
{
    const int byName = strcmp(name, other.name);
    return byName != 0 ? byName < 0 : classID < other.classID;
}

void BuiltinResourceManager::StaticInitialize()
{
    // A repeated call keeps the existing manager and its rows.
    if (s_BuiltinResourceManager == nullptr)
        s_BuiltinResourceManager = ORVEX_NEW(BuiltinResourceManager, kMemResource)();
}

void BuiltinResourceManager::StaticDestroy()
{
    ORVEX_DELETE(s_BuiltinResourceManager, kMemResource);
    // After a restart of the runtime the table counts as unregistered until InitializeAllResources
    // runs again.
    s_ResourcesInitialized = false;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Callers that may run outside the runtime's lifetime should use the pointer variant and test
    // for null.
    Assert(s_BuiltinResourceManager != nullptr);
    return *s_BuiltinResourceManager;
}

BuiltinResourceManager* GetBuiltinResourceManagerPtr()
{
    return s_BuiltinResourceManager;
}

void InitializeAllResources()
{
    // The flag is set last, so it reports true only once the rows are registered and sorted.
    GetBuiltinResourceManager().InitializeResources();
    s_ResourcesInitialized = true;
}

bool AreResourcesInitialized()
{
    return s_ResourcesInitialized;
}

void BuiltinResourceManager::InitializeResources()
{
    // Must come before the loop: RegisterResourceInternal reads this path to ask for each instance
    // ID.
    m_ResourcePath = kResourcePath;
    // Lifts the restriction to the early names in GetResource.
    m_AllResourcesAvailable = true;
    // Rows are appended to those already there, so running this twice on one manager would list
    // each fixed row twice. Reserving the sum avoids repeated growth in the loop.
    m_Resources.reserve(m_Resources.size() + sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]));
    for (const TableRow& row : kBuiltinResources)
        RegisterResourceInternal(row.fileID, row.name, row.className);
    // One sort after the loop replaces keeping the order at each insertion.
    SortResources();
}

// Appends without sorting. The name pointer is stored, not copied, so the text must outlive the
// table.
int BuiltinResourceManager::RegisterResourceInternal(int64_t fileID, const char* name, const char* className)
{
    Resource resource;
    resource.name = name;
    resource.classID = Object::StringToClassID(className);
    resource.fileID = fileID;
    IPersistentManager* manager = GetPersistentManagerPtr();
    // Without a persistent manager the row is kept with instance ID 0, which GetResource treats
    // like a missing row.
    resource.instanceID = manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(m_ResourcePath, fileID) : 0;
    m_Resources.push_back(resource);
    return resource.instanceID;
}

void BuiltinResourceManager::SortResources()
{
    std::sort(m_Resources.begin(), m_Resources.end());
}

int BuiltinResourceManager::GetResourceInstanceID(int classID, const char* name) const
{
    // Only the two fields that operator< reads are filled.
    Resource key;
    key.name = name;
    key.classID = classID;
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key);
    // lower_bound gives the first row not below the key, which can be the end or a different row;
    // asking for "Arial.ttf" with a class that has no such row lands on a neighbour. Both parts
    // are therefore compared again, the name with case.
    if (found == m_Resources.end() || found->classID != classID || strcmp(found->name, name) != 0)
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    // Before registration an early name goes on to the normal lookup, so it can still fail with
    // the logged error.
    if (!m_AllResourcesAvailable)
    {
        const bool early = std::any_of(std::begin(kEarlyResources), std::end(kEarlyResources),
                                       [&](const char* e) { return name == e; });
        if (!early)
            return nullptr;
    }
    const int instanceID = GetResourceInstanceID(classID, name.c_str());
    if (instanceID != 0)
    {
        Object* object = PPtr<Object>(instanceID);
        // The class test is what makes the static_cast in the template overload valid. A derived
        // class passes; a null or an unrelated object falls through to the error.
        if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), classID))
            return object;
    }
    ErrorString(("The resource " + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

std::vector<Object*> BuiltinResourceManager::GetAllResources()
{
    std::vector<Object*> objects;
    objects.reserve(m_Resources.size());
    // The result runs parallel to the rows: an object that fails to load leaves null at its index,
    // so callers must test the elements.
    for (size_t i = 0; i < m_Resources.size(); ++i)
        objects.push_back(GetResource(m_Resources[i].classID, m_Resources[i].name));
    return objects;
}

void BuiltinResourceManager::DestroyAllResources()
{
    // IDToPointer looks up objects that already exist, whereas a PPtr would load each one just to
    // destroy it.
    for (const Resource& resource : m_Resources)
        if (Object* object = Object::IDToPointer(resource.instanceID))
            DestroySingleObject(object);
    // The availability flag stays as it was, so after registration a later GetResource logs the
    // error instead of answering quietly.
    m_Resources.clear();
}

// Does nothing without a persistent manager, so the manager has to exist first.
void AddPathRemapsForBuiltinResources(const std::string& dataFolder)
{
    IPersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    manager->SetPathRemap("library/orvex default resources",
                         AppendPathName(dataFolder, "Resources/orvex default resources"));
    std::string extra = kExtraResourcesPath;
    // The remap's key is the lower-case form, as in the literal above, while its target keeps the
    // original spelling. Only A to Z are changed, independent of the locale.
    for (char& c : extra)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    manager->SetPathRemap(extra, kExtraResourcesPath);
}

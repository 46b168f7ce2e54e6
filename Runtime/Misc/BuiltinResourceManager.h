#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;

// The engine's own resources (shaders, meshes, textures, fonts, the game skin) by name and class:
// each (name, class ID) pair has a fixed local identifier in the built-in resources file and the
// instance ID the persistent manager gives it at registration. Objects load on first request.
// Main thread.
class BuiltinResourceManager
{
  public:
    struct Resource
    {
        const char* name; // a literal of the table, never freed
        int classID;
        int64_t fileID;
        int instanceID;

        // By name (bytes), then class ID.
        bool operator<(const Resource& other) const;
    };

    static void StaticInitialize();
    static void StaticDestroy();

    // Registers the fixed table against "Library/orvex default resources" and sorts it.
    void InitializeResources();
    int RegisterResourceInternal(int64_t fileID, const char* name, const char* className);
    int RegisterShader(int64_t fileID, const char* name)
    {
        return RegisterResourceInternal(fileID, name, "Shader");
    }
    int RegisterResource(int64_t fileID, const char* name, const char* className)
    {
        return RegisterResourceInternal(fileID, name, className);
    }
    // Rows registered after InitializeResources are found once the table is sorted again.
    void SortResources();

    // 0 when the exact pair is not in the table.
    int GetResourceInstanceID(int classID, const char* name) const;
    // The object of the pair when it is of the class (or derived from it); else logs "The resource
    // <name> could not be loaded from the resource file!" and answers null. Before the table is
    // registered only a few early names are served, others answer null without a message.
    Object* GetResource(int classID, const std::string& name);
    template <class T> T* GetResource(const std::string& name)
    {
        return static_cast<T*>(GetResource(T::GetClassIDStatic(), name));
    }
    std::vector<Object*> GetAllResources();
    // Destroys the live objects of every row and empties the table.
    void DestroyAllResources();

    const std::string& GetResourcePath() const { return m_ResourcePath; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    bool AreAllResourcesAvailable() const { return m_AllResourcesAvailable; }

  private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_AllResourcesAvailable = false;
};

// The instance, made by StaticInitialize (at run-time start-up).
BuiltinResourceManager& GetBuiltinResourceManager();
// Null outside the runtime's lifetime (before its initialisation, after its cleanup).
BuiltinResourceManager* GetBuiltinResourceManagerPtr();
// Registers the table once, during the graphics start-up.
void InitializeAllResources();
bool AreResourcesInitialized();

// The persistent manager's remaps of the built-in resource paths into the data folder.
void AddPathRemapsForBuiltinResources(const std::string& dataFolder);

constexpr char kResourcePath[] = "Library/orvex default resources";
constexpr char kExtraResourcesPath[] = "Resources/orvex_builtin_extra";

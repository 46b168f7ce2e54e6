/*
 * Holds the build-time data a player starts with and answers questions about its levels and
 * hashes. The constructor sets defaults and hooks the plug-in list into start-up, Transfer then
 * reads or writes the stored fields, and AwakeFromLoad derives the file names and the packed
 * version from them. Level path lookups use the derived levelFileNames and so give nothing useful
 * before AwakeFromLoad; name lookups use the stored levels.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Stands in until a transfer replaces m_Version, so a fresh object still has a version that can be
// packed.
const char* const kDefaultVersion = "1.6.0";

// A free function of its own gives Register and Unregister the same pointer to compare.
void ForwardInitializePreloadedPlugins()
{
    PluginsInitializePreloadedPlugins();
}

// The live build settings' list; none without build settings.
const char* PreloadedPluginOfBuildSettings(size_t index)
{
    // Asks for the manager on each call instead of keeping a pointer. The returned text belongs to
    // the list's string, so it lasts only until that list changes or the manager goes. With two
    // plug-ins, index 2 gives null, which also marks the end.
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr || index >= settings->preloadedPlugins.size())
        return nullptr;
    return settings->preloadedPlugins[index].c_str();
}

template <class Map, class Key> Hash128 FindHash(const Map& map, const Key& key)
{
    // A missing key gives a default-constructed hash, so callers can't tell it from a stored hash
    // of that value.
    typename Map::const_iterator it = map.find(key);
    return it != map.end() ? it->second : Hash128();
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(BuildSettings, "BuildSettings", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(BuildSettings, kBuildSettings)

void RegisterClass_BuildSettingsCallbacks()
{
    RegisterInitializeClassCallback(BuildSettings::GetClassIDStatic(), BuildSettings::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

std::string GetLevelNameFromPath(const std::string& path)
{
    // "Assets/v1.2/Main.unity" becomes "Main.unity", then "Main". The folders go first, so a dot
    // in a folder name doesn't count; "Main.v2.unity" keeps "Main.v2".
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , usesOnMouseEvents(true)
    , m_Version(kDefaultVersion)
{
    // The bool arrays have no initialiser of their own; unfilled, a write of a fresh object would
    // store indeterminate values.
    std::fill(buildFlags, buildFlags + 11, false);
    std::fill(lateBuildFlags, lateBuildFlags + 2, false);
    numericVersion = (SInt32)GetNumericVersion(m_Version.c_str());
    // Every object produced for reading runs this constructor too: one registration serves them all.
    CallbackArray& plugins = GlobalCallbacks::Get().initializedPreloadedPlugins;
    plugins.Unregister(ForwardInitializePreloadedPlugins);
    plugins.Register(ForwardInitializePreloadedPlugins);
    // The query goes through GetBuildSettingsPtr, so an object made just for reading doesn't
    // become the source of the list.
    SetPreloadedPluginQuery(PreloadedPluginOfBuildSettings);
}

// The callback and the query stay registered; neither holds a pointer to this object.
BuildSettings::~BuildSettings() {}

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    // The player does not read these flags; their names are only the keys of this layout.
    static const char* const kBuildFlagNames[11] = {"buildFlag0", "buildFlag1", "buildFlag2", "buildFlag3",
                                                    "buildFlag4", "buildFlag5", "buildFlag6", "buildFlag7",
                                                    "buildFlag8", "buildFlag9", "buildFlag10"};
    // The calls below are the stored layout: moving, adding or dropping one shifts what a plain
    // binary read finds after it, so such a change needs readers and data to agree.
    transfer.SetVersion(2);
    transfer.Transfer(levels, "levels");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    for (int i = 0; i < 11; ++i)
        transfer.Transfer(buildFlags[i], kBuildFlagNames[i]);
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    // Stored apart from the first eleven because three named flags lie between them; the keys
    // carry on at 11.
    transfer.Transfer(lateBuildFlags[0], "buildFlag11");
    transfer.Transfer(lateBuildFlags[1], "buildFlag12");
    // Ends the run of 16 bools (11 + 3 + 2) before the strings; reading and writing must both
    // align here.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    // The key differs from the member name and belongs to the layout.
    transfer.Transfer(buildTag, "buildText");
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
}

// Transfer is defined only in this source file, so each transfer type needs its override generated
// here as well as declared in the class.
#define ORVEX_BUILDSETTINGS_REDIRECT(TransferType)                                                           \
    void BuildSettings::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_BUILDSETTINGS_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_BUILDSETTINGS_REDIRECT(StreamedBinaryRead<false>)
ORVEX_BUILDSETTINGS_REDIRECT(RemapPPtrTransfer)
ORVEX_BUILDSETTINGS_REDIRECT(ProxyTransfer)
ORVEX_BUILDSETTINGS_REDIRECT(StreamedBinaryRead<true>)
ORVEX_BUILDSETTINGS_REDIRECT(SafeBinaryRead)
ORVEX_BUILDSETTINGS_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_BUILDSETTINGS_REDIRECT

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    levelFileNames = levels;
    // Three scenes give "mainData", "level0", "level1". With no scenes, both lists get one entry
    // so that they keep the same length; a second awake then takes the other branch with the same
    // result.
    if (levelFileNames.empty())
    {
        // Level 0 always exists and is served by "mainData".
        levelFileNames.push_back("mainData");
        levels.push_back(std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        for (size_t i = 1; i < levelFileNames.size(); ++i)
            levelFileNames[i] = Format("level%d", (int)i - 1);
    }
    // The transfer may have replaced the version packed by the constructor.
    numericVersion = (SInt32)GetNumericVersion(m_Version.c_str());
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || (size_t)index >= levelFileNames.size())
        return std::string();
    return levelFileNames[index];
}

std::string BuildSettings::GetLevelPathName(const std::string& name) const
{
    // An unknown name gives -1, which the index overload turns into an empty string.
    return GetLevelPathName(GetLevelIndex(name));
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    // Only the stored side is cut down to its name, so a caller passing a whole path finds
    // nothing. Of "A/Menu.unity" and "B/menu.unity", "MENU" finds the first.
    for (size_t i = 0; i < levels.size(); ++i)
        if (StrICmp(GetLevelNameFromPath(levels[i]).c_str(), name.c_str()) == 0)
            return (int)i;
    return -1;
}

int BuildSettings::GetLevelIndexChecked(const std::string& name) const
{
    const int index = GetLevelIndex(name);
    // The error is only logged; callers still have to handle -1.
    if (index == -1)
        ErrorString(Format("Level %s couldn't be found because it has not been added to the build settings.\n"
                           "To add a level to the build settings use the menu File->Build Settings...",
                           name.c_str()));
    return index;
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || (size_t)index >= levels.size())
        return std::string();
    return GetLevelNameFromPath(levels[index]);
}

Hash128 BuildSettings::GetHashOfClass(int classID) const
{
    return FindHash(runtimeClassHashes, (SInt32)classID);
}

Hash128 BuildSettings::GetHashOfScript(const Hash128& scriptHash) const
{
    return FindHash(scriptHashes, scriptHash);
}

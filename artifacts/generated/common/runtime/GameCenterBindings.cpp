// The social platform's Game Center calls; each only starts a request, whose results come back
// through the platform's queue of Game Center callbacks.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "External/GameKit/GameCenter.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

#include <cstring>

namespace
{
namespace GcAchievement = GameCenter::GcAchievement;
namespace GcAchievementDescription = GameCenter::GcAchievementDescription;
namespace GcScore = GameCenter::GcScore;
using GameCenter::GcLeaderboard;
using GameCenter::GcLocalUser;

std::vector<std::string> StringArray(MonoArray* array)
{
    std::vector<std::string> result;
    const uintptr_t count = scripting_array_length_safe(array);
    for (uintptr_t i = 0; i < count; ++i)
        result.push_back(MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(array, (int)i)));
    return result;
}

void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    GcLocalUser::GetInstance().Authenticate();
}
bool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return GcLocalUser::GetInstance().GetAuthenticated();
}
MonoString* GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return MonoStringNew(GcLocalUser::GetInstance().GetUserName());
}
MonoString* GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return MonoStringNew(GcLocalUser::GetInstance().GetUserID());
}
bool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return GcLocalUser::GetInstance().GetIsUnderage();
}
MonoObject* GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    return GcLocalUser::GetInstance().GetUserImage();
}
void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    GcLocalUser::GetInstance().LoadFriends();
}
void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions()
{
    GcAchievementDescription::LoadAchievementDescriptions();
}
void GameCenterPlatform_CUSTOM_Internal_LoadAchievements()
{
    GcAchievement::LoadAchievements();
}
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(MonoString* identifier, double percent)
{
    GcAchievement::ReportProgress(ICallString(identifier).AsUTF8(), percent);
}
void GameCenterPlatform_CUSTOM_Internal_ReportScore(long long score, MonoString* category)
{
    GcScore::ReportScore(score, ICallString(category).AsUTF8());
}
void GameCenterPlatform_CUSTOM_Internal_LoadScores(MonoString* category)
{
    GcScore::LoadScores(ICallString(category).AsUTF8());
}
void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GcAchievementDescription::ShowAchievementsUI();
}
void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GcLeaderboard::ShowLeaderboardUI();
}
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(MonoArray* userIds)
{
    GcLocalUser::GetInstance().LoadUsers(StringArray(userIds));
}
void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GcAchievement::ResetAllAchievements();
}
void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool value)
{
    GcAchievement::ShowDefaultAchievementBanner(value);
}
void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(MonoString* category, int timeScope)
{
    GcLeaderboard::ShowLeaderboardUI(ICallString(category).AsUTF8(), timeScope);
}

// The engine leaderboard lives in the managed leaderboard's first field; its offset comes from
// the runtime. Null when the object lacks the field.
void** LeaderboardSlot(MonoObject* self)
{
    if (self == nullptr)
        return nullptr;
    MonoClassField* field =
        scripting_class_get_field_from_name(scripting_object_get_class(self), "m_InternalLeaderboard");
    if (field == nullptr)
        return nullptr;
    return reinterpret_cast<void**>(reinterpret_cast<char*>(self) + scripting_field_get_offset(field));
}

GcLeaderboard* ReadLeaderboard(MonoObject* self)
{
    void** slot = LeaderboardSlot(self);
    return slot != nullptr ? static_cast<GcLeaderboard*>(*slot) : nullptr;
}

// A second load without Dispose replaces the first leaderboard, which is freed rather than lost.
void LoadInto(MonoObject* self, const std::vector<std::string>* ids, const std::string& category, int from,
              int count, int playerScope, int timeScope)
{
    void** slot = LeaderboardSlot(self);
    if (slot == nullptr)
        return;
    delete ReadLeaderboard(self);
    GcLeaderboard* leaderboard = ids != nullptr ? GcLeaderboard::Create(*ids) : GcLeaderboard::Create();
    *slot = leaderboard;
    leaderboard->RegisterManagedSelf(self);
    leaderboard->AdoptManagedHandle(scripting_gchandle_new(self));
    leaderboard->LoadScores(category, from, count, playerScope, timeScope);
}

void GcLeaderboard_CUSTOM_Internal_LoadScores(MonoObject* self, MonoString* category, int from, int count,
                                              int playerScope, int timeScope)
{
    LoadInto(self, nullptr, ICallString(category).AsUTF8(), from, count, playerScope, timeScope);
}
// With users the range is always 1 to 10 over everyone.
void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(MonoObject* self, MonoString* category, int timeScope,
                                                       MonoArray* userIds)
{
    const std::vector<std::string> ids = StringArray(userIds);
    LoadInto(self, &ids, ICallString(category).AsUTF8(), 1, 10, 0, timeScope);
}
bool GcLeaderboard_CUSTOM_Loading(MonoObject* self)
{
    GcLeaderboard* leaderboard = ReadLeaderboard(self);
    return leaderboard != nullptr && leaderboard->Loading();
}
void GcLeaderboard_CUSTOM_Dispose(MonoObject* self)
{
    void** slot = LeaderboardSlot(self);
    GcLeaderboard* leaderboard = ReadLeaderboard(self);
    if (leaderboard == nullptr)
        return;
    *slot = nullptr;
    delete leaderboard;
}
} // namespace

void ExportGameCenterServices()
{
    struct Entry
    {
        const char* name;
        const void* function;
    };
#define ORVEX_GC_PLATFORM(Name)                                                                              \
    {                                                                                                        \
        "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #Name,                                 \
            (const void*)&GameCenterPlatform_CUSTOM_##Name                                                   \
    }
#define ORVEX_GC_LEADERBOARD(Name)                                                                           \
    {                                                                                                        \
        "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::" #Name,                                      \
            (const void*)&GcLeaderboard_CUSTOM_##Name                                                        \
    }
    static const Entry kCalls[] = {
        ORVEX_GC_PLATFORM(Internal_Authenticate),
        ORVEX_GC_PLATFORM(Internal_Authenticated),
        ORVEX_GC_PLATFORM(Internal_UserName),
        ORVEX_GC_PLATFORM(Internal_UserID),
        ORVEX_GC_PLATFORM(Internal_Underage),
        ORVEX_GC_PLATFORM(Internal_UserImage),
        ORVEX_GC_PLATFORM(Internal_LoadFriends),
        ORVEX_GC_PLATFORM(Internal_LoadAchievementDescriptions),
        ORVEX_GC_PLATFORM(Internal_LoadAchievements),
        ORVEX_GC_PLATFORM(Internal_ReportProgress),
        ORVEX_GC_PLATFORM(Internal_ReportScore),
        ORVEX_GC_PLATFORM(Internal_LoadScores),
        ORVEX_GC_PLATFORM(Internal_ShowAchievementsUI),
        ORVEX_GC_PLATFORM(Internal_ShowLeaderboardUI),
        ORVEX_GC_PLATFORM(Internal_LoadUsers),
        ORVEX_GC_PLATFORM(Internal_ResetAllAchievements),
        ORVEX_GC_PLATFORM(Internal_ShowDefaultAchievementBanner),
        ORVEX_GC_PLATFORM(Internal_ShowSpecificLeaderboardUI),
        ORVEX_GC_LEADERBOARD(Internal_LoadScores),
        ORVEX_GC_LEADERBOARD(Internal_LoadScoresWithUsers),
        ORVEX_GC_LEADERBOARD(Loading),
        ORVEX_GC_LEADERBOARD(Dispose),
    };
#undef ORVEX_GC_PLATFORM
#undef ORVEX_GC_LEADERBOARD
    for (const Entry& entry : kCalls)
        RegisterInternalCall(entry.name, entry.function);
}

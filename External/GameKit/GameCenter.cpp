/*
 * Turns requests to the installed GKLocalPlayerService into calls on managed methods, found by
 * name. A request goes out with a completion lambda. Data it brings back is handed over at once on
 * the completing thread through s_ManagedRecordCall, which by default attaches the thread,
 * measures the managed record and copies the fields in. Signals that a request has ended mostly
 * wait in s_callbackQueue until ExecuteGameCenterCallbacks runs them, and are queued after the
 * data they announce. The queue, the achievement cache, the user image and the open views each
 * have a mutex, and none is held across a service request or a managed call.
 */
#include "External/GameKit/GameCenter.h"

#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "PlatformDependent/Linux/GameKit/GameKit.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <map>

namespace GameCenter
{
namespace
{
std::deque<GcCallback> s_callbackQueue; // guarded by s_callbackQueueMutex
Mutex s_callbackQueueMutex;

// The domain the kit's threads attach to. A thread the runtime has never seen has no current
// domain, so the main thread records it whenever it starts a request.
std::atomic<MonoDomain*> s_ScriptingDomain{nullptr};

// Called from other threads too, since RequestService also runs inside completions; there it does
// nothing. A null domain is not stored, so a domain recorded earlier stays in use for attaching.
void CaptureScriptingDomain()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    MonoDomain* domain = scripting_domain_get();
    if (domain != nullptr)
        s_ScriptingDomain = domain;
}

// Attaches a thread other than the main thread to the managed domain for its lifetime; the main
// thread never attaches.
class ScopedScriptingAttach
{
  public:
    // Leaves one of three states: on the main thread nothing is attached and the object is usable;
    // on another thread with a recorded domain it is attached and usable; with no domain, or when
    // attaching returns 0, it is unusable and the caller must make no managed call.
    ScopedScriptingAttach()
        : m_Attached(0)
        , m_Usable(true)
    {
        if (Thread::CurrentThreadIsMainThread())
            return;
        MonoDomain* domain = s_ScriptingDomain.load();
        m_Attached = domain != nullptr ? AttachScriptingThread(domain) : 0;
        m_Usable = m_Attached != 0;
    }
    // Detaches only what the constructor attached. Callers declare this object before they create
    // managed strings, boxes or arrays, so the thread stays attached for as long as those are in
    // use.
    ~ScopedScriptingAttach()
    {
        if (m_Attached != 0)
            DetachScriptingThread(m_Attached);
    }
    bool Usable() const { return m_Usable; }

  private:
    ThreadID m_Attached;
    bool m_Usable;
};

// Null means that managed calls cannot be made now, either because there is no scripting manager
// or because the platform class was not found. Callers then drop the call without an error. The
// pointer is into the manager, so it is fetched again for each call and not kept.
const CommonScriptingClasses* GameCenterClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().gameCenterPlatform == nullptr)
        return nullptr;
    return &manager->GetCommonClasses();
}

// Default for s_ManagedCall. A null argument selects a managed method without parameters, anything
// else a method taking one int.
void CallScriptingHost(const char* name, const int* argument)
{
    const CommonScriptingClasses* classes = GameCenterClasses();
    if (classes == nullptr)
        return;
    ScopedScriptingAttach attach;
    if (!attach.Usable())
        return;
    // Arguments are passed by address, so the int is copied into a local that lives until the call
    // returns.
    int value = argument != nullptr ? *argument : 0;
    void* arguments[1] = {&value};
    CallStaticMonoMethod(classes->gameCenterPlatform, name, argument != nullptr ? arguments : nullptr);
}

// The managed records' layouts are read from the runtime on every delivery: the 64-bit runtime
// aligns and orders fields its own way, and a reloaded domain brings new classes.
enum RecordFieldKind
{
    // The kind decides how many bytes MeasureRecord checks for a field. It has to agree in width
    // with the type that the matching FillRecord writes with Put, because Put itself checks
    // nothing.
    kFieldReference,
    kFieldInt32,
    kFieldInt64,
    kFieldDouble,
};

// One managed field to look up: its exact managed name, and the kind that gives its width.
struct RecordField
{
    const char* name;
    RecordFieldKind kind;
};

// The position in each of these tables is the index into RecordLayout::offset that FillRecord
// uses. Here offset[2] is isFriend, for example. Adding or moving an entry means changing the
// FillRecord overload for that record in the same way.
const RecordField kUserProfileFields[] = {{"userName", kFieldReference},
                                          {"userID", kFieldReference},
                                          {"isFriend", kFieldInt32},
                                          {"image", kFieldReference}};
const RecordField kAchievementDescriptionFields[] = {{"identifier", kFieldReference},
                                                     {"title", kFieldReference},
                                                     {"image", kFieldReference},
                                                     {"achievedDescription", kFieldReference},
                                                     {"unachievedDescription", kFieldReference},
                                                     {"hidden", kFieldInt32},
                                                     {"points", kFieldInt32}};
const RecordField kAchievementFields[] = {{"identifier", kFieldReference},
                                          {"percentCompleted", kFieldDouble},
                                          {"completed", kFieldInt32},
                                          {"hidden", kFieldInt32},
                                          {"lastReportedDate", kFieldInt32}};
const RecordField kScoreFields[] = {{"category", kFieldReference}, {"value", kFieldInt64},
                                    {"date", kFieldInt32},         {"formattedValue", kFieldReference},
                                    {"playerID", kFieldReference}, {"rank", kFieldInt32}};

// Length of the longest table, the achievement descriptions with seven entries. A longer table
// fails the static_assert in MeasureRecord until this is raised.
enum
{
    kMaxRecordFields = 7
};

// Where the fields of one managed record lie, filled by MeasureRecord. It is usable only after
// that returned true: on failure some offsets may be set and others not.
struct RecordLayout
{
    MonoClass* klass;
    int size;                     // bytes of one value, as an array element or unboxed
    int offset[kMaxRecordFields]; // from the start of the value, in the field order above
};

// Bytes a field takes up in the managed record. References follow the pointer size, so the bounds
// check in MeasureRecord holds on 32-bit and 64-bit builds alike. The return after the switch
// covers a value outside the enumerators.
int FieldWidth(RecordFieldKind kind)
{
    switch (kind)
    {
    case kFieldReference:
        return (int)sizeof(void*);
    case kFieldInt32:
        return 4;
    case kFieldInt64:
    case kFieldDouble:
        return 8;
    }
    return 8;
}

// Looks up each field by name and stores its offset within the bare value. Any missing or
// misplaced field fails the whole record, so FillRecord never writes through an unchecked offset.
// The table's length N is taken from the array type, which keeps loop and table in step.
template <size_t N> bool MeasureRecord(MonoClass* klass, const RecordField (&fields)[N], RecordLayout& layout)
{
    static_assert(N <= kMaxRecordFields, "too many record fields");
    if (klass == nullptr)
        return false;
    layout.klass = klass;
    layout.size = scripting_class_array_element_size(klass);
    for (size_t i = 0; i < N; ++i)
    {
        MonoClassField* field = scripting_class_get_field_from_name(klass, fields[i].name);
        // A value type's field offsets count the boxed object's header.
        const int offset =
            field != nullptr ? scripting_field_get_offset(field) - g_ScriptingObjectLayout.objectData : -1;
        // A field that was not found has offset -1 and fails the first test. The second keeps the
        // write inside the value: with a size of 24, an 8-byte field at 16 passes because 16 + 8 =
        // 24, while one at 20 is rejected. Without it a managed type with a narrower field could
        // let Put write into the next array element.
        if (offset < 0 || offset + FieldWidth(fields[i].kind) > layout.size)
        {
            ErrorString(std::string("The managed record ") + scripting_class_get_name(klass) +
                        " lacks the field " + fields[i].name);
            return false;
        }
        layout.offset[i] = offset;
    }
    return true;
}

// Copies bytes instead of storing through a cast pointer, so neither the alignment of the target
// nor C++ aliasing rules matter. T is named explicitly at each call to fix the width written, as
// in Put<int32_t> for a flag held as an int.
template <class T> void Put(char* value, int offset, T field)
{
    memcpy(value + offset, &field, sizeof(field));
}

// The collector does not move objects, so plain stores of references need no barrier.
void PutString(char* value, int offset, const std::string& text)
{
    Put<MonoString*>(value, offset, MonoStringNew(text));
}

// The FillRecord overloads write each field of the value at v, in the order of the matching table.
// v must point to the start of the bare value, past any object header, because the offsets were
// measured from there.
void FillRecord(char* v, const RecordLayout& l, const GcUserProfileData& d)
{
    PutString(v, l.offset[0], d.userName);
    PutString(v, l.offset[1], d.userID);
    Put<int32_t>(v, l.offset[2], d.isFriend);
    // The picture is not known yet. It is delivered later by a separate image call that carries
    // the same index as this record.
    Put<void*>(v, l.offset[3], nullptr);
}

void FillRecord(char* v, const RecordLayout& l, const GcAchievementDescriptionData& d)
{
    PutString(v, l.offset[0], d.identifier);
    PutString(v, l.offset[1], d.title);
    // Stays null until SetAchievementDescriptionImage brings the picture, and remains so if
    // loading that image fails.
    Put<void*>(v, l.offset[2], nullptr);
    PutString(v, l.offset[3], d.achievedDescription);
    PutString(v, l.offset[4], d.unachievedDescription);
    Put<int32_t>(v, l.offset[5], d.hidden);
    Put<int32_t>(v, l.offset[6], d.points);
}

void FillRecord(char* v, const RecordLayout& l, const GcAchievementData& d)
{
    PutString(v, l.offset[0], d.identifier);
    Put<double>(v, l.offset[1], d.percentCompleted);
    Put<int32_t>(v, l.offset[2], d.completed);
    Put<int32_t>(v, l.offset[3], d.hidden);
    Put<int32_t>(v, l.offset[4], d.lastReportedDate);
}

void FillRecord(char* v, const RecordLayout& l, const GcScoreData& d)
{
    PutString(v, l.offset[0], d.category);
    Put<int64_t>(v, l.offset[1], d.value);
    Put<int32_t>(v, l.offset[2], d.date);
    PutString(v, l.offset[3], d.formattedValue);
    PutString(v, l.offset[4], d.playerID);
    Put<int32_t>(v, l.offset[5], d.rank);
}

// One value, boxed so that the collector sees the strings it holds; the call takes its payload.
template <class Record> MonoObject* BoxedRecord(const RecordLayout& layout, const Record& record)
{
    // The box is made first and the strings are stored straight into it. Filling a native buffer
    // and boxing it afterwards would leave new strings referenced only from memory the collector
    // may not scan.
    MonoObject* boxed = scripting_object_new(layout.klass);
    if (boxed != nullptr)
        FillRecord(static_cast<char*>(scripting_object_unbox(boxed)), layout, record);
    return boxed;
}

// Fills the elements in place, using the measured size as the stride, and keeps the order of the
// vector. An empty vector skips the loop, so the managed side receives an array of length zero and
// not a null.
template <class Record> MonoArray* RecordArray(const RecordLayout& layout, const std::vector<Record>& records)
{
    MonoArray* array = scripting_array_new(layout.klass, layout.size, records.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < records.size(); ++i)
        FillRecord(static_cast<char*>(scripting_array_element_ptr(array, (int)i, layout.size)), layout,
                   records[i]);
    return array;
}

// A null target means a static method of the platform class, otherwise an instance method of the
// target's own class. The static route uses the classes pointer unchecked, so the caller must have
// found it non-null, as CallScriptingHostWithRecord does.
void CallRecordMethod(const GcRecordCall& call, void** arguments, int count)
{
    const CommonScriptingClasses* classes = GameCenterClasses();
    if (call.target == nullptr)
    {
        CallStaticMonoMethod(classes->gameCenterPlatform, call.name, arguments);
        return;
    }
    MonoObject* target = static_cast<MonoObject*>(call.target);
    // The lookup uses the number of arguments as well as the name, so count has to match the
    // managed signature. A mismatch ends in the error message below and no call is made.
    const ScriptingMethodMono method =
        scripting_class_get_method_from_name(scripting_object_get_class(target), call.name, count);
    if (method.method == nullptr)
    {
        ErrorString(std::string("Game Center: no method ") + call.name);
        return;
    }
    // The exception is caught here and logged, so one failing script method does not stop the
    // deliveries that follow for the same request.
    MonoException* exception = nullptr;
    scripting_method_invoke(method, target, arguments, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0, std::string());
}

// One record, with the call's index when the method takes one.
template <class Record, size_t N>
void CallWithRecord(const GcRecordCall& call, MonoClass* klass, const RecordField (&fields)[N],
                    const Record* record, bool withIndex)
{
    // Nothing is called when the record is missing or its layout does not fit. MeasureRecord has
    // already reported the field in the second case.
    RecordLayout layout = {};
    if (record == nullptr || !MeasureRecord(klass, fields, layout))
        return;
    MonoObject* boxed = BoxedRecord(layout, *record);
    if (boxed == nullptr)
        return;
    int index = call.index;
    // The record goes as the address of its payload inside the box, the index as the address of a
    // local. The second entry is always filled in, but the argument count given to the lookup and
    // the managed signature decide whether it is used.
    void* arguments[2] = {scripting_object_unbox(boxed), &index};
    CallRecordMethod(call, arguments, withIndex ? 2 : 1);
}

template <class Record, size_t N>
void CallWithArray(const GcRecordCall& call, MonoClass* klass, const RecordField (&fields)[N],
                   const std::vector<Record>* records)
{
    RecordLayout layout = {};
    if (records == nullptr || !MeasureRecord(klass, fields, layout))
        return;
    MonoArray* array = RecordArray(layout, *records);
    if (array == nullptr)
        return;
    // An array is a reference, so its pointer is the argument itself, unlike a record or an int,
    // which is passed by address.
    void* arguments[1] = {array};
    CallRecordMethod(call, arguments, 1);
}

// Default for s_ManagedRecordCall. The call's kind selects which of its pointers is read, and with
// it the managed class and the field table. Those three must belong together, since the layout is
// measured from the class and the table but filled from the native record.
void CallScriptingHostWithRecord(const GcRecordCall& call)
{
    const CommonScriptingClasses* classes = GameCenterClasses();
    if (classes == nullptr)
        return;
    ScopedScriptingAttach attach;
    if (!attach.Usable())
        return;
    switch (call.kind)
    {
    case GcRecordCall::kUserProfile:
        CallWithRecord(call, classes->gcUserProfileData, kUserProfileFields, call.profile, true);
        return;
    case GcRecordCall::kAchievementDescription:
        CallWithRecord(call, classes->gcAchievementDescriptionData, kAchievementDescriptionFields,
                       call.description, true);
        return;
    case GcRecordCall::kAchievements:
        CallWithArray(call, classes->gcAchievementData, kAchievementFields, call.achievements);
        return;
    case GcRecordCall::kScores:
        CallWithArray(call, classes->gcScoreData, kScoreFields, call.scores);
        return;
    // Shares class and table with kScores but passes a single record, and without an index, so the
    // managed method takes one parameter.
    case GcRecordCall::kScore:
        CallWithRecord(call, classes->gcScoreData, kScoreFields, call.score, false);
        return;
    case GcRecordCall::kUnsigned:
    {
        uint32_t value = call.unsignedValue;
        void* arguments[1] = {&value};
        CallRecordMethod(call, arguments, 1);
        return;
    }
    case GcRecordCall::kString:
    {
        // A call without text passes an empty managed string, so the managed method does not have
        // to handle null.
        void* arguments[1] = {MonoStringNew(call.text != nullptr ? *call.text : std::string())};
        CallRecordMethod(call, arguments, 1);
        return;
    }
    case GcRecordCall::kImage:
    {
        int index = call.index;
        // The texture is passed as its managed wrapper, a reference, while the index goes by
        // address.
        void* arguments[2] = {Scripting::ScriptingWrapperFor(call.image), &index};
        CallRecordMethod(call, arguments, 2);
        return;
    }
    }
}

// Both hooks hold a function at all times, as the setters replace null with the default, so
// callers invoke them without a check.
ManagedCallFunction s_ManagedCall = CallScriptingHost;
ManagedRecordCallFunction s_ManagedRecordCall = CallScriptingHostWithRecord;

// Zeroes the whole call first, so pointers that the chosen kind does not use are null, and a null
// target sends the call to the static platform class unless the caller sets one.
GcRecordCall MakeRecordCall(const char* name, GcRecordCall::Kind kind)
{
    GcRecordCall call = {};
    call.name = name;
    call.kind = kind;
    return call;
}

// The managed date fields are 32 bits wide, so a larger value is held at the nearest limit and
// does not wrap. For example 3000000000 becomes 2147483647, where a plain cast would typically
// give a negative number.
int ClampToInt(int64_t value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
}

// The request service: the installed one, else one that fails every request.
class AbsentService : public GKLocalPlayerService
{
  public:
    bool IsAuthenticated() override { return false; }
    std::string GetAlias() override { return std::string(); }
    std::string GetPlayerID() override { return std::string(); }
    bool IsUnderage() override { return false; }
    void Authenticate(std::function<void(bool)> completion) override { completion(false); }
    void LoadFriends(std::function<void(const std::vector<std::string>&, bool)> completion) override
    {
        completion({}, true);
    }
};

// Records the managed domain before a request starts, so that a completion on a thread new to the
// runtime has one to attach to. The fallback is static, which keeps the returned reference valid
// after the call.
GKLocalPlayerService& RequestService()
{
    static AbsentService s_Absent;
    CaptureScriptingDomain();
    GKLocalPlayerService* service = GKGetLocalPlayerService();
    return service != nullptr ? *service : s_Absent;
}

// Ends a load of friends or of users, whether it delivered records, found none or failed. The two
// managed methods differ in signature: the one for friends takes an int, the one for users takes
// nothing.
void TriggerUsersCallback(bool friends)
{
    if (friends)
        TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", 1);
    else
        TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper");
}

const int kUserImageSize = 76;

// Tries the requested size and falls back to 76 by 76 if the texture refuses it, so a photo of 0
// by 0, for instance, can still yield a texture. The result is null only when the texture object
// could not be created.
Texture2D* NewPhotoTexture(int width, int height)
{
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    if (texture != nullptr && !texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, 0))
        texture->InitTexture(kUserImageSize, kUserImageSize, kTexFormatARGB32, 0, 1, 0);
    // A new texture's bytes are 0xCD: a photo starts blank.
    if (texture != nullptr && texture->GetRawImageData() != nullptr)
        memset(texture->GetRawImageData(), 0,
               (size_t)texture->GetRowBytes() * (size_t)texture->GetDataHeight());
    return texture;
}

// The placeholder for a user without a photo, a fresh texture on each call. GetUserImageTexture
// therefore stores the one it hands out.
Texture2D* CreateEmptyUserImage()
{
    return NewPhotoTexture(kUserImageSize, kUserImageSize);
}

// Sized to the image; an image of a size no texture takes gives the blank one. Bytes that do not
// decode give the loader's question mark.
Texture2D* GCImageToTexture2D(const GKImage& image)
{
    Texture2D* texture = NewPhotoTexture(image.width, image.height);
    if (texture == nullptr)
        return nullptr;
    // The image is turned into PNG bytes and decoded again by the ordinary image loader, which
    // then takes care of the pixel format and row order of the texture.
    const std::vector<uint8_t> png = GKImagePNGRepresentation(image);
    LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageUncompressed, false);
    return texture;
}

// Without an image (a failed load) the blank one.
Texture2D* CreateUserImage(const GKImage* image, bool error)
{
    return image != nullptr ? GCImageToTexture2D(*image) : CreateEmptyUserImage();
}

// Delivers at once on the calling thread. The index must be the one under which the record was
// sent, since it is the only link between picture and record.
void CallWithImage(const char* name, Texture2D* image, size_t index)
{
    GcRecordCall call = MakeRecordCall(name, GcRecordCall::kImage);
    call.image = image;
    call.index = (int)index;
    s_ManagedRecordCall(call);
}

// Counts one request's image completions, which run on the kit's threads; the one that brings
// the count to the total finishes the request, after every image was delivered.
class ImageCounter
{
  public:
    explicit ImageCounter(size_t total)
        : m_Total(total)
    {
    }
    // fetch_add returns the count before the addition, so of three images the calls compare 1, 2
    // and 3 with the total and only the last gives true. Counting and comparing in one atomic step
    // means that exactly one thread finishes the request, even if two images complete together.
    // Call it once per image, failed ones included, or the total is never reached.
    bool CountAndCheckDone() { return m_Done.fetch_add(1) + 1 == m_Total; }

  private:
    const size_t m_Total;
    std::atomic<size_t> m_Done{0};
};

void ProcessUsers(const std::vector<GKPlayerRecord>& players, bool friends)
{
    // Sent first and at once with the number of records, so the managed side can prepare before
    // records arrive by index. Queued instead, it could run after them.
    InvokeGameCenterCallback(friends ? "ClearFriends" : "ClearUsers", (int)players.size());
    if (players.empty())
    {
        TriggerUsersCallback(friends);
        return;
    }
    // The total is fixed before the first image is requested. Images that complete inside
    // LoadPhoto itself therefore cannot finish the request early. The lambdas share ownership, as
    // they may run after this function has returned.
    std::shared_ptr<ImageCounter> counter = std::make_shared<ImageCounter>(players.size());
    for (size_t i = 0; i < players.size(); ++i)
    {
        // Lives only for this pass of the loop, and the call merely points to it. That works
        // because the record is delivered, and its strings copied, before s_ManagedRecordCall
        // returns.
        const GcUserProfileData profile = {players[i].alias, players[i].playerID,
                                           players[i].isFriend ? 1 : 0};
        GcRecordCall call = MakeRecordCall(friends ? "SetFriends" : "SetUser", GcRecordCall::kUserProfile);
        call.profile = &profile;
        call.index = (int)i;
        s_ManagedRecordCall(call);
        // Requested after the record was delivered, so the picture finds a record already in place
        // at index i.
        RequestService().LoadPhoto(players[i].playerID, kGKPhotoSizeSmall,
                                   [friends, i, counter](const GKImage* image, bool error)
                                   {
                                       CallWithImage(friends ? "SetFriendImage" : "SetUserImage",
                                                     CreateUserImage(image, error), i);
                                       if (counter->CountAndCheckDone())
                                           TriggerUsersCallback(friends);
                                   });
    }
}

// Turns player IDs into full records. An empty list skips the request and goes straight to the
// final signal, so the script waiting for it still gets an answer.
void LoadUserProfiles(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        TriggerUsersCallback(friends);
        return;
    }
    RequestService().LoadPlayers(ids,
                                 [friends](const std::vector<GKPlayerRecord>& players, bool error)
                                 {
                                     if (error)
                                         TriggerUsersCallback(friends);
                                     else
                                         ProcessUsers(players, friends);
                                 });
}

// The achievements loaded last, by identifier; absent until a load succeeded. Shared between the
// kit's threads and the main thread's progress reports.
struct CachedAchievement
{
    double percent;
    bool showsCompletionBanner;
};
// Null and empty differ: an empty map may come from a load that returned no achievements, and
// HasAchievementCache is true for it.
std::map<std::string, CachedAchievement>* s_AchievementCache = nullptr; // guarded by s_AchievementCacheMutex
Mutex s_AchievementCacheMutex;
std::atomic<bool> s_ShowBanner{false};

// Rebuilds the map from a load. With onlyWhenAbsent an existing cache is left alone, because it
// may hold progress reported since the load was started. The test and the replacement are under
// one lock, so two loads finishing together cannot both fill an absent cache. If an identifier
// occurs twice, the later entry counts.
void FillAchievementCache(const std::vector<GKAchievementRecord>& achievements, bool onlyWhenAbsent)
{
    AutoLock lock(s_AchievementCacheMutex);
    if (onlyWhenAbsent && s_AchievementCache != nullptr)
        return;
    delete s_AchievementCache;
    s_AchievementCache = new std::map<std::string, CachedAchievement>();
    // Loaded achievements start without a completion banner. The flag set by
    // ShowDefaultAchievementBanner is read only when a report adds an identifier the cache does
    // not know.
    for (const GKAchievementRecord& a : achievements)
        (*s_AchievementCache)[a.identifier] = CachedAchievement{a.percentComplete, false};
}

bool HasAchievementCache()
{
    AutoLock lock(s_AchievementCacheMutex);
    return s_AchievementCache != nullptr;
}

// Sends a report only if it raises the known progress. With 40 cached, a report of 60 stores 60
// and goes to the service, and a following 50 is dropped and answered with 0. An entry at 100 or
// more takes no further reports.
void ReportProgressWithCache(const std::string& identifier, double percent)
{
    bool report = false;
    bool banner = false;
    {
        AutoLock lock(s_AchievementCacheMutex);
        if (s_AchievementCache == nullptr)
            s_AchievementCache = new std::map<std::string, CachedAchievement>();
        auto found = s_AchievementCache->find(identifier);
        if (found == s_AchievementCache->end())
        {
            // The banner choice is stored with the entry, so later reports for this achievement
            // reuse it even if the setting has changed since.
            banner = s_ShowBanner.load();
            (*s_AchievementCache)[identifier] = CachedAchievement{percent, banner};
            report = true;
        }
        else if (found->second.percent < 100.0 && percent > found->second.percent)
        {
            // Stored before the request is made, so a second report arriving while the first is in
            // flight is compared with the new value. It is not taken back if the service reports
            // an error.
            found->second.percent = percent;
            banner = found->second.showsCompletionBanner;
            report = true;
        }
    }
    // The kit may complete at once on another thread, so no lock is held across the request.
    if (!report)
    {
        TriggerCallbackOnMainThread("ProgressCallbackWrapper", 0);
        return;
    }
    RequestService().ReportAchievement(
        identifier, percent, banner,
        [](bool error) { TriggerCallbackOnMainThread("ProgressCallbackWrapper", error ? 0 : 1); });
}

GcScoreData ScoreToManaged(const GKScoreRecord& score)
{
    return GcScoreData{score.category,       score.value,    ClampToInt(score.date),
                       score.formattedValue, score.playerID, score.rank};
}

// Keeps the service's order, which is the order the managed array will have. Both leaderboard
// paths use it for the list.
std::vector<GcScoreData> ScoresToManaged(const std::vector<GKScoreRecord>& scores)
{
    std::vector<GcScoreData> result;
    result.reserve(scores.size());
    for (size_t i = 0; i < scores.size(); ++i)
    {
        // The casts match the arguments to %d and %lld, since the native types behind size_t and
        // 64-bit integers differ between platforms.
        printf_console("Nr %d: %s - %s - %lld\n", (int)i, scores[i].playerID.c_str(),
                       scores[i].formattedValue.c_str(), (long long)scores[i].date);
        result.push_back(ScoreToManaged(scores[i]));
    }
    return result;
}
} // namespace

// Replaces how plain calls are made, and null restores the default. The hook is an ordinary
// pointer without a lock, so set it while no request is in flight.
void SetManagedCallFunction(ManagedCallFunction function)
{
    s_ManagedCall = function != nullptr ? function : CallScriptingHost;
}

// As above, for calls that carry records. A replacement must copy what it needs before it returns,
// because GcRecordCall points to locals of the code that makes the call.
void SetManagedRecordCallFunction(ManagedRecordCallFunction function)
{
    s_ManagedRecordCall = function != nullptr ? function : CallScriptingHostWithRecord;
}

// Calls the managed method immediately on the current thread. Use TriggerCallbackOnMainThread when
// the call has to wait for the main thread.
void InvokeGameCenterCallback(const char* name)
{
    s_ManagedCall(name, nullptr);
}

void InvokeGameCenterCallback(const char* name, int argument)
{
    s_ManagedCall(name, &argument);
}

void TriggerCallbackOnMainThread(const char* name)
{
    TriggerCallbackOnMainThread(name, kNoArgument);
}

// May be called from any thread. The shown callers pass string literals as names, and a name must
// stay valid until the callback has run, as the entry is not tied to the caller's lifetime. An
// argument equal to kNoArgument is later treated as no argument at all.
void TriggerCallbackOnMainThread(const char* name, int argument)
{
    s_callbackQueueMutex.Lock();
    s_callbackQueue.push_back(GcCallback{name, argument});
    s_callbackQueueMutex.Unlock();
}

// Runs at most one queued callback per call, the oldest first, so three waiting callbacks need
// three calls. It has to be called repeatedly from the main thread for queued results to arrive.
void ExecuteGameCenterCallbacks()
{
    s_callbackQueueMutex.Lock();
    if (s_callbackQueue.empty())
    {
        s_callbackQueueMutex.Unlock();
        return;
    }
    // Copied and removed before the lock is released, and called only afterwards. Managed code may
    // start a request that queues another callback at once, which would otherwise meet a mutex
    // this thread already holds.
    const GcCallback callback = s_callbackQueue.front();
    s_callbackQueue.pop_front();
    s_callbackQueueMutex.Unlock();
    if (callback.methodName == nullptr)
        return;
    if (callback.argument == kNoArgument)
        InvokeGameCenterCallback(callback.methodName);
    else
        InvokeGameCenterCallback(callback.methodName, callback.argument);
}

namespace
{
// The local user's image, set by the kit's sign-in completion and read by the main thread.
Mutex s_UserImageMutex;
// An instance ID and not a pointer, so a texture destroyed in the meantime is noticed by the
// lookup in GetUserImageTexture and no dangling pointer is followed. 0 stands for no image.
int s_UserImage = 0;            // instance ID of m_UserImage; guarded by s_UserImageMutex
bool s_UserImageIsBlank = true; // guarded by s_UserImageMutex

// Sets ID and blank flag under one lock, so a reader cannot pair a photo with the flag of a blank
// image.
void StoreUserImage(Texture2D* image, bool blank)
{
    AutoLock lock(s_UserImageMutex);
    s_UserImage = image != nullptr ? image->GetInstanceID() : 0;
    s_UserImageIsBlank = blank;
}
} // namespace

// Support is decided once, when the instance is built. The service has to be installed before the
// first GetInstance call, as the methods that test this flag do not look at it afresh.
GcLocalUser::GcLocalUser()
    : m_GameCenterSupported(GKGetLocalPlayerService() != nullptr)
{
    CaptureScriptingDomain();
}

GcLocalUser& GcLocalUser::GetInstance()
{
    static GcLocalUser s_Instance;
    return s_Instance;
}

// Outcomes known at once, meaning no support or already signed in, call the managed method before
// this returns. An actual sign-in answers later through the queue, with 1 for success and 0 for
// failure.
void GcLocalUser::Authenticate()
{
    CaptureScriptingDomain();
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    if (!m_GameCenterSupported || player == nullptr)
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (player->IsAuthenticated())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    // The lambda keeps the service as a plain pointer, so the service must outlive the sign-in.
    player->Authenticate(
        [player](bool signedIn)
        {
            if (!signedIn)
            {
                TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 0);
                return;
            }
            // Success is announced only after the photo request has completed and its image is
            // stored, so a script that asks for the user image in its callback finds it there. A
            // failed photo load still counts as a successful sign-in.
            player->LoadPhoto(player->GetPlayerID(), kGKPhotoSizeSmall,
                              [](const GKImage* image, bool error)
                              {
                                  StoreUserImage(CreateUserImage(image, error), false);
                                  TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 1);
                              });
        });
}

// Answers with the stored texture or makes a blank one. A stored photo is not handed out after
// sign-out, while a stored blank may be returned in either state.
Texture2D* GcLocalUser::GetUserImageTexture()
{
    const bool signedIn = GetAuthenticated();
    {
        AutoLock lock(s_UserImageMutex);
        // A photo only while signed in; a blank one is handed out again rather than made anew on
        // every call.
        Texture2D* stored = Texture2D::FindLive(s_UserImage);
        if (stored != nullptr && (signedIn || s_UserImageIsBlank))
            return stored;
    }
    // Outside the block above because StoreUserImage takes the same mutex.
    Texture2D* blank = CreateEmptyUserImage();
    StoreUserImage(blank, true);
    return blank;
}

MonoObject* GcLocalUser::GetUserImage()
{
    return Scripting::ScriptingWrapperFor(GetUserImageTexture());
}

// The null test comes before the call, as the service can be gone even though it was there when
// support was decided.
bool GcLocalUser::GetAuthenticated() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr && player->IsAuthenticated();
}

std::string GcLocalUser::GetUserName() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr ? player->GetAlias() : std::string();
}

std::string GcLocalUser::GetUserID() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr ? player->GetPlayerID() : std::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    GKLocalPlayerService* player = GKGetLocalPlayerService();
    return m_GameCenterSupported && player != nullptr && player->IsUnderage();
}

// Works in two steps: the service first gives the friends' IDs, then LoadUserProfiles fetches
// their records and photos. A user who is not signed in gets the answer 0 directly, without the
// queue.
void GcLocalUser::LoadFriends()
{
    CaptureScriptingDomain();
    if (!GetAuthenticated())
    {
        InvokeGameCenterCallback("FriendsCallbackWrapper", 0);
        return;
    }
    // The service pointer needs no check here, because GetAuthenticated has just returned true,
    // which requires a service.
    GKGetLocalPlayerService()->LoadFriends(
        [](const std::vector<std::string>& ids, bool error)
        {
            if (error)
                TriggerUsersCallback(true);
            else
                LoadUserProfiles(ids, true);
        });
}

void GcLocalUser::LoadUsers(const std::vector<std::string>& ids)
{
    LoadUserProfiles(ids, false);
}

namespace GcAchievementDescription
{
// Sends the number of descriptions, then each description with its index, then each image as it
// arrives, and queues the final signal after the last image. An empty result queues that signal
// right away.
void LoadAchievementDescriptions()
{
    RequestService().LoadAchievementDescriptions(
        [](const std::vector<GKAchievementDescriptionRecord>& descriptions, bool error)
        {
            if (error)
            {
                printf_console("Failed to load achievement descriptions %s\n", "the request failed");
                // Both are queued, and the queue keeps their order, so the old descriptions are
                // cleared before the script hears that the load has ended.
                TriggerCallbackOnMainThread("ClearAchievementDescriptions", 0);
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                return;
            }
            InvokeGameCenterCallback("ClearAchievementDescriptions", (int)descriptions.size());
            if (descriptions.empty())
            {
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                return;
            }
            std::shared_ptr<ImageCounter> counter = std::make_shared<ImageCounter>(descriptions.size());
            for (size_t i = 0; i < descriptions.size(); ++i)
            {
                const GKAchievementDescriptionRecord& d = descriptions[i];
                const GcAchievementDescriptionData data = {d.identifier,          d.title,
                                                           d.achievedDescription, d.unachievedDescription,
                                                           d.hidden ? 1 : 0,      d.maximumPoints};
                GcRecordCall call =
                    MakeRecordCall("SetAchievementDescription", GcRecordCall::kAchievementDescription);
                call.description = &data;
                call.index = (int)i;
                s_ManagedRecordCall(call);
                RequestService().LoadAchievementImage(
                    d.identifier,
                    [i, counter](const GKImage* image, bool error)
                    {
                        // A failed image delivers nothing, so no blank texture is made for it, but
                        // it is still counted below so that the request can finish.
                        if (!error)
                            CallWithImage("SetAchievementDescriptionImage", CreateUserImage(image, error), i);
                        if (counter->CountAndCheckDone())
                            TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                    });
            }
        });
}

void ShowAchievementsUI()
{
    AchievementWrapper::Get().showAchievementsUI();
}
} // namespace GcAchievementDescription

namespace GcAchievement
{
// Answers with a single managed call that carries the data and also ends the request. After a
// failure the array is empty and the cache keeps its previous content.
void LoadAchievements()
{
    RequestService().LoadAchievements(
        [](const std::vector<GKAchievementRecord>& achievements, bool error)
        {
            std::vector<GcAchievementData> result;
            if (error)
                printf_console("Failed to load achievements %s\n", "the request failed");
            else
            {
                FillAchievementCache(achievements, false);
                for (size_t i = 0; i < achievements.size(); ++i)
                {
                    const GKAchievementRecord& a = achievements[i];
                    printf_console("Nr %d: %s - %d - %lld\n", (int)i, a.identifier.c_str(),
                                   a.completed ? 1 : 0, (long long)a.lastReportedDate);
                    result.push_back(GcAchievementData{a.identifier, a.percentComplete, a.completed ? 1 : 0,
                                                       a.hidden ? 1 : 0, ClampToInt(a.lastReportedDate)});
                }
            }
            GcRecordCall call = MakeRecordCall("AchievementCallbackWrapper", GcRecordCall::kAchievements);
            call.achievements = &result;
            s_ManagedRecordCall(call);
        });
}

void ReportProgress(const std::string& identifier, double percent)
{
    if (HasAchievementCache())
        ReportProgressWithCache(identifier, percent);
    RequestService().LoadAchievements(
        [identifier, percent](const std::vector<GKAchievementRecord>& achievements, bool error)
        {
            if (error)
                return;
            // Passing true protects a cache created while this load was in flight, which may
            // already hold newer progress. The lambda owns copies of identifier and percent, since
            // the caller's string may be gone by now.
            FillAchievementCache(achievements, true);
            ReportProgressWithCache(identifier, percent);
        });
}

void ResetAllAchievements()
{
    RequestService().ResetAchievements(
        [](bool error) { TriggerCallbackOnMainThread("TriggerResetAchievementCallback", error ? 0 : 1); });
}

void ShowDefaultAchievementBanner(bool show)
{
    s_ShowBanner = show;
}

// Returns to the state before any load, where HasAchievementCache is false. Deleting and nulling
// under the lock keeps a report on another thread from using the freed map.
void ClearAchievementCache()
{
    AutoLock lock(s_AchievementCacheMutex);
    delete s_AchievementCache;
    s_AchievementCache = nullptr;
}
} // namespace GcAchievement

namespace GcScore
{
void ReportScore(int64_t value, const std::string& category)
{
    RequestService().ReportScore(category, value,
                                 [](bool error)
                                 { TriggerCallbackOnMainThread("ScoreCallbackWrapper", error ? 0 : 1); });
}

void LoadScores(const std::string& category)
{
    // The fields follow the order used in GcLeaderboard::LoadScores: time scope 2, player scope 0,
    // then one score starting from 1, with no list of player IDs.
    const GKLeaderboardQuery query = {category, 2, 0, 1, 1, {}};
    RequestService().LoadScores(query,
                                [](const GKLeaderboardResult& result, bool error)
                                {
                                    std::vector<GcScoreData> scores;
                                    if (error)
                                        printf_console("Failed to load scores %s\n", "the request failed");
                                    else
                                        scores = ScoresToManaged(result.scores);
                                    // Also sent after a failure, then with an empty array, so the
                                    // script's loader gets an answer in both cases.
                                    GcRecordCall call =
                                        MakeRecordCall("ScoreLoaderCallbackWrapper", GcRecordCall::kScores);
                                    call.scores = &scores;
                                    s_ManagedRecordCall(call);
                                });
}
} // namespace GcScore

// The part of a leaderboard that a running load may still touch. The completion holds its own
// shared pointer, so these flags stay valid after the GcLeaderboard has been destroyed.
struct GcLeaderboard::State
{
    std::vector<std::string> playerIDs;
    std::atomic<bool> loading{false};
    // Set once the leaderboard is gone: its managed owner may be gone too, so a load still in
    // flight delivers nothing to it.
    std::atomic<bool> released{false};
};

GcLeaderboard* GcLeaderboard::Create()
{
    return new GcLeaderboard(std::vector<std::string>());
}

GcLeaderboard* GcLeaderboard::Create(const std::vector<std::string>& playerIDs)
{
    return new GcLeaderboard(playerIDs);
}

GcLeaderboard::GcLeaderboard(const std::vector<std::string>& playerIDs)
    : m_State(std::make_shared<State>())
    , m_ManagedSelf(nullptr)
    , m_ManagedHandle(0)
{
    m_State->playerIDs = playerIDs;
}

// Sets released before the handle is freed, so a completion that starts after this point no longer
// uses the managed owner.
GcLeaderboard::~GcLeaderboard()
{
    m_State->released = true;
    if (m_ManagedHandle != 0)
        scripting_gchandle_free(m_ManagedHandle);
}

// Takes ownership of the handle, to be freed by the next adoption or by the destructor. Passing 0
// just gives up the current one. The new handle must not be the one already held, because that is
// freed first.
void GcLeaderboard::AdoptManagedHandle(uint32_t handle)
{
    if (m_ManagedHandle != 0)
        scripting_gchandle_free(m_ManagedHandle);
    m_ManagedHandle = handle;
}

bool GcLeaderboard::Loading() const
{
    return m_State->loading.load();
}

void GcLeaderboard::LoadScores(const std::string& category, int from, int count, int playerScope,
                               int timeScope)
{
    const GKLeaderboardQuery query = {category, timeScope, playerScope, from, count, m_State->playerIDs};
    std::shared_ptr<State> state = m_State;
    // Copied now because the completion must not read members of a leaderboard that may be gone by
    // then. m_ManagedSelf has to be set before this call: a null target would send the results to
    // the static platform class.
    void* owner = m_ManagedSelf;
    state->loading = true;
    RequestService().LoadScores(query,
                                [state, owner](const GKLeaderboardResult& result, bool error)
                                {
                                    // Cleared before any delivery, so managed code called from
                                    // here on can read Loading() as false and start the next load.
                                    state->loading = false;
                                    if (error)
                                    {
                                        printf_console("Failed to load scores %s\n", "the request failed");
                                        TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 0);
                                        return;
                                    }
                                    const std::vector<GcScoreData> scores = ScoresToManaged(result.scores);
                                    // The results have no receiver any more, but the queued
                                    // callback is still sent so that the waiting script learns the
                                    // load has ended.
                                    if (state->released)
                                    {
                                        TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 1);
                                        return;
                                    }
                                    GcRecordCall call = MakeRecordCall("SetScores", GcRecordCall::kScores);
                                    call.target = owner;
                                    call.scores = &scores;
                                    s_ManagedRecordCall(call);
                                    // The local player's score is optional. Without one
                                    // SetLocalScore is not called, and the managed object keeps
                                    // what it had.
                                    if (result.hasLocalPlayerScore)
                                    {
                                        const GcScoreData local = ScoreToManaged(result.localPlayerScore);
                                        GcRecordCall localCall =
                                            MakeRecordCall("SetLocalScore", GcRecordCall::kScore);
                                        localCall.target = owner;
                                        localCall.score = &local;
                                        s_ManagedRecordCall(localCall);
                                    }
                                    GcRecordCall range =
                                        MakeRecordCall("SetMaxRange", GcRecordCall::kUnsigned);
                                    range.target = owner;
                                    range.unsignedValue = result.maxRange;
                                    s_ManagedRecordCall(range);
                                    GcRecordCall title = MakeRecordCall("SetTitle", GcRecordCall::kString);
                                    title.target = owner;
                                    title.text = &result.title;
                                    s_ManagedRecordCall(title);
                                    // Queued after the direct calls above, so scores, range and
                                    // title have been handed over by the time the main thread runs
                                    // the callback.
                                    TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 1);
                                });
}

void GcLeaderboard::ShowLeaderboardUI()
{
    // Without a category the wrapper does not copy the time scope to the controller, so the 2 has
    // no effect here.
    LeaderboardWrapper::Get().showLeaderboardUI(nullptr, 2);
}

void GcLeaderboard::ShowLeaderboardUI(const std::string& category, int timeScope)
{
    LeaderboardWrapper::Get().showLeaderboardUI(&category, timeScope);
}

namespace
{
// The window the views open over: the player window.
NSWindow* PlayerWindow()
{
    // The cast gives null for a screen manager of another type as well as for none, and the dialog
    // is then given a null parent window.
    ScreenManagerOSXStandalone* screen = dynamic_cast<ScreenManagerOSXStandalone*>(GetScreenManagerPtr());
    return screen != nullptr ? screen->GetWindow() : nullptr;
}

// Hands the views' finishing to the wrappers.
class ViewDelegate : public GKViewControllerDelegate
{
  public:
    void viewControllerDidFinish(GKViewController* controller) override
    {
        // The kind decides which wrapper holds the pointer to this controller, and that wrapper
        // must be the one to clear it.
        if (controller->kind == GKViewController::kAchievements)
            AchievementWrapper::Get().achievementViewControllerDidFinish(controller);
        else
            LeaderboardWrapper::Get().leaderboardViewControllerDidFinish(controller);
    }
};
ViewDelegate s_ViewDelegate;

// Guards both wrappers' views: shown on the main thread, finished on any.
Mutex s_ViewMutex;

// Stores and presents the view unless one is stored already (then it is dropped).
void ShowView(GKViewController*& stored, GKViewController* controller)
{
    {
        // Checking and storing under one lock allows a single open view per wrapper. Each wrapper
        // passes its own pointer, so an open leaderboard does not block the achievements view.
        AutoLock lock(s_ViewMutex);
        if (stored != nullptr)
        {
            delete controller;
            return;
        }
        stored = controller;
    }
    // Done after the lock is released and after the view is stored. Finishing takes the same mutex
    // and may happen as soon as the view is presented, and it must then find the pointer to clear.
    controller->delegate = &s_ViewDelegate;
    GKDialogController& dialog = GKDialogController::sharedDialogController();
    dialog.setParentWindow(PlayerWindow());
    dialog.presentViewController(controller);
}

// Dismisses and releases the view; the wrapper stays for the next request.
void FinishView(GKViewController*& stored, GKViewController* controller)
{
    GKDialogController::sharedDialogController().dismiss();
    AutoLock lock(s_ViewMutex);
    // Clears the pointer only if it still refers to this view, and before the delete, so the
    // getters do not return a view that has been freed. Once it is null, the next request can open
    // a new view.
    if (stored == controller)
        stored = nullptr;
    delete controller;
}
} // namespace

AchievementWrapper& AchievementWrapper::Get()
{
    // Created on first use and never deleted, so no static destructor runs and a view that
    // finishes during shutdown still finds its wrapper. The leaderboard wrapper does the same.
    static AchievementWrapper* s_achievementWrapper = new AchievementWrapper();
    return *s_achievementWrapper;
}

void AchievementWrapper::showAchievementsUI()
{
    ShowView(m_AchievementsView, new GKViewController(GKViewController::kAchievements));
}

void AchievementWrapper::achievementViewControllerDidFinish(GKViewController* controller)
{
    FinishView(m_AchievementsView, controller);
}

GKViewController* AchievementWrapper::GetAchievementsView() const
{
    AutoLock lock(s_ViewMutex);
    return m_AchievementsView;
}

LeaderboardWrapper& LeaderboardWrapper::Get()
{
    static LeaderboardWrapper* s_LoaderboardWrapper = new LeaderboardWrapper();
    return *s_LoaderboardWrapper;
}

// A null category opens the view with the controller's own defaults. The options are set before
// ShowView, which presents the controller or deletes it, so it must not be touched afterwards.
void LeaderboardWrapper::showLeaderboardUI(const std::string* category, int timeScope)
{
    GKViewController* controller = new GKViewController(GKViewController::kLeaderboard);
    if (category != nullptr)
    {
        controller->hasCategory = true;
        controller->category = *category;
        controller->timeScope = timeScope;
    }
    ShowView(m_LeaderboardController, controller);
}

void LeaderboardWrapper::leaderboardViewControllerDidFinish(GKViewController* controller)
{
    FinishView(m_LeaderboardController, controller);
}

GKViewController* LeaderboardWrapper::GetLeaderboardController() const
{
    AutoLock lock(s_ViewMutex);
    return m_LeaderboardController;
}

} // namespace GameCenter

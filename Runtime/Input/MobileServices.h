/*
 * Declares device calls that keep no settings: nearly all the class members answer inline with
 * constants, and the free functions are defined in the .cpp. Callers can run their usual sequence
 * of query, start, read and stop, because counts are 0, pointers are null and the actions do
 * nothing. Setters drop their argument, so a get that follows a set still gives the fixed answer.
 */
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

// The answers this platform gives for the sensors and services of mobile devices, which it does
// not have. The scripting bindings call these.

struct Acceleration
{
    Vector3f acc;
    float deltaTime = 0.0f;
};

int GetOrientation();
int GetAccelerationCount();
// Leaves the record untouched.
void GetAcceleration(int index, Acceleration& record);
// Overloaded by argument count. This one returns a fresh value, while the two-argument form writes
// nothing, so a caller of that form must fill its record beforehand.
Vector3f GetAcceleration(int index);
Vector3f GetPosition(int index);
Quaternionf GetRotation(int index); // all four components 0
Vector3f GetGyroRotationRate(int index);
Vector3f GetGyroRotationRateUnbiased(int index);
Vector3f GetGravity(int index);
Vector3f GetUserAcceleration(int index);
Quaternionf GetAttitude(int index); // identity
bool IsGyroAvailable();
bool IsGyroEnabled(int index);
void SetGyroEnabled(int index, bool enabled);
void SetGyroUpdateInterval(int index, float interval);
int GetGyro();
bool IsCompensatingSensors();
void SetCompensatingSensors(bool compensate);
void SetActuator(int index, float value);

class LocationService
{
  public:
    struct LocationInfo
    {
        // A double keeps small differences apart in a large time value, where the 24 significant
        // bits of a float would merge them.
        double timestamp = 0.0;
        float latitude = 0.0f;
        float longitude = 0.0f;
        float altitude = 0.0f;
        float horizontalAccuracy = 0.0f;
        float verticalAccuracy = 0.0f;
    };
    struct HeadingInfo
    {
        float magneticHeading = 0.0f;
        float trueHeading = 0.0f;
        float headingAccuracy = 0.0f;
        Vector3f raw;
        double timestamp = 0.0;
    };

    // Returned by value, unlike the heading, so the caller may keep or change its copy.
    static LocationInfo GetLastLocation() { return LocationInfo(); }
    // Stays 0 after StartUpdatingLocation as well, so a caller that waits for the status to change
    // needs its own time limit.
    static int GetLocationStatus() { return 0; }
    static int GetHeadingStatus() { return 0; }
    // The only yes among the bool answers. It does not promise a location: the status stays 0 and
    // GetLastLocation stays at zeros.
    static bool IsServiceEnabledByUser() { return true; }
    static bool IsHeadingUpdatesEnabled() { return false; }
    static bool IsHeadingAvailable() { return false; }
    // One shared record of zeros, made on first use.
    static const HeadingInfo& GetLastHeading();
    static void StartUpdatingLocation() {}
    static void StopUpdatingLocation() {}
    static void SetDesiredAccuracy(float) {}
    static void SetDistanceFilter(float) {}
    static void SetHeadingUpdatesEnabled(bool) {}
};

// A local notification with no native notification behind it: getters answer 0, null or false,
// setters and scheduling do nothing.
class iPhoneLocalNotification
{
  public:
    iPhoneLocalNotification() {}
    // Takes nothing from the source: m_Notification gets null from its default initializer, so two
    // objects never share a pointer.
    iPhoneLocalNotification(const iPhoneLocalNotification&) {}
    iPhoneLocalNotification& operator=(const iPhoneLocalNotification&) { return *this; }

    double GetFireDate() const { return 0.0; }
    const char* GetTimeZone() const { return nullptr; }
    int GetRepeatInterval() const { return 0; }
    int GetRepeatCalendar() const { return 0; }
    const char* GetAlertBody() const { return nullptr; }
    const char* GetAlertAction() const { return nullptr; }
    bool HasAction() const { return false; }
    const char* GetAlertLaunchImage() const { return nullptr; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    static const char* GetDefaultSoundName() { return nullptr; }
    void* GetUserInfo() const { return nullptr; }

    void SetFireDate(double) {}
    void SetTimeZone(const char*) {}
    void SetRepeatInterval(int) {}
    void SetRepeatCalendar(int) {}
    void SetAlertBody(const char*) {}
    void SetAlertAction(const char*) {}
    void SetHasAction(bool) {}
    void SetAlertLaunchImage(const char*) {}
    void SetApplicationIconBadgeNumber(int) {}
    void SetSoundName(const char*) {}
    void SetUserInfo(void*) {}

    void Schedule() {}
    void PresentNow() {}
    void Cancel() {}
    static void CancelAll() {}
    // Empty even after Schedule, and returned by value, so the caller has no elements to own or
    // release.
    static std::vector<iPhoneLocalNotification*> GetScheduled()
    {
        return std::vector<iPhoneLocalNotification*>();
    }

  private:
    void* m_Notification = nullptr; // always null here
};

// A remote notification with the same kind of fixed answers. The static calls concern
// registration, not one message, and work without an object; Register changes nothing, so
// GetEnabledTypes remains 0.
class iPhoneRemoteNotification
{
  public:
    iPhoneRemoteNotification() {}
    ~iPhoneRemoteNotification() {}

    const char* GetAlertBody() const { return nullptr; }
    bool HasAction() const { return false; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    void* GetUserInfo() const { return nullptr; }

    static void Register(int) {}
    static void Unregister() {}
    static int GetEnabledTypes() { return 0; }
    // Goes with the null token below: a caller that copies this many bytes reads nothing through
    // the pointer.
    static int GetDeviceTokenLength() { return 0; }
    static const unsigned char* GetDeviceToken() { return nullptr; }
    static void SetDeviceToken(const unsigned char*, int) {}
    // Null after Register too, so the absence of an error does not mean that registration
    // succeeded.
    static const char* GetError() { return nullptr; }
    static void SetError(const char*) {}

  private:
    const char* m_AlertBody = nullptr;
    const char* m_SoundName = nullptr;
    bool m_HasAction = false;
    int m_BadgeNumber = 0;
};

int GetLocalNotificationCount();
iPhoneLocalNotification* CopyLocalNotification(unsigned index);
void ClearLocalNotifications();
int GetRemoteNotificationCount();
iPhoneRemoteNotification* CopyRemoteNotification(unsigned index);
void ClearRemoteNotifications();

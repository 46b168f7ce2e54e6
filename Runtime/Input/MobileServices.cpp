/*
 * Gives fixed answers to the free-function sensor and notification calls, and defines the one
 * location call that needs storage. Indices are ignored, so none is out of range, and the setters
 * and clears have empty bodies, so a set is never seen by a later get.
 */
#include "Runtime/Input/MobileServices.h"

int GetOrientation()
{
    return 0;
}

int GetAccelerationCount()
{
    return 0;
}

void GetAcceleration(int, Acceleration&) {}

Vector3f GetAcceleration(int)
{
    return Vector3f();
}

Vector3f GetPosition(int)
{
    return Vector3f();
}

Quaternionf GetRotation(int)
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

Vector3f GetGyroRotationRate(int)
{
    return Vector3f();
}

Vector3f GetGyroRotationRateUnbiased(int)
{
    return Vector3f();
}

Vector3f GetGravity(int)
{
    return Vector3f();
}

Vector3f GetUserAcceleration(int)
{
    return Vector3f();
}

Quaternionf GetAttitude(int)
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

bool IsGyroAvailable()
{
    return false;
}

bool IsGyroEnabled(int)
{
    return false;
}

void SetGyroEnabled(int, bool) {}

void SetGyroUpdateInterval(int, float) {}

int GetGyro()
{
    return 0;
}

bool IsCompensatingSensors()
{
    return false;
}

void SetCompensatingSensors(bool) {}

void SetActuator(int, float) {}

const LocationService::HeadingInfo& LocationService::GetLastHeading()
{
    // The caller receives a reference, so the record needs static storage; a local one would
    // dangle.
    static const HeadingInfo s_Heading;
    return s_Heading;
}

int GetLocalNotificationCount()
{
    return 0;
}

iPhoneLocalNotification* CopyLocalNotification(unsigned)
{
    // The count is 0, so a loop over it never asks; a direct caller must handle null.
    return nullptr;
}

void ClearLocalNotifications() {}

int GetRemoteNotificationCount()
{
    return 0;
}

iPhoneRemoteNotification* CopyRemoteNotification(unsigned)
{
    return nullptr;
}

void ClearRemoteNotifications() {}

/*
 * Pins the constant answers that the motion, location and notification queries give on a platform
 * without such hardware.
 */
#include "Runtime/Input/MobileServices.h"

#include <gtest/gtest.h>

namespace
{
TEST(MobileServicesTest, FixedAnswersOfAPlatformWithoutSensors)
{
    Acceleration record;
    // A non-zero marker: if the call below cleared or filled the record, the comparison after it
    // would fail.
    record.deltaTime = 0.5f;
    GetAcceleration(0, record);
    EXPECT_EQ(0.5f, record.deltaTime); // untouched
    EXPECT_EQ(0, GetAccelerationCount());
    const Quaternionf attitude = GetAttitude(0);
    EXPECT_EQ(1.0f, attitude.w);
    EXPECT_EQ(0.0f, GetRotation(0).w);
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_TRUE(LocationService::IsServiceEnabledByUser());
    EXPECT_FALSE(LocationService::IsHeadingAvailable());
    // Compares addresses, so both calls must return a reference to the same object.
    EXPECT_EQ(&LocationService::GetLastHeading(), &LocationService::GetLastHeading());
    EXPECT_EQ(0.0f, LocationService::GetLastLocation().latitude);
    iPhoneLocalNotification notification;
    EXPECT_EQ(nullptr, notification.GetAlertBody());
    EXPECT_TRUE(iPhoneLocalNotification::GetScheduled().empty());
    EXPECT_EQ(nullptr, CopyRemoteNotification(0));
}
} // namespace

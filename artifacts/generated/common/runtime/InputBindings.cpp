// The input calls: keys, mouse buttons, named axes and buttons, the mouse, typed text, joystick
// names and input-method state from the input manager; the sensors, touches and location, which
// this desktop player does not have, answer fixed values. Then the player preferences.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "PlatformDependent/Common/GetInput.h"
#include "PlatformDependent/Common/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContextInline.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>
#include <vector>

namespace
{
// The managed records, field for field.
struct Touch
{
    // GetTouch returns this record by value, so the order and width of the fields are a contract
    // with the managed struct: moving or resizing one shifts what scripts read in every field
    // after it.
    int fingerId;
    Vector2f position;
    Vector2f rawPosition;
    Vector2f positionDelta;
    float timeDelta;
    int tapCount;
    int phase;
};

// Returned by value from GetAccelerationEvent, so its layout is bound to the managed struct in the
// same way as Touch.
struct AccelerationEvent
{
    Vector3f acceleration;
    float timeDelta;
};

struct LocationInfo
{
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
    // The five floats before this take 20 bytes. Where double is aligned to 8, the compiler adds 4
    // bytes of padding and timestamp sits at offset 24, so the managed struct must be laid out
    // with the same gap.
    double timestamp;
};

// Buttons 0 to 6 are valid; CheckedMouseButtonCode refuses the rest.
const int kMouseButtonCount = 7;

// Accepts 0 to kKeyCodeCount - 1. Code 0 passes here on purpose of the helpers below, which answer
// false for it. The check relies on the raise leaving the function: if it came back, the bad code
// would go on to the input manager.
int CheckedKeyCode(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        Scripting::RaiseArgumentException("Invalid KeyCode enum.");
    return code;
}

// The name's code; the name's copy is gone before the unknown name raises.
int CheckedKeyCode(ICallString name)
{
    // Declared outside the inner block so that it outlives the std::string. A managed exception
    // can leave a native frame without running C++ destructors, so the failure is only noted
    // inside the block and raised after it.
    ScriptingExceptionRecord failure;
    int code = 0;
    {
        // The block sets the lifetime of this copy; widening it to the whole function would leave
        // the string alive at the raise.
        const std::string text = name;
        code = StringToKey(text);
        // StringToKey's 0 is taken as "no such key", so this overload never returns 0, while the
        // integer overload can. The message is built here because it needs text, which ends with
        // the block.
        if (code == 0)
            failure.Set(ScriptingExceptionRecord::kArgument, "Input Key named: %s is unknown", text.c_str());
    }
    // Does nothing for a known name, whose record was never set; for an unknown one control leaves
    // here and the return below is not reached.
    failure.RaiseIfSet();
    return code;
}

// Mouse buttons live in the same code space as keys, which lets the mouse calls reuse KeyHeld,
// KeyDown and KeyUp. Button 2 becomes kMouseButtonCode + 2; button 7 or -1 raises.
int CheckedMouseButtonCode(int button)
{
    if (button < 0 || button >= kMouseButtonCount)
        Scripting::RaiseArgumentException("Invalid mouse button index.");
    return kMouseButtonCode + button;
}

// Valid indices run from 0 to count - 1. With a count of 0 even index 0 is refused, since 0 >= 0,
// and that is how the touch and acceleration calls below use it.
void CheckEventIndex(int index, int count)
{
    if (index < 0 || index >= count)
        Scripting::RaiseArgumentException("Index out of bounds.");
}

// GetInputManager() read in place: scripts ask for keys in their loops.
inline InputManager& KeyInput()
{
    // The cast is unchecked and the result is a reference, so the kInputManager slot must already
    // hold a live InputManager when a script first polls a key.
    return *static_cast<InputManager*>(GetManagerFromContextInline(ManagerContext::kInputManager));
}

// Code 0 is "no key" and never reads as pressed.
bool KeyHeld(int code)
{
    // The test for 0 comes first, so a script asking for code 0 gets false without the manager
    // being read.
    return code != 0 && KeyInput().GetKey(code);
}
// Same guard as KeyHeld, over the manager's key-down query.
bool KeyDown(int code)
{
    return code != 0 && KeyInput().GetKeyDown(code);
}
// Same guard again, over the key-up query.
bool KeyUp(int code)
{
    return code != 0 && KeyInput().GetKeyUp(code);
}

// Gyroscope: none in this player; the index is ignored.
Vector3f Gyroscope_CUSTOM_rotationRate_Internal(int)
{
    return Vector3f(0, 0, 0);
}
Vector3f Gyroscope_CUSTOM_rotationRateUnbiased_Internal(int)
{
    return Vector3f(0, 0, 0);
}
Vector3f Gyroscope_CUSTOM_gravity_Internal(int)
{
    return Vector3f(0, 0, 0);
}
Vector3f Gyroscope_CUSTOM_userAcceleration_Internal(int)
{
    return Vector3f(0, 0, 0);
}
// The one gyroscope reading that is not zero: x, y, z of 0 with w of 1 is the identity rotation.
// An all-zero quaternion is not a rotation, and script code that multiplies or normalises it would
// get useless results.
Quaternionf Gyroscope_CUSTOM_attitude_Internal(int)
{
    return Quaternionf(0, 0, 0, 1);
}
bool Gyroscope_CUSTOM_getEnabled_Internal(int)
{
    return false;
}
// The value is dropped, so getEnabled still answers false after a script sets true. The empty
// function is still needed, because the name table has an entry that pairs with it.
void Gyroscope_CUSTOM_setEnabled_Internal(int, bool) {}
float Gyroscope_CUSTOM_getUpdateInterval_Internal(int)
{
    return 0.0f;
}
// Dropped as well: the interval reads back as 0 whatever was set.
void Gyroscope_CUSTOM_setUpdateInterval_Internal(int, float) {}

// The status that LastData compares with before it decides to log.
const int kLocationServiceRunning = 2;
// Permission and running state are separate answers: this one is true while the status stays 0, so
// a script has to go by the status to learn that no location data is coming.
bool LocationService_Get_Custom_PropIsEnabledByUser()
{
    return true;
}
int LocationService_Get_Custom_PropStatus()
{
    return 0;
}
LocationInfo LocationService_Get_Custom_PropLastData()
{
    // The status is fixed at 0 and the constant is 2, so in this player the test holds on each
    // call and each query logs the message. It is only a log line: the call still returns a record
    // and raises nothing.
    if (LocationService_Get_Custom_PropStatus() != kLocationServiceRunning)
        printf_console("Location service updates are not enabled. Check LocationService.status before "
                       "querying last location.\n");
    // The empty braces zero all the fields, timestamp included, so the script receives defined
    // values and not stack contents.
    LocationInfo info = {};
    return info;
}
// Both arguments are dropped, and the status stays 0 after a Start, so a script that waits for the
// service to run needs its own time limit.
void LocationService_CUSTOM_Start(float, float) {}
void LocationService_CUSTOM_Stop() {}

float Compass_Get_Custom_PropMagneticHeading()
{
    return 0.0f;
}
float Compass_Get_Custom_PropTrueHeading()
{
    return 0.0f;
}
float Compass_Get_Custom_PropHeadingAccuracy()
{
    return 0.0f;
}
Vector3f Compass_Get_Custom_PropRawVector()
{
    return Vector3f(0, 0, 0);
}
double Compass_Get_Custom_PropTimestamp()
{
    return 0.0;
}
bool Compass_Get_Custom_PropEnabled()
{
    return false;
}
// Dropped, so the compass still reads as disabled after a script enables it.
void Compass_Set_Custom_PropEnabled(bool) {}

// The Gyroscope calls above take an index and ignore it, so the value has no effect on what they
// answer.
int Input_CUSTOM_mainGyroIndex_Internal()
{
    return 0;
}
// The range check runs before the lookup, so a code outside the range raises and does not read as
// "not pressed". Code 0 is in range and reads as false.
bool Input_CUSTOM_GetKeyInt(int code)
{
    return KeyHeld(CheckedKeyCode(code));
}
// The ICallString argument selects the other CheckedKeyCode overload. A name that matches no key
// raises an argument exception; false means only that a known key is not held.
bool Input_CUSTOM_GetKeyString(ICallString name)
{
    return KeyHeld(CheckedKeyCode(name));
}
bool Input_CUSTOM_GetKeyUpInt(int code)
{
    return KeyUp(CheckedKeyCode(code));
}
// Names go through the same conversion as in GetKeyString on each call, so the integer form spares
// a polling loop the string copy and the name lookup.
bool Input_CUSTOM_GetKeyUpString(ICallString name)
{
    return KeyUp(CheckedKeyCode(name));
}
bool Input_CUSTOM_GetKeyDownInt(int code)
{
    return KeyDown(CheckedKeyCode(code));
}
// An unknown name raises here too, before any key state is read.
bool Input_CUSTOM_GetKeyDownString(ICallString name)
{
    return KeyDown(CheckedKeyCode(name));
}
// Unlike the key calls, the name is not checked here: it goes to the manager as it is, and the
// handling of an unknown axis is the manager's.
float Input_CUSTOM_GetAxis(ICallString name)
{
    return GetInputManager().GetAxis(name);
}
float Input_CUSTOM_GetAxisRaw(ICallString name)
{
    return GetInputManager().GetAxisRaw(name);
}
// Named buttons are resolved by the manager, not by StringToKey, so key names and button names are
// separate sets.
bool Input_CUSTOM_GetButton(ICallString name)
{
    return GetInputManager().GetButton(name);
}
bool Input_Get_Custom_PropCompensateSensors()
{
    return false;
}
void Input_Set_Custom_PropCompensateSensors(bool) {}
bool Input_Get_Custom_PropIsGyroAvailable()
{
    return false;
}
bool Input_CUSTOM_GetButtonDown(ICallString name)
{
    return GetInputManager().GetButtonDown(name);
}
bool Input_CUSTOM_GetButtonUp(ICallString name)
{
    return GetInputManager().GetButtonUp(name);
}
MonoArray* Input_CUSTOM_GetJoystickNames()
{
    MonoArray* array = nullptr;
    {
        // The inner block ends the vector and its strings before the function returns; only the
        // managed array leaves it.
        std::vector<std::string> names;
        GetJoystickNames(names);
        // Sized from the list, so with no joysticks the script gets an array of length 0, not
        // null.
        array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), names.size());
        // The elements are stored with mono_array_setref and not by plain assignment, so that the
        // garbage collector is told of each new reference.
        for (size_t i = 0; i < names.size(); ++i)
            mono_array_setref(array, i, MonoStringNew(names[i]));
    }
    return array;
}
// Button 0 asks for kMouseButtonCode itself. From there on the button is treated like any key,
// through the same helper.
bool Input_CUSTOM_GetMouseButton(int button)
{
    return KeyHeld(CheckedMouseButtonCode(button));
}
bool Input_CUSTOM_GetMouseButtonDown(int button)
{
    return KeyDown(CheckedMouseButtonCode(button));
}
bool Input_CUSTOM_GetMouseButtonUp(int button)
{
    return KeyUp(CheckedMouseButtonCode(button));
}
// Goes to the free function ResetInput, not to a method of the manager reached by the neighbouring
// calls.
void Input_CUSTOM_ResetInputAxes()
{
    ResetInput();
}
Vector3f Input_Get_Custom_PropMousePosition()
{
    // The position has two components while the script property has three, so z is filled with 0:
    // (320, 240) becomes (320, 240, 0).
    const Vector2f& position = GetInputManager().GetMousePosition();
    return Vector3f(position.x, position.y, 0.0f);
}
// The third and fourth components of the delta are the scroll.
Vector2f Input_Get_Custom_PropMouseScrollDelta()
{
    // The pointer must lead to at least four floats. With {5, -3, 0, 1} the result is (0, 1), and
    // the first two are left out.
    const float* delta = GetInputManager().GetMouseDelta();
    return Vector2f(delta[2], delta[3]);
}
bool Input_Get_Custom_PropSimulateMouseWithTouches()
{
    return GetInputManager().m_SimulateMouseWithTouches;
}
// Writes the manager's field directly, so nothing else happens at the moment of the change; code
// that reads the field sees the new value at its next read.
void Input_Set_Custom_PropSimulateMouseWithTouches(bool value)
{
    GetInputManager().m_SimulateMouseWithTouches = value;
}
bool Input_Get_Custom_PropAnyKey()
{
    return GetInputManager().GetAnyKey();
}
// Reads the this-frame query, where anyKey above reads the general one; swapping the two would
// still compile.
bool Input_Get_Custom_PropAnyKeyDown()
{
    return GetInputManager().GetAnyKeyThisFrame();
}
// A managed string is made from the manager's text on each read, so a script that needs it several
// times in a frame does better to keep the result.
MonoString* Input_Get_Custom_PropInputString()
{
    return MonoStringNew(GetInputManager().m_InputString);
}
Vector3f Input_Get_Custom_PropAcceleration()
{
    return Vector3f(0, 0, 0);
}
AccelerationEvent Input_CUSTOM_GetAccelerationEvent(int index)
{
    // The 0 has to agree with the event count reported below. A script loop bounded by that count
    // never gets here, and any direct call raises.
    CheckEventIndex(index, 0);
    AccelerationEvent event = {};
    return event;
}
int Input_Get_Custom_PropAccelerationEventCount()
{
    // Change this together with the count passed to CheckEventIndex in GetAccelerationEvent.
    return 0;
}
// No touches here: every index is out of bounds, and there is no touch to fill.
bool GetTouchFromInputModule(int, Touch&)
{
    // Leaves the Touch as it was; the false result tells the caller that the record was not
    // filled.
    return false;
}
Touch Input_CUSTOM_GetTouch(int index)
{
    // Refuses every index, as the touch count is 0.
    CheckEventIndex(index, 0);
    Touch touch = {};
    // A second barrier behind the index check: if the count were ever raised while the lookup
    // still answered false, the script would get an exception and not a zeroed touch that looks
    // real.
    if (!GetTouchFromInputModule(index, touch))
        Scripting::RaiseMonoException("Internal error.");
    return touch;
}
int Input_Get_Custom_PropTouchCount()
{
    // Must stay equal to the count that GetTouch passes to its index check.
    return 0;
}
bool Input_Get_Custom_PropEatKeyPressOnTextFieldFocus()
{
    return GetInputManager().m_EatKeyPressOnTextFieldFocus;
}
void Input_Set_Custom_PropEatKeyPressOnTextFieldFocus(bool value)
{
    GetInputManager().m_EatKeyPressOnTextFieldFocus = value;
}
bool Input_Get_Custom_PropMultiTouchEnabled()
{
    return false;
}
// Dropped: the property reads false whatever is assigned.
void Input_Set_Custom_PropMultiTouchEnabled(bool) {}
int Input_Get_Custom_PropDeviceOrientation()
{
    return 0;
}
int Input_Get_Custom_PropImeCompositionMode()
{
    return GetInputManager().m_IMECompositionMode;
}
// The mode is carried as a plain int and stored without a range check, and the getter hands back
// the same number.
void Input_Set_Custom_PropImeCompositionMode(int mode)
{
    GetInputManager().m_IMECompositionMode = mode;
}
MonoString* Input_Get_Custom_PropCompositionString()
{
    return MonoStringNew(GetInputManager().m_CompositionString);
}
bool Input_Get_Custom_PropImeIsSelected()
{
    return GetInputManager().m_IMEIsSelected;
}
// The position travels by address in both directions, as the INTERNAL_ calls in these tables do
// for structs: the getter fills the caller's variable and the setter reads through a reference.
void Input_CUSTOM_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    *value = GetInputManager().m_CompositionCursorPos;
}
void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f& value)
{
    GetInputManager().m_CompositionCursorPos = value;
}

// Entry i here belongs to entry i of the function table below, for example index 22 is GetKeyInt
// in both. A new call must go in at the same place in both tables. The strings are what the
// managed declarations are matched by, so a spelling change here unbinds the call.
const char* const s_OrvexEngineInput_IcallNames[] = {
    "OrvexEngine.Gyroscope::rotationRate_Internal",
    "OrvexEngine.Gyroscope::rotationRateUnbiased_Internal",
    "OrvexEngine.Gyroscope::gravity_Internal",
    "OrvexEngine.Gyroscope::userAcceleration_Internal",
    "OrvexEngine.Gyroscope::attitude_Internal",
    "OrvexEngine.Gyroscope::getEnabled_Internal",
    "OrvexEngine.Gyroscope::setEnabled_Internal",
    "OrvexEngine.Gyroscope::getUpdateInterval_Internal",
    "OrvexEngine.Gyroscope::setUpdateInterval_Internal",
    "OrvexEngine.LocationService::get_isEnabledByUser",
    "OrvexEngine.LocationService::get_status",
    "OrvexEngine.LocationService::get_lastData",
    "OrvexEngine.LocationService::Start",
    "OrvexEngine.LocationService::Stop",
    "OrvexEngine.Compass::get_magneticHeading",
    "OrvexEngine.Compass::get_trueHeading",
    "OrvexEngine.Compass::get_headingAccuracy",
    "OrvexEngine.Compass::get_rawVector",
    "OrvexEngine.Compass::get_timestamp",
    "OrvexEngine.Compass::get_enabled",
    "OrvexEngine.Compass::set_enabled",
    "OrvexEngine.Input::mainGyroIndex_Internal",
    "OrvexEngine.Input::GetKeyInt",
    "OrvexEngine.Input::GetKeyString",
    "OrvexEngine.Input::GetKeyUpInt",
    "OrvexEngine.Input::GetKeyUpString",
    "OrvexEngine.Input::GetKeyDownInt",
    "OrvexEngine.Input::GetKeyDownString",
    "OrvexEngine.Input::GetAxis",
    "OrvexEngine.Input::GetAxisRaw",
    "OrvexEngine.Input::GetButton",
    "OrvexEngine.Input::get_compensateSensors",
    "OrvexEngine.Input::set_compensateSensors",
    "OrvexEngine.Input::get_isGyroAvailable",
    "OrvexEngine.Input::GetButtonDown",
    "OrvexEngine.Input::GetButtonUp",
    "OrvexEngine.Input::GetJoystickNames",
    "OrvexEngine.Input::GetMouseButton",
    "OrvexEngine.Input::GetMouseButtonDown",
    "OrvexEngine.Input::GetMouseButtonUp",
    "OrvexEngine.Input::ResetInputAxes",
    "OrvexEngine.Input::get_mousePosition",
    "OrvexEngine.Input::get_mouseScrollDelta",
    "OrvexEngine.Input::get_simulateMouseWithTouches",
    "OrvexEngine.Input::set_simulateMouseWithTouches",
    "OrvexEngine.Input::get_anyKey",
    "OrvexEngine.Input::get_anyKeyDown",
    "OrvexEngine.Input::get_inputString",
    "OrvexEngine.Input::get_acceleration",
    "OrvexEngine.Input::GetAccelerationEvent",
    "OrvexEngine.Input::get_accelerationEventCount",
    "OrvexEngine.Input::GetTouch",
    "OrvexEngine.Input::get_touchCount",
    "OrvexEngine.Input::get_eatKeyPressOnTextFieldFocus",
    "OrvexEngine.Input::set_eatKeyPressOnTextFieldFocus",
    "OrvexEngine.Input::get_multiTouchEnabled",
    "OrvexEngine.Input::set_multiTouchEnabled",
    "OrvexEngine.Input::get_deviceOrientation",
    "OrvexEngine.Input::get_imeCompositionMode",
    "OrvexEngine.Input::set_imeCompositionMode",
    "OrvexEngine.Input::get_compositionString",
    "OrvexEngine.Input::get_imeIsSelected",
    "OrvexEngine.Input::INTERNAL_get_compositionCursorPos",
    "OrvexEngine.Input::INTERNAL_set_compositionCursorPos",
    nullptr,
};

// The casts to const void* drop the signatures, so the compiler cannot tell when a function's
// parameters or return type differ from the managed declaration; that match is kept by hand. This
// table has no closing null, and its size gives the number of calls.
const void* const s_OrvexEngineInput_IcallFuncs[] = {
    (const void*)&Gyroscope_CUSTOM_rotationRate_Internal,
    (const void*)&Gyroscope_CUSTOM_rotationRateUnbiased_Internal,
    (const void*)&Gyroscope_CUSTOM_gravity_Internal,
    (const void*)&Gyroscope_CUSTOM_userAcceleration_Internal,
    (const void*)&Gyroscope_CUSTOM_attitude_Internal,
    (const void*)&Gyroscope_CUSTOM_getEnabled_Internal,
    (const void*)&Gyroscope_CUSTOM_setEnabled_Internal,
    (const void*)&Gyroscope_CUSTOM_getUpdateInterval_Internal,
    (const void*)&Gyroscope_CUSTOM_setUpdateInterval_Internal,
    (const void*)&LocationService_Get_Custom_PropIsEnabledByUser,
    (const void*)&LocationService_Get_Custom_PropStatus,
    (const void*)&LocationService_Get_Custom_PropLastData,
    (const void*)&LocationService_CUSTOM_Start,
    (const void*)&LocationService_CUSTOM_Stop,
    (const void*)&Compass_Get_Custom_PropMagneticHeading,
    (const void*)&Compass_Get_Custom_PropTrueHeading,
    (const void*)&Compass_Get_Custom_PropHeadingAccuracy,
    (const void*)&Compass_Get_Custom_PropRawVector,
    (const void*)&Compass_Get_Custom_PropTimestamp,
    (const void*)&Compass_Get_Custom_PropEnabled,
    (const void*)&Compass_Set_Custom_PropEnabled,
    (const void*)&Input_CUSTOM_mainGyroIndex_Internal,
    (const void*)&Input_CUSTOM_GetKeyInt,
    (const void*)&Input_CUSTOM_GetKeyString,
    (const void*)&Input_CUSTOM_GetKeyUpInt,
    (const void*)&Input_CUSTOM_GetKeyUpString,
    (const void*)&Input_CUSTOM_GetKeyDownInt,
    (const void*)&Input_CUSTOM_GetKeyDownString,
    (const void*)&Input_CUSTOM_GetAxis,
    (const void*)&Input_CUSTOM_GetAxisRaw,
    (const void*)&Input_CUSTOM_GetButton,
    (const void*)&Input_Get_Custom_PropCompensateSensors,
    (const void*)&Input_Set_Custom_PropCompensateSensors,
    (const void*)&Input_Get_Custom_PropIsGyroAvailable,
    (const void*)&Input_CUSTOM_GetButtonDown,
    (const void*)&Input_CUSTOM_GetButtonUp,
    (const void*)&Input_CUSTOM_GetJoystickNames,
    (const void*)&Input_CUSTOM_GetMouseButton,
    (const void*)&Input_CUSTOM_GetMouseButtonDown,
    (const void*)&Input_CUSTOM_GetMouseButtonUp,
    (const void*)&Input_CUSTOM_ResetInputAxes,
    (const void*)&Input_Get_Custom_PropMousePosition,
    (const void*)&Input_Get_Custom_PropMouseScrollDelta,
    (const void*)&Input_Get_Custom_PropSimulateMouseWithTouches,
    (const void*)&Input_Set_Custom_PropSimulateMouseWithTouches,
    (const void*)&Input_Get_Custom_PropAnyKey,
    (const void*)&Input_Get_Custom_PropAnyKeyDown,
    (const void*)&Input_Get_Custom_PropInputString,
    (const void*)&Input_Get_Custom_PropAcceleration,
    (const void*)&Input_CUSTOM_GetAccelerationEvent,
    (const void*)&Input_Get_Custom_PropAccelerationEventCount,
    (const void*)&Input_CUSTOM_GetTouch,
    (const void*)&Input_Get_Custom_PropTouchCount,
    (const void*)&Input_Get_Custom_PropEatKeyPressOnTextFieldFocus,
    (const void*)&Input_Set_Custom_PropEatKeyPressOnTextFieldFocus,
    (const void*)&Input_Get_Custom_PropMultiTouchEnabled,
    (const void*)&Input_Set_Custom_PropMultiTouchEnabled,
    (const void*)&Input_Get_Custom_PropDeviceOrientation,
    (const void*)&Input_Get_Custom_PropImeCompositionMode,
    (const void*)&Input_Set_Custom_PropImeCompositionMode,
    (const void*)&Input_Get_Custom_PropCompositionString,
    (const void*)&Input_Get_Custom_PropImeIsSelected,
    (const void*)&Input_CUSTOM_INTERNAL_get_compositionCursorPos,
    (const void*)&Input_CUSTOM_INTERNAL_set_compositionCursorPos,
};
// With 64 functions there must be 65 names. This catches an entry added to one table only; two
// entries in the wrong order have the right count and pass.
static_assert(sizeof(s_OrvexEngineInput_IcallNames) / sizeof(s_OrvexEngineInput_IcallNames[0]) ==
                  sizeof(s_OrvexEngineInput_IcallFuncs) / sizeof(s_OrvexEngineInput_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
// Pins the number itself, since removing a pair from both tables would satisfy the check above.
// Adding a call means raising this number.
static_assert(sizeof(s_OrvexEngineInput_IcallFuncs) / sizeof(s_OrvexEngineInput_IcallFuncs[0]) == 64,
              "the input table has 64 calls");

// Player preferences: the store keeps "@" in keys as "_". Every string copy is gone before a
// managed string is made, and nothing here raises.
bool PlayerPrefs_CUSTOM_TrySetInt(ICallString key, int value)
{
    // The store's success flag goes back as the result, so a failed write reaches the script side
    // as false and not as an exception raised here.
    return PlayerPrefs::SetInt(key, value);
}
bool PlayerPrefs_CUSTOM_TrySetFloat(ICallString key, float value)
{
    return PlayerPrefs::SetFloat(key, value);
}
// The doubled Set also stands in the registered name below, and that string is what the call is
// bound by.
bool PlayerPrefs_CUSTOM_TrySetSetString(ICallString key, ICallString value)
{
    return PlayerPrefs::SetString(key, value);
}
// The default goes to the store with the key. A result equal to the default does not show whether
// the key exists; HasKey answers that.
int PlayerPrefs_CUSTOM_GetInt(ICallString key, int defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}
float PlayerPrefs_CUSTOM_GetFloat(ICallString key, float defaultValue)
{
    return PlayerPrefs::GetFloat(key, defaultValue);
}
MonoString* PlayerPrefs_CUSTOM_GetString(ICallString key, ICallString defaultValue)
{
    // Any temporaries made from the key and the default end with this statement; value stays alive
    // while the managed string is made from it.
    std::string value = PlayerPrefs::GetString(key, defaultValue);
    return MonoStringNew(value);
}
bool PlayerPrefs_CUSTOM_HasKey(ICallString key)
{
    return PlayerPrefs::HasKey(key);
}
// No result is passed on, so a script does not learn from this call whether the key was there.
void PlayerPrefs_CUSTOM_DeleteKey(ICallString key)
{
    PlayerPrefs::DeleteKey(key);
}
void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}
// The script's Save is the store's Sync.
void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefs::Sync();
}

// Paired by index with the function table below, under the same rule as the input tables.
const char* const s_OrvexEnginePlayerPrefs_IcallNames[] = {
    "OrvexEngine.PlayerPrefs::TrySetInt",
    "OrvexEngine.PlayerPrefs::TrySetFloat",
    "OrvexEngine.PlayerPrefs::TrySetSetString",
    "OrvexEngine.PlayerPrefs::GetInt",
    "OrvexEngine.PlayerPrefs::GetFloat",
    "OrvexEngine.PlayerPrefs::GetString",
    "OrvexEngine.PlayerPrefs::HasKey",
    "OrvexEngine.PlayerPrefs::DeleteKey",
    "OrvexEngine.PlayerPrefs::DeleteAll",
    "OrvexEngine.PlayerPrefs::Save",
    nullptr,
};

// Two entries stand on a row and are read left to right, then down: the first one on the second
// row is index 2, TrySetSetString. Keep that in mind when inserting, as a shift by one binds each
// later name to the wrong function.
const void* const s_OrvexEnginePlayerPrefs_IcallFuncs[] = {
    (const void*)&PlayerPrefs_CUSTOM_TrySetInt,   (const void*)&PlayerPrefs_CUSTOM_TrySetFloat,
    (const void*)&PlayerPrefs_CUSTOM_TrySetSetString, (const void*)&PlayerPrefs_CUSTOM_GetInt,
    (const void*)&PlayerPrefs_CUSTOM_GetFloat,    (const void*)&PlayerPrefs_CUSTOM_GetString,
    (const void*)&PlayerPrefs_CUSTOM_HasKey,      (const void*)&PlayerPrefs_CUSTOM_DeleteKey,
    (const void*)&PlayerPrefs_CUSTOM_DeleteAll,   (const void*)&PlayerPrefs_CUSTOM_Save,
};
// Eleven names for ten functions; it checks the count and not the order.
static_assert(sizeof(s_OrvexEnginePlayerPrefs_IcallNames) / sizeof(s_OrvexEnginePlayerPrefs_IcallNames[0]) ==
                  sizeof(s_OrvexEnginePlayerPrefs_IcallFuncs) / sizeof(s_OrvexEnginePlayerPrefs_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// Scripts can reach the input calls only after this has run.
void ExportOrvexEngineInput()
{
    // The count comes from the function table, so it is 64 and leaves out the null that ends the
    // names.
    RegisterInternalCalls(s_OrvexEngineInput_IcallNames, s_OrvexEngineInput_IcallFuncs,
                          sizeof(s_OrvexEngineInput_IcallFuncs) / sizeof(s_OrvexEngineInput_IcallFuncs[0]));
}

void ExportPlayerPrefsBindings()
{
    // Here too the count is that of the functions, 10, without the closing null name.
    RegisterInternalCalls(s_OrvexEnginePlayerPrefs_IcallNames, s_OrvexEnginePlayerPrefs_IcallFuncs,
                          sizeof(s_OrvexEnginePlayerPrefs_IcallFuncs) /
                              sizeof(s_OrvexEnginePlayerPrefs_IcallFuncs[0]));
}

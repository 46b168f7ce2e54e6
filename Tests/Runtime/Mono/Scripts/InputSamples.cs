using System;
using System.Collections.Generic;
using OrvexEngine;

namespace OrvexTests
{
    // The input, preference, crash-report and cursor calls as scripts make them.
    public static class InputSamples
    {
        delegate object Call();

        // "name=result" per call: the value, or the exception's class and message.
        static string Table(params KeyValuePair<string, Call>[] calls)
        {
            List<string> rows = new List<string>();
            foreach (KeyValuePair<string, Call> call in calls)
            {
                string result;
                try { result = Convert.ToString(call.Value(), System.Globalization.CultureInfo.InvariantCulture); }
                catch (Exception e) { result = e.GetType().Name + ": " + e.Message; }
                rows.Add(call.Key + "=" + result);
            }
            return string.Join("\n", rows.ToArray());
        }

        static KeyValuePair<string, Call> Row(string name, Call call) { return new KeyValuePair<string, Call>(name, call); }

        public static string Keys()
        {
            return Table(
                Row("key 0", () => Input.GetKey(KeyCode.None)),
                Row("key 569", () => Input.GetKey((KeyCode)569)),
                Row("key 570", () => Input.GetKey((KeyCode)570)),
                Row("key -1", () => Input.GetKeyDown((KeyCode)(-1))),
                Row("key space", () => Input.GetKey(KeyCode.Space)),
                Row("down space", () => Input.GetKeyDown("space")),
                Row("up space", () => Input.GetKeyUp(KeyCode.Space)),
                Row("key nokey", () => Input.GetKey("nokey")),
                Row("mouse 0", () => Input.GetMouseButton(0)),
                Row("mouse 7", () => Input.GetMouseButton(7)),
                Row("mouse -1", () => Input.GetMouseButtonUp(-1)),
                Row("any", () => Input.anyKey),
                Row("any down", () => Input.anyKeyDown));
        }

        public static string Axes()
        {
            return Table(
                Row("twin", () => Input.GetAxis("Twin")),
                Row("twin raw", () => Input.GetAxisRaw("Twin")),
                Row("none", () => Input.GetAxis("No Such Axis")),
                Row("fire1", () => Input.GetButton("Fire1")),
                Row("fire1 down", () => Input.GetButtonDown("Fire1")),
                Row("nobutton", () => Input.GetButton("No Such Button")),
                Row("mouse", () => Input.mousePosition.x + "," + Input.mousePosition.y + "," + Input.mousePosition.z),
                Row("scroll", () => Input.mouseScrollDelta.x + "," + Input.mouseScrollDelta.y),
                Row("text", () => Input.inputString),
                Row("joysticks", () => Input.GetJoystickNames().Length));
        }

        public static string Fixed()
        {
            return Table(
                Row("touch 0", () => Input.GetTouch(0)),
                Row("touches", () => Input.touchCount + " " + Input.touches.Length),
                Row("acceleration event 0", () => Input.GetAccelerationEvent(0)),
                Row("acceleration", () => Input.acceleration.x + "," + Input.acceleration.y + "," + Input.acceleration.z),
                Row("gyro", () => Input.gyro.attitude.w + " " + Input.gyro.enabled + " " + Input.isGyroAvailable),
                Row("location", () => Input.location.isEnabledByUser + " " + Input.location.status + " " + Input.location.lastData.timestamp),
                Row("compass", () => Input.compass.trueHeading + " " + Input.compass.enabled),
                Row("multitouch", () => { Input.multiTouchEnabled = true; return Input.multiTouchEnabled; }),
                Row("orientation", () => Input.deviceOrientation),
                Row("ime", () => { Input.imeCompositionMode = IMECompositionMode.On; return Input.imeCompositionMode; }),
                Row("cursor pos", () => { Input.compositionCursorPos = new Vector2(3, 4); return Input.compositionCursorPos.x + "," + Input.compositionCursorPos.y; }));
        }

        public static string Prefs()
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("score@1", 7);
            PlayerPrefs.SetFloat("volume", 0.5f);
            PlayerPrefs.SetString("name", "Orvex");
            return Table(
                Row("int", () => PlayerPrefs.GetInt("score_1")),
                Row("int as float", () => PlayerPrefs.GetFloat("score@1", -1f)),
                Row("float", () => PlayerPrefs.GetFloat("volume")),
                Row("string", () => PlayerPrefs.GetString("name")),
                Row("missing", () => PlayerPrefs.GetString("nothing", "fallback")),
                Row("has", () => PlayerPrefs.HasKey("score_1")),
                Row("deleted", () => { PlayerPrefs.DeleteKey("score_1"); return PlayerPrefs.HasKey("score@1"); }));
        }

        public static string CrashReports()
        {
            return Table(
                Row("reports", () => CrashReport.reports.Length),
                Row("last", () => CrashReport.lastReport == null),
                Row("data", () =>
                {
                    object[] arguments = { "any", 5.0, null };
                    typeof(CrashReport).GetMethod("GetReportData", System.Reflection.BindingFlags.NonPublic |
                                                  System.Reflection.BindingFlags.Static).Invoke(null, arguments);
                    return arguments[1] + " '" + arguments[2] + "' " + (arguments[2] != null);
                }));
        }

        public static string Cursors()
        {
            return Table(
                Row("set null", () => { Cursor.SetCursor(null, new Vector2(1, 2), CursorMode.ForceSoftware); return "ok"; }),
                Row("visible", () => { Cursor.visible = false; return Cursor.visible; }),
                Row("lock", () => { Cursor.lockState = CursorLockMode.Locked; return Cursor.lockState; }));
        }
    }
}

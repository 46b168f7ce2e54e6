using System;
using System.Reflection;
using OrvexEngine;

namespace OrvexTests
{
    // The GUI, style and skin calls from a script, each answered as one line.
    public static class GUISamples
    {
        static object CallHidden(Type type, string name, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
            return method.Invoke(null, arguments);
        }

        static string Show(Rect r) { return r.x + " " + r.y + " " + r.width + " " + r.height; }

        public static string PermanentIDs()
        {
            int first = GUIUtility.GetPermanentControlID();
            int second = GUIUtility.GetPermanentControlID();
            return (second - first) + " " + (first > 0);
        }

        public static string Tooltips()
        {
            string before = GUI.tooltip;
            GUI.tooltip = "Hi";
            return "'" + before + "' " + GUI.tooltip + " " + (string)CallHidden(typeof(GUI), "Internal_GetMouseTooltip");
        }

        public static string Offsets()
        {
            RectOffset offset = new RectOffset(2, 3, 4, 5);
            Rect added = offset.Add(new Rect(10, 10, 100, 50));
            return Show(added) + " | " + Show(offset.Remove(added)) + " | " + offset.horizontal + " " + offset.vertical;
        }

        public static string Styles()
        {
            GUIStyle style = new GUIStyle();
            style.name = "box";
            style.normal.textColor = new Color(1, 0.5f, 0, 1);
            style.hover = style.normal;
            style.padding = new RectOffset(1, 2, 3, 4);
            style.fontSize = 12;
            style.wordWrap = true;
            style.contentOffset = new Vector2(3, 4);
            GUIStyle copy = new GUIStyle(style);
            GUIStyleState fresh = new GUIStyleState();
            Color c = copy.hover.textColor;
            return copy.name + " " + c.g + " " + copy.padding.bottom + " " + copy.fontSize + " " + copy.wordWrap + " " +
                   copy.contentOffset.y + " " + (fresh.background == null) + " " + fresh.textColor.a + " " +
                   copy.richText + " " + copy.stretchWidth;
        }

        // Clean-up leaves 0 behind, so that a second one frees nothing.
        public static string CleanupTwice()
        {
            GUIStyle style = new GUIStyle();
            MethodInfo cleanup = typeof(GUIStyle).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance);
            cleanup.Invoke(style, null);
            cleanup.Invoke(style, null);
            FieldInfo pointer = typeof(GUIStyle).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return ((IntPtr)pointer.GetValue(style) == IntPtr.Zero).ToString();
        }

        public static string Settings()
        {
            object skin = CallHidden(typeof(GUIUtility), "Internal_GetBuiltinSkin", 1);
            return new GUISettings().cursorFlashSpeed + " " + CallHidden(typeof(GUI), "get_usePageScrollbars") + " " +
                   (skin == null ? "null" : "skin") + " " + GUIUtility.hasModalWindow;
        }

        public static string PassValues()
        {
            GUI.color = new Color(0.5f, 0.25f, 1, 1);
            GUI.enabled = false;
            GUI.changed = true;
            GUI.depth = 7;
            string line = GUI.color.g + " " + GUI.enabled + " " + GUI.changed + " " + GUI.depth;
            GUI.enabled = true;
            GUI.changed = false;
            GUI.depth = 0;
            GUI.color = new Color(1, 1, 1, 1);
            return line;
        }
    }
}

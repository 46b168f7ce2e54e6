using System;
using System.Reflection;
using OrvexEngine;

namespace OrvexTests
{
    public static class DisplaySamples
    {
        // "count:handle,handle... main" when the main display is the first of the list.
        public static string Describe()
        {
            FieldInfo handle = typeof(Display).GetField("nativeDisplay", BindingFlags.NonPublic | BindingFlags.Instance);
            string text = Display.displays.Length + ":";
            for (int i = 0; i < Display.displays.Length; ++i)
                text += (i > 0 ? "," : "") + ((IntPtr)handle.GetValue(Display.displays[i])).ToInt64();
            return text + (Display.main == Display.displays[0] ? " main" : " other");
        }
    }
}

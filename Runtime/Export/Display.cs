using System;

namespace OrvexEngine
{
    // The attached displays. Display 0 is the main one; the player tells the list once its
    // graphics device exists.
    public class Display
    {
        internal IntPtr nativeDisplay;

        internal Display(IntPtr nativeDisplay)
        {
            this.nativeDisplay = nativeDisplay;
        }

        public static Display[] displays = new Display[] { new Display(IntPtr.Zero) };
        private static Display s_MainDisplay = displays[0];

        public static Display main
        {
            get { return s_MainDisplay; }
        }

        // One native display handle per entry; an empty list keeps the main display.
        private static void RecreateDisplayList(int[] nativeDisplay)
        {
            if (nativeDisplay == null || nativeDisplay.Length == 0)
                return;
            Display[] list = new Display[nativeDisplay.Length];
            for (int i = 0; i < nativeDisplay.Length; ++i)
                list[i] = new Display(new IntPtr(nativeDisplay[i]));
            displays = list;
            s_MainDisplay = list[0];
        }

        internal static void FireDisplaysUpdated() {}
    }
}

using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // The running player: quitting and levels.
    public sealed class Application
    {
        internal static void CallLogCallback() {}

        // Asks the player to quit at the end of the frame; scripts hear "OnApplicationQuit".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        // Called from "OnApplicationQuit", keeps a quit that is not forced from happening.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        // Loads the level by its build index at the start of the next frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LoadLevel(int index);

        // Writes the frame as drawn at its end into a PNG file (relative to the data folder's
        // parent); a factor of 2 or more renders it that many times larger.
        public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename, int superSize);

        public static extern int loadedLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

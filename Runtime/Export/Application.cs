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

        public static extern int loadedLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

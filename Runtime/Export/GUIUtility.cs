using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Thrown by a script's GUI code to leave the current GUI pass at once.
    public sealed class ExitGUIException : Exception {}

    public class GUIUtility
    {
        // The arguments of the pass in progress: the skin mode the engine passed, the script's
        // instance ID and the layout type.
        internal static int s_SkinMode;
        internal static int s_OwnerID;
        internal static int s_LayoutType;
        internal static int s_Depth;

        // The user's clipboard as text.
        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether a text field has keyboard focus, which keeps key presses from driving the axes.
        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OwnerID = instanceID;
            s_LayoutType = useGUILayout;
            s_Depth++;
        }

        internal static void EndGUI(int layoutType)
        {
            s_Depth--;
        }

        // True when the exception only ended the pass early; the engine then logs nothing.
        internal static bool EndGUIFromException(Exception exception)
        {
            s_Depth--;
            for (Exception e = exception; e != null; e = e.InnerException)
                if (e is ExitGUIException)
                    return true;
            return false;
        }
    }
}

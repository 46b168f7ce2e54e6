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

        public static int GetControlID(int hint, FocusType focus) { return GetControlID(hint, (int)focus); }
        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return INTERNAL_CALL_Internal_GetNextControlID2(hint, (int)focus, ref position);
        }
        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
        public static extern int keyboardControl { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern bool mouseUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool hasModalWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static GUISkin GetDefaultSkin() { return Internal_GetDefaultSkin(s_SkinMode) as GUISkin; }
        internal static GUISkin GetBuiltinSkin(int skin) { return Internal_GetBuiltinSkin(skin) as GUISkin; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetControlID(int hint, int focus);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focus, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPermanentControlID();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHotControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHotControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void UpdateUndoName();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object Internal_GetDefaultSkin(int skinMode);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object Internal_GetBuiltinSkin(int skin);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ExitGUI();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetGUIDepth();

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

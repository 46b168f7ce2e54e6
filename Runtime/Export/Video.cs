using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // A texture that plays a movie asset; its sound plays through its audio clip.
    public sealed class MovieTexture : Texture
    {
        public void Play() { INTERNAL_CALL_Play(this); }
        public void Stop() { INTERNAL_CALL_Stop(this); }
        public void Pause() { INTERNAL_CALL_Pause(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Play(MovieTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Stop(MovieTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Pause(MovieTexture self);

        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // False once a movie that does not loop has ended.
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isReadyToPlay { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Seconds; negative when the movie does not say.
        public extern float duration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // One video capture device as the webcam textures know it.
    public struct WebCamDevice
    {
        internal string m_Name;
        internal int m_Flags;

        public string name { get { return m_Name; } }
        public bool isFrontFacing { get { return (m_Flags & 1) == 1; } }
    }

    // The live picture of a video capture device.
    public sealed class WebCamTexture : Texture
    {
        public static extern WebCamDevice[] devices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // The machine's audio inputs.
    public sealed class Microphone
    {
        public static extern string[] devices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}

// A piece of text shipped with the game: its content as text or as bytes.
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public class TextAsset : Object
    {
        // UTF-8 up to the first zero byte.
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Every byte, zero bytes included.
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public override string ToString() { return text; }
    }
}

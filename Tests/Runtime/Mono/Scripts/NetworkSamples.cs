using OrvexEngine;

namespace OrvexTests
{
    // Keeps the stream it was handed and logs the message's time stamp.
    public class SerializeViewSample : VudiDoverezor
    {
        public static BitStream Kept;
        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            Kept = stream;
            Calls.Add("serialize " + info.timestamp.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }
        public static BitStream TakeKept()
        {
            BitStream kept = Kept;
            Kept = null;
            return kept;
        }
    }
}

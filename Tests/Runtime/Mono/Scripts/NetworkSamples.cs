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

namespace OrvexTests
{
    // Remote procedures of every supported parameter kind, and the ones the packer refuses.
    public class RPCSample : VudiDoverezor
    {
        static string Text(float value) { return Calls.Text(value); }
        [RPC] void Hit(int damage, NetworkMessageInfo info)
        {
            Calls.Add("hit " + damage + " from " + info.sender);
        }
        [RPC] void Stamp(NetworkMessageInfo info)
        {
            Calls.Add("stamp " + info.timestamp.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }
        [RPC] void Floats(float[] values)
        {
            string text = "floats";
            foreach (float value in values)
                text += " " + Text(value);
            Calls.Add(text);
        }
        [RPC] void Texts(string first, string[] rest)
        {
            Calls.Add("texts [" + first + "] " + rest.Length + " [" + string.Join("|", rest) + "]");
        }
        [RPC] void Mixed(bool flag, int number, float real, Vector3 v, Quaternion q, NetworkViewID id, NetworkPlayer player, byte[] bytes)
        {
            Calls.Add("mixed " + flag + " " + number + " " + Text(real) + " " + Text(v.x) + "," + Text(v.y) + "," + Text(v.z) +
                      " " + Text(q.w) + " " + id.GetHashCode() + " " + player + " " + bytes.Length + ":" + bytes[bytes.Length - 1]);
        }
        [RPC] void Three(int a, int b, int c) {}
        [RPC] void Wide(double value) {}
        [RPC] void Throws() { throw new System.InvalidOperationException("thrown by an RPC"); }
        void Plain(int value) {}

        static object[] Of(params object[] arguments) { return arguments; }
        public static object[] HitArgs() { return Of(7); }
        public static object[] FloatArgs() { return Of(new float[] { 1.5f, -2f, 3.25f, 4f }); }
        public static object[] TextArgs() { return Of("", new string[] { "one", "", "three" }); }
        public static object[] MixedArgs()
        {
            NetworkViewID id = new NetworkViewID();
            NetworkPlayer player = new NetworkPlayer();
            return Of(true, -12, 0.5f, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1), id, player, new byte[] { 1, 2, 250 });
        }
        public static object[] TwoInts() { return Of(1, 2); }
        public static object[] OneInt() { return Of(1); }
        public static object[] Nothing() { return Of(); }
        public static object[] NullArg() { return Of(new object[] { null }); }
        public static object[] FloatForInt() { return Of(1.5f, 2); }
        public static object[] ADouble() { return Of(1.0); }
        public static object[] LongText() { return Of(new string('x', 5000), new string[0]); }
    }

    // The same method as RPCSample's Hit on a second script of the same object.
    public class RPCSecondSample : VudiDoverezor
    {
        [RPC] void Hit(int damage, NetworkMessageInfo info) { Calls.Add("second hit " + damage); }
    }

    // Logs its network instantiation.
    public class InstantiateSample : VudiDoverezor
    {
        void OnNetworkInstantiate(NetworkMessageInfo info) { Calls.Add("instantiated " + gameObject.name + " from " + info.sender); }
    }

    public class MasterServerEventSample : VudiDoverezor
    {
        void OnMasterServerEvent(MasterServerEvent e) { Calls.Add("master server " + e); }
    }
}

namespace OrvexTests
{
    // The host list and a ping as a script sees them.
    public static class NetworkServiceSample
    {
        public static string HostList()
        {
            var text = new System.Text.StringBuilder();
            foreach (HostData host in MasterServer.PollHostList())
                text.Append(host.gameName + " " + host.useNat + " " + host.connectedPlayers + "/" + host.playerLimit +
                            " " + string.Join(",", host.ip) + ":" + host.port + " " + host.passwordProtected + " " +
                            host.comment + " " + host.guid + ";");
            return text.ToString();
        }
        public static string PingLoopback()
        {
            OrvexEngine.Ping ping = new OrvexEngine.Ping("127.0.0.1");
            string text = ping.ip;
            ping.DestroyPing();
            return text + " " + ping.isDone;
        }
    }
}

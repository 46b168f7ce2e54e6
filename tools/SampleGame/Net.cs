using System;
using OrvexEngine;

// Level 1's multiplayer pair: hosts a server on ORVEX_SAMPLE_PORT, or with "-connect <address>"
// joins one there, greets the host by RPC and quits once the host's move of the synchronised cube
// has reached it. Without the port it stays off, so that sample runs side by side never fight over
// one. A client that comes before the host listens (a host still starting up is refused) tries again
// a second later, five times in all.
public class Net : VudiDoverezor
{
    public Transform cube;
    bool m_Joined;
    string m_Host;
    int m_Port;
    int m_Tries;

    void Start()
    {
        string variable = Environment.GetEnvironmentVariable("ORVEX_SAMPLE_PORT");
        int port;
        if (string.IsNullOrEmpty(variable) || !int.TryParse(variable, out port))
        {
            Console.WriteLine("Network off");
            return;
        }
        string[] arguments = Environment.GetCommandLineArgs();
        for (int i = 0; i + 1 < arguments.Length; ++i)
        {
            if (arguments[i] != "-connect")
                continue;
            m_Host = arguments[i + 1];
            m_Port = port;
            Join();
            return;
        }
        NetworkConnectionError hosted = Network.InitializeServer(4, port, false);
        if (hosted != NetworkConnectionError.NoError)
            Console.WriteLine("Server failed " + (int)hosted);
    }

    void OnServerInitialized() { Console.WriteLine("Server initialized"); }
    void OnPlayerConnected(NetworkPlayer player)
    {
        Console.WriteLine("Player connected " + player);
        cube.position = new Vector3(1.5f, 2f, -3f);
    }
    void OnPlayerDisconnected(NetworkPlayer player) { Console.WriteLine("Player disconnected " + player); }
    void Join()
    {
        ++m_Tries;
        NetworkConnectionError joined = Network.Connect(m_Host, m_Port);
        if (joined != NetworkConnectionError.NoError)
            OnFailedToConnect(joined);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (m_Tries < 5)
            Invoke("Join", 1f);
        else
            Console.WriteLine("Failed to connect " + (int)error);
    }

    void OnConnectedToServer()
    {
        Console.WriteLine("Connected to server");
        networkView.RPC("Greet", RPCMode.Server, "hello", 7);
        m_Joined = true;
    }

    [RPC]
    void Greet(string text, int n, NetworkMessageInfo info)
    {
        Console.WriteLine("RPC Greet " + text + " " + n + " from " + info.sender);
    }

    void Update()
    {
        if (!m_Joined || (cube.position - new Vector3(1.5f, 2f, -3f)).sqrMagnitude > 1e-10f)
            return;
        Vector3 p = cube.position;
        System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
        Console.WriteLine("Synced position " + p.x.ToString("F2", invariant) + " " + p.y.ToString("F2", invariant) + " " +
                          p.z.ToString("F2", invariant));
        m_Joined = false;
        Application.Quit();
    }
}

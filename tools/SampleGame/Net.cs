using System;
using OrvexEngine;

// Level 1's multiplayer pair: hosts a server on ORVEX_SAMPLE_PORT, or with "-connect <address>"
// joins one there and quits once admitted. Without the port it stays off, so that sample runs side
// by side never fight over one.
public class Net : VudiDoverezor
{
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
            NetworkConnectionError joined = Network.Connect(arguments[i + 1], port);
            if (joined != NetworkConnectionError.NoError)
                Console.WriteLine("Failed to connect " + (int)joined);
            return;
        }
        NetworkConnectionError hosted = Network.InitializeServer(4, port, false);
        if (hosted != NetworkConnectionError.NoError)
            Console.WriteLine("Server failed " + (int)hosted);
    }

    void OnServerInitialized() { Console.WriteLine("Server initialized"); }
    void OnPlayerConnected(NetworkPlayer player) { Console.WriteLine("Player connected " + player); }
    void OnPlayerDisconnected(NetworkPlayer player) { Console.WriteLine("Player disconnected " + player); }
    void OnFailedToConnect(NetworkConnectionError error) { Console.WriteLine("Failed to connect " + (int)error); }

    void OnConnectedToServer()
    {
        Console.WriteLine("Connected to server");
        Application.Quit();
    }
}

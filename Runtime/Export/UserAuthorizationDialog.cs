namespace OrvexEngine
{
    // The dialog that asks the user for webcam and microphone use. The engine creates it while a
    // request waits and hands it every GUI event; it ends the request through the application's
    // reply to the user-authorization request.
    internal sealed class UserAuthorizationDialog : VudiDoverezor
    {
    }
}

using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine.SocialPlatforms.GameCenter
{
    // The records the engine writes straight into managed memory. It reads every field offset from
    // the runtime, so the order here is the only contract. The engine leaves the images null; they
    // arrive afterwards through their own calls.
    [StructLayout(LayoutKind.Sequential)]
    public struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementDescriptionData
    {
        public string identifier;
        public string title;
        public Texture2D image;
        public string achievedDescription;
        public string unachievedDescription;
        public int hidden;
        public int points;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementData
    {
        public string identifier;
        public double percentCompleted;
        public int completed;
        public int hidden;
        public int lastReportedDate; // whole seconds since 1970

        public DateTime lastReportedDateTime
        {
            get { return new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc).AddSeconds(lastReportedDate); }
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcScoreData
    {
        public string category;
        public long value;
        public int date; // whole seconds since 1970
        public string formattedValue;
        public string playerID;
        public int rank;

        public DateTime dateTime
        {
            get { return new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc).AddSeconds(date); }
        }
    }

    // Receives what the engine's Game Center requests deliver. The record calls arrive on the
    // service's threads while the requests run; each request's finishing notice follows on the
    // main thread.
    public class GameCenterPlatform
    {
        static GcUserProfileData[] s_Friends = new GcUserProfileData[0];
        static GcUserProfileData[] s_Users = new GcUserProfileData[0];
        static GcAchievementDescriptionData[] s_AchievementDescriptions = new GcAchievementDescriptionData[0];
        static GcAchievementData[] s_Achievements = new GcAchievementData[0];
        static GcScoreData[] s_Scores = new GcScoreData[0];

        public static GcUserProfileData[] friends { get { return s_Friends; } }
        public static GcUserProfileData[] users { get { return s_Users; } }
        public static GcAchievementDescriptionData[] achievementDescriptions { get { return s_AchievementDescriptions; } }
        public static GcAchievementData[] achievements { get { return s_Achievements; } }
        public static GcScoreData[] scores { get { return s_Scores; } }

        // The engine sizes each list first and then fills it by index; an index outside is dropped.
        static void Store<T>(T[] list, T item, int index)
        {
            if (index >= 0 && index < list.Length)
                list[index] = item;
        }

        static int NonNegative(int count) { return count < 0 ? 0 : count; }

        static void ClearFriends(int count) { s_Friends = new GcUserProfileData[NonNegative(count)]; }
        static void SetFriends(GcUserProfileData data, int index) { Store(s_Friends, data, index); }
        static void SetFriendImage(Texture2D image, int index)
        {
            if (index >= 0 && index < s_Friends.Length)
                s_Friends[index].image = image;
        }
        static void ClearUsers(int count) { s_Users = new GcUserProfileData[NonNegative(count)]; }
        static void SetUser(GcUserProfileData data, int index) { Store(s_Users, data, index); }
        static void SetUserImage(Texture2D image, int index)
        {
            if (index >= 0 && index < s_Users.Length)
                s_Users[index].image = image;
        }

        static void ClearAchievementDescriptions(int count)
        {
            s_AchievementDescriptions = new GcAchievementDescriptionData[NonNegative(count)];
        }
        static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            Store(s_AchievementDescriptions, data, index);
        }
        static void SetAchievementDescriptionImage(Texture2D image, int index)
        {
            if (index >= 0 && index < s_AchievementDescriptions.Length)
                s_AchievementDescriptions[index].image = image;
        }

        static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            s_Achievements = result ?? new GcAchievementData[0];
        }

        static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            s_Scores = result ?? new GcScoreData[0];
        }

        // The finishing notices: a request's outcome (1 success, 0 failure; -1 before the first),
        // or how many requests of that kind have finished.
        public static int authenticateResult { get; private set; } = -1;
        public static int friendsResult { get; private set; } = -1;
        public static int usersLoadsFinished { get; private set; }
        public static int achievementDescriptionLoadsFinished { get; private set; }
        public static int progressResult { get; private set; } = -1;
        public static int resetAchievementsResult { get; private set; } = -1;
        public static int scoreResult { get; private set; } = -1;
        public static int leaderboardResult { get; private set; } = -1;

        static void AuthenticateCallbackWrapper(int result) { authenticateResult = result; }
        // Friends refused while signed out, and friends loaded.
        static void FriendsCallbackWrapper(int result) { friendsResult = result; }
        static void TriggerFriendsCallbackWrapper(int result) { friendsResult = result; }
        static void TriggerUsersCallbackWrapper() { ++usersLoadsFinished; }
        static void TriggerAchievementDescriptionCallback() { ++achievementDescriptionLoadsFinished; }
        static void ProgressCallbackWrapper(int result) { progressResult = result; }
        static void TriggerResetAchievementCallback(int result) { resetAchievementsResult = result; }
        static void ScoreCallbackWrapper(int result) { scoreResult = result; }
        static void LeaderboardCallbackWrapper(int result) { leaderboardResult = result; }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_Authenticate();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool Internal_Authenticated();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_UserName();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_UserID();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool Internal_Underage();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Texture2D Internal_UserImage();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadAchievementDescriptions();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ReportScore(long score, string category);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadScores(string category);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowAchievementsUI();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowLeaderboardUI();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LoadUsers(string[] userIds);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ResetAllAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowDefaultAchievementBanner(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ShowSpecificLeaderboardUI(string leaderboardID, int timeScope);
    }

    // One leaderboard's loaded scores. Its first field holds the engine's leaderboard.
    [StructLayout(LayoutKind.Sequential)]
    public class GcLeaderboard
    {
        internal IntPtr m_InternalLeaderboard;
        GcScoreData[] m_Scores = new GcScoreData[0];
        GcScoreData m_LocalScore;
        bool m_HasLocalScore;
        uint m_MaxRange;
        string m_Title;

        public GcScoreData[] scores { get { return m_Scores; } }
        public bool hasLocalScore { get { return m_HasLocalScore; } }
        public GcScoreData localScore { get { return m_LocalScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public string title { get { return m_Title; } }

        void SetScores(GcScoreData[] result) { m_Scores = result ?? new GcScoreData[0]; }
        void SetLocalScore(GcScoreData score)
        {
            m_LocalScore = score;
            m_HasLocalScore = true;
        }
        void SetMaxRange(uint range) { m_MaxRange = range; }
        void SetTitle(string text) { m_Title = text; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIds);
        // True while a load runs.
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern bool Loading();
        // Frees the engine's leaderboard; the scores received stay.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();
    }
}

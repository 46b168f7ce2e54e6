using System;
using System.Globalization;
using System.Reflection;
using OrvexEngine.SocialPlatforms.GameCenter;

namespace OrvexTests
{
    // What the engine's Game Center requests left in the managed records, field by field.
    public static class GameCenterSamples
    {
        static string Text(string s) { return s == null ? "null" : s; }
        static string Stamp(DateTime t) { return t.ToString("yyyy-MM-ddTHH:mm:ss", CultureInfo.InvariantCulture); }

        static string Profiles(GcUserProfileData[] list)
        {
            string text = list.Length + ":";
            foreach (GcUserProfileData p in list)
                text += Text(p.userName) + "|" + Text(p.userID) + "|" + p.isFriend + "|" + (p.image == null ? "none" : "image") + ";";
            return text;
        }

        public static string Friends() { return Profiles(GameCenterPlatform.friends); }
        public static string FriendImageIDs()
        {
            string text = "";
            foreach (GcUserProfileData p in GameCenterPlatform.friends)
                text += (text.Length == 0 ? "" : ",") + (p.image == null ? 0 : p.image.GetInstanceID());
            return text;
        }

        public static string Notices()
        {
            return "auth " + GameCenterPlatform.authenticateResult + " score " + GameCenterPlatform.scoreResult +
                   " reset " + GameCenterPlatform.resetAchievementsResult + " users " + GameCenterPlatform.usersLoadsFinished;
        }
        public static string Users() { return Profiles(GameCenterPlatform.users); }

        public static string Descriptions()
        {
            string text = GameCenterPlatform.achievementDescriptions.Length + ":";
            foreach (GcAchievementDescriptionData d in GameCenterPlatform.achievementDescriptions)
                text += Text(d.identifier) + "|" + Text(d.title) + "|" + (d.image == null ? "none" : "image") + "|" +
                        Text(d.achievedDescription) + "|" + Text(d.unachievedDescription) + "|" + d.hidden + "|" + d.points + ";";
            return text;
        }

        public static string Achievements()
        {
            string text = GameCenterPlatform.achievements.Length + ":";
            foreach (GcAchievementData a in GameCenterPlatform.achievements)
                text += Text(a.identifier) + "|" + a.percentCompleted.ToString(CultureInfo.InvariantCulture) + "|" +
                        a.completed + "|" + a.hidden + "|" + Stamp(a.lastReportedDateTime) + ";";
            return text;
        }

        static string Score(GcScoreData s)
        {
            return Text(s.category) + "|" + s.value + "|" + Stamp(s.dateTime) + "|" + Text(s.formattedValue) + "|" +
                   Text(s.playerID) + "|" + s.rank;
        }

        static string Scores(GcScoreData[] list)
        {
            string text = list.Length + ":";
            foreach (GcScoreData s in list)
                text += Score(s) + ";";
            return text;
        }

        public static string CategoryScores() { return Scores(GameCenterPlatform.scores); }

        const BindingFlags kInternal = BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance;

        static object Call(Type type, object self, string name, params object[] arguments)
        {
            return type.GetMethod(name, kInternal).Invoke(self, arguments);
        }

        static long NativeLeaderboard(GcLeaderboard board)
        {
            return ((IntPtr)typeof(GcLeaderboard).GetField("m_InternalLeaderboard", kInternal).GetValue(board)).ToInt64();
        }

        // The script's calls: the local user, a users load, and a leaderboard loaded for players
        // then disposed twice.
        public static string Bindings()
        {
            Type platform = typeof(GameCenterPlatform);
            string text = Call(platform, null, "Internal_UserName") + "," + Call(platform, null, "Internal_UserID") + "," +
                          Call(platform, null, "Internal_Authenticated") + "," + Call(platform, null, "Internal_Underage") + ",";
            text += (Call(platform, null, "Internal_UserImage") == null ? "no image" : "image") + ";";
            Call(platform, null, "Internal_LoadUsers", new object[] { new string[] { "G:7", "G:2" } });
            text += Users() + ";";
            GcLeaderboard board = new GcLeaderboard();
            Call(typeof(GcLeaderboard), board, "Internal_LoadScoresWithUsers", "speed", 1, new string[] { "G:1" });
            text += (NativeLeaderboard(board) != 0 ? "bound" : "unbound") + "," + Call(typeof(GcLeaderboard), board, "Loading") + ",";
            text += board.scores.Length + "," + board.title + ",";
            board.Dispose();
            board.Dispose();
            return text + NativeLeaderboard(board) + "," + Call(typeof(GcLeaderboard), board, "Loading");
        }

        public static GcLeaderboard NewLeaderboard() { return new GcLeaderboard(); }
        public static void LoadScores(GcLeaderboard board)
        {
            Call(typeof(GcLeaderboard), board, "Internal_LoadScores", "speed", 1, 10, 0, 2);
        }
        public static void Dispose(GcLeaderboard board) { board.Dispose(); }

        public static string Leaderboard(GcLeaderboard board)
        {
            return Scores(board.scores) + " local " + (board.hasLocalScore ? Score(board.localScore) : "none") +
                   " range " + board.maxRange + " title " + Text(board.title);
        }
    }
}

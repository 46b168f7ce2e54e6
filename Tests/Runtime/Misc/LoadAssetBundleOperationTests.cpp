/*
 * Runs asset bundle loads, and the time-sliced wake-up queue, against serialized files the fixture
 * writes. The bundle tests build a bundle from a preload table plus entries of name, asset id,
 * first table index and count, start an operation or a synchronous preload, and then check which
 * ids have live objects. The last test works without a bundle: it reads objects through the
 * persistent manager, moves them into a queue and integrates them under different budgets.
 */
#include "Runtime/Misc/LoadAssetBundleOperation.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class LoadAssetBundleOperationTest : public AssetBundleTestFixture
{
  protected:
    void TearDown() override
    {
        // Released before the base fixture tears down what it set up.
        ReleasePreloadManager();
        AssetBundleTestFixture::TearDown();
    }
    // Reading an object is not enough to make its id live: the wake-up test below reads four
    // objects and finds none of them here until the queue integrates them.
    static bool Live(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
    static void Finish(LoadAssetBundleOperation& operation)
    {
        // Blocks until pending operations are through, so the checks that follow see the final
        // state. The caller must still hold its reference, and calls Release only after this
        // returns.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation.IsDone());
        EXPECT_EQ(PreloadManagerOperation::kStatusIntegrated, operation.GetStatus());
        EXPECT_FLOAT_EQ(1.0f, operation.GetProgress());
    }
};

TEST_F(LoadAssetBundleOperationTest, LoadsAnAssetWithItsPreloadObjectsOnTheLoadingThread)
{
    const std::vector<int> ids = WriteFile("bundle", {1, 2, 3, 4});
    // Each entry covers two table slots: index 0 with count 2 gives ids[0] and ids[1], index 2
    // with count 2 gives ids[2] and ids[3]. Loading the first must therefore leave ids[2]
    // unloaded.
    AssetBundle& bundle = MakeBundle("b", {ids[0], ids[1], ids[2], ids[3]},
                                     {{"assets/thing.asset", ids[0], 0, 2}, {"assets/other.asset", ids[2], 2, 2}});
    // "Thing" finds "assets/thing.asset", so the lookup ignores case and accepts the bare file
    // name without folder or extension.
    LoadAssetBundleOperation* operation = LoadAssetBundleOperation::LoadAssetBundle(bundle, "Thing", false);
    ASSERT_NE(nullptr, operation);
    EXPECT_EQ((std::vector<int>{ids[0]}), ToVector(operation->GetObjectsToLoad()));
    Finish(*operation);
    EXPECT_TRUE(Live(ids[0]));
    EXPECT_TRUE(Live(ids[1]));
    EXPECT_FALSE(Live(ids[2]));
    operation->Release();

    // Loaded already: done at once, nothing read.
    LoadAssetBundleOperation* again = LoadAssetBundleOperation::LoadAssetBundle(bundle, "thing", false);
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ((std::vector<int>{ids[0]}), ToVector(again->GetObjectsToLoad()));
    again->Release();
    // A name that matches nothing: done at once with no requested asset.
    LoadAssetBundleOperation* none = LoadAssetBundleOperation::LoadAssetBundle(bundle, "missing", true);
    EXPECT_TRUE(none->IsDone());
    EXPECT_FLOAT_EQ(1.0f, none->GetProgress());
    EXPECT_TRUE(none->GetObjectsToLoad().empty());
    none->Release();
}

TEST_F(LoadAssetBundleOperationTest, AnOutOfRangeSliceIsReportedAndTheOtherAssetsLoad)
{
    const std::vector<int> ids = WriteFile("bundle", {1, 2, 3});
    // The table has two entries, so a slice from index 1 with count 40 runs past its end, while
    // the slice of "good" fits exactly.
    AssetBundle& bundle = MakeBundle("b", {ids[0], ids[1]}, {{"bad", ids[2], 1, 40}, {"good", ids[0], 0, 2}});
    // An empty name with true requests both entries. The error is logged during this call, before
    // anything waits for the load.
    LoadAssetBundleOperation* operation = LoadAssetBundleOperation::LoadAssetBundle(bundle, "", true);
    EXPECT_EQ(1u, s_Errors.size());
    s_Errors.clear();
    Finish(*operation);
    EXPECT_TRUE(Live(ids[0]));
    EXPECT_TRUE(Live(ids[1]));
    // The entry with the bad slice is still counted among the requested objects; only its slice is
    // refused.
    EXPECT_EQ(2u, operation->GetObjectsToLoad().size());
    operation->Release();
}

TEST_F(LoadAssetBundleOperationTest, MainAssetAndSynchronousPreload)
{
    const std::vector<int> ids = WriteFile("bundle", {1, 2, 3});
    AssetBundle& bundle = MakeBundle("b", {ids[1], ids[2]}, {{"a", ids[0], 0, 1}});
    bundle.m_MainAsset.asset = PPtr<Object>(ids[0]);
    bundle.m_MainAsset.preloadIndex = 0;
    bundle.m_MainAsset.preloadSize = 2;
    // An unknown name answers 0 in place of an instance ID.
    EXPECT_EQ(0, LoadAssetBundleOperation::PreloadBundleSync(bundle, "nothing"));
    EXPECT_EQ(ids[0], LoadAssetBundleOperation::PreloadBundleSync(bundle, "a"));
    EXPECT_TRUE(Live(ids[1]));
    // The slice of "a" is one entry long and stops at ids[1]; ids[2] is left for the main asset's
    // slice of two.
    EXPECT_FALSE(Live(ids[2]));

    // An empty name with false requests the main asset. That asset is live already, but ids[2]
    // from its slice is not, so there is still something to load.
    LoadAssetBundleOperation* main = LoadAssetBundleOperation::LoadAssetBundle(bundle, "", false);
    EXPECT_EQ((std::vector<int>{ids[0]}), ToVector(main->GetObjectsToLoad()));
    Finish(*main);
    EXPECT_TRUE(Live(ids[2]));
    main->Release();
}

TEST_F(LoadAssetBundleOperationTest, WakeUpKeepsToTheBudgetAndNeverWaitsForTheMutex)
{
    const std::vector<int> ids = WriteFile("objects", {1, 2, 3, 4});
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    progress.totalItems = (float)ids.size();
    TimeSliceAwakeFromLoadQueue queue(kMemSerialization);
    manager.Lock();
    manager.LoadObjectsThreaded(ids.data(), (int)ids.size(), progress);
    manager.ExtractTimeSliceAwakeFromLoadQueue(queue);
    manager.Unlock();
    ASSERT_FALSE(queue.IsEmpty());

    // A zero budget wakes nothing, and false reports that objects are still queued.
    EXPECT_FALSE(queue.IntegrateTimeSliced(0));
    for (int id : ids)
        EXPECT_FALSE(Live(id));

    // Another thread holds the integration mutex: nothing is woken and nothing waits.
    std::atomic<int> stage(0);
    std::thread holder(
        [&]
        {
            manager.GetIntegrationMutex().Lock();
            stage = 1;
            // The mutex stays held until the main thread has made its attempt, so that attempt is
            // certain to meet a locked mutex.
            while (stage != 2)
                std::this_thread::yield();
            manager.GetIntegrationMutex().Unlock();
        });
    while (stage != 1)
        std::this_thread::yield();
    // The budget is far larger than the one used below, which leaves the held mutex as the reason
    // that nothing wakes.
    EXPECT_FALSE(queue.IntegrateTimeSliced(1000));
    stage = 2;
    holder.join();
    for (int id : ids)
        EXPECT_FALSE(Live(id));

    // The smallest budget used still wakes the first object, so repeated calls make progress.
    EXPECT_FALSE(queue.IntegrateTimeSliced(1));
    EXPECT_TRUE(Live(ids[0]));
    int calls = 0;
    // The cap ends the loop if the queue never reports that it is finished.
    while (!queue.IntegrateTimeSliced(1) && calls < 100)
        ++calls;
    for (int id : ids)
        EXPECT_TRUE(Live(id));
}
} // namespace

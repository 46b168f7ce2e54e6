#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace
{
// A small copy of the sysfs cpu topology in a temporary folder.
class FakeCpuTree
{
  public:
    FakeCpuTree()
        : m_Root(MakeTemporaryFolder("orvex-cpus"))
    {
        EXPECT_FALSE(m_Root.empty());
    }
    ~FakeCpuTree() { RemoveTemporaryFolder(m_Root); }
    void AddCpu(int cpu, const char* package, const char* core)
    {
        if (m_Root.empty())
            return; // the paths below would be the file system's root
        const std::string topology = m_Root + "/cpu" + std::to_string(cpu) + "/topology";
        mkdir((m_Root + "/cpu" + std::to_string(cpu)).c_str(), 0755);
        mkdir(topology.c_str(), 0755);
        Write(topology + "/physical_package_id", package);
        if (core)
            Write(topology + "/core_id", core);
    }
    const char* Root() const { return m_Root.c_str(); }

  private:
    static void Write(const std::string& path, const char* text)
    {
        FILE* file = fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs(text, file);
        fclose(file);
    }
    std::string m_Root;
};
} // namespace

TEST(SystemInfo, CoresAreDistinctPackageAndCorePairsOfTheAllowedCpus)
{
    FakeCpuTree tree;
    // Two packages; cpu1 is cpu0's second hardware thread.
    tree.AddCpu(0, "0\n", "0\n");
    tree.AddCpu(1, "0\n", "0\n");
    tree.AddCpu(2, "0\n", "1\n");
    tree.AddCpu(3, "1\n", "0\n");
    tree.AddCpu(4, "1\n", "bad\n");
    tree.AddCpu(5, "1\n", nullptr);

    struct Case
    {
        int cpus[6]; // the processors the process may use
        int count;
        int cores; // expected; 0 means the topology could not be read
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 4, 3}, {{0, 1}, 2, 1},
        {{1, 3}, 2, 2}, // the same core id in another package is another core
        {{0, 4}, 2, 0}, // unreadable core id
        {{0, 5}, 2, 0}, // missing core id
        {{0, 9}, 2, 0}, // missing processor
    };
    for (const Case& c : cases)
        EXPECT_EQ(systeminfo::CountPhysicalCores(tree.Root(), c.cpus, c.count), c.cores)
            << c.cpus[0] << "," << c.cpus[1];
}

TEST(SystemInfo, NumberOfCoresIsPositiveAndCanBeOverridden)
{
    const int cores = systeminfo::GetNumberOfCores();
    EXPECT_GE(cores, 1);
    EXPECT_LE(cores, (int)sysconf(_SC_NPROCESSORS_ONLN));
    systeminfo::OverrideNumberOfCores(5);
    EXPECT_EQ(systeminfo::GetNumberOfCores(), 5);
    systeminfo::OverrideNumberOfCores(0);
    EXPECT_EQ(systeminfo::GetNumberOfCores(), cores);
}

#pragma once

// Rows of a table test that mostly wait (for a child process, a private X server, a player's
// quit) run side by side: each row's body in a thread of its own, so that the table takes about
// as long as its slowest row. gtest's assertions and SCOPED_TRACE work from any thread; a fatal
// one ends only its own row.

#include <cstddef>
#include <initializer_list>
#include <thread>
#include <vector>

template <typename Row, typename Body> void RunSideBySide(const Row* rows, size_t count, Body body)
{
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (size_t i = 0; i < count; ++i)
        threads.emplace_back([&body, &rows, i] { body(rows[i]); });
    for (std::thread& thread : threads)
        thread.join();
}

template <typename Row, size_t N, typename Body> void RunSideBySide(const Row (&rows)[N], Body body)
{
    RunSideBySide(rows, N, body);
}

template <typename Row, typename Body> void RunSideBySide(std::initializer_list<Row> rows, Body body)
{
    RunSideBySide(rows.begin(), rows.size(), body);
}

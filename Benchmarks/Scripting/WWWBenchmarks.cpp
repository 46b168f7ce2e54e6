// A 4 MiB file:// URL read by a script through WWW into its bytes, beside libcurl's easy interface
// reading the same URL into memory and one copy of it into a managed byte array; and, as the
// floor, that same transfer on a thread of its own that the caller waits for, as WWW's request
// thread does, before the copy.
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const size_t kFileSize = 4u << 20;

// Written once into a temporary file; removed at exit.
const std::string& FileURL()
{
    static std::string url;
    static std::string path;
    if (!url.empty())
        return url;
    char name[] = "/tmp/orvex-www-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return url;
    std::vector<unsigned char> bytes(kFileSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)(i * 31u);
    const bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    close(fd);
    if (!written)
        return url;
    path = name;
    atexit([] { unlink(path.c_str()); });
    url = "file://" + path;
    return url;
}

MonoMethod* ReadBytesMethod()
{
    static MonoMethod* method = nullptr;
    if (method == nullptr)
    {
        MonoClass* samples = mono_class_from_name(
            mono_assembly_get_image(mono_load_assembly_from_any_monopath("OrvexBenchmarkScripts.dll")),
            "OrvexBenchmarks", "WWWSamples");
        method = samples != nullptr ? mono_class_get_method_from_name(samples, "ReadBytes", 1) : nullptr;
    }
    return method;
}

void BM_WWWRead(benchmark::State& state)
{
    MonoMethod* method = ReadBytesMethod();
    if (method == nullptr || FileURL().empty())
    {
        state.SkipWithError("no sample or file");
        return;
    }
    MonoString* url = mono_string_new(mono_domain_get(), FileURL().c_str());
    void* arguments[] = {url};
    for (auto _ : state)
    {
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, nullptr);
        if (result == nullptr || *static_cast<int*>(mono_object_unbox(result)) != (int)kFileSize)
        {
            state.SkipWithError("the download did not read the file");
            return;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}

size_t Append(void* data, size_t size, size_t count, void* sink)
{
    std::vector<unsigned char>& bytes = *static_cast<std::vector<unsigned char>*>(sink);
    bytes.insert(bytes.end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size * count);
    return size * count;
}

// One transfer of the URL into memory; false when libcurl did not read the whole file.
bool CurlReadFile(std::vector<unsigned char>& bytes)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, FileURL().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK && bytes.size() == kFileSize;
}

template <bool OnItsOwnThread> void BM_CurlEasyFile(benchmark::State& state)
{
    if (FileURL().empty())
    {
        state.SkipWithError("no file");
        return;
    }
    MonoClass* byteClass = mono_get_byte_class();
    for (auto _ : state)
    {
        std::vector<unsigned char> bytes;
        bool read = false;
        if (OnItsOwnThread)
            std::thread([&] { read = CurlReadFile(bytes); }).join();
        else
            read = CurlReadFile(bytes);
        MonoArray* array = mono_array_new(mono_domain_get(), byteClass, bytes.size());
        memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(array);
        if (!read)
        {
            state.SkipWithError("libcurl did not read the file");
            return;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}

BENCHMARK(BM_WWWRead)->Name("WWWFile4MiB/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlEasyFile<false>)->Name("WWWFile4MiB/CurlEasyFile")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlEasyFile<true>)->Name("WWWFile4MiBFloor/OrvexRequestThread")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlEasyFile<false>)->Name("WWWFile4MiBFloor/CurlEasyFile")->Unit(benchmark::kMillisecond);
} // namespace

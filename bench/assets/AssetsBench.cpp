/*
 * Measures reading, looking up and listing assets through the store. A shared fixture writes its
 * sample files and archives into a temporary directory, mounts them and removes them at exit. The
 * read benchmarks take an index into the list of mount points, so the same content is timed as
 * plain files, stored members and deflated members. Each benchmark calls the fixture once before
 * its loop, which keeps the set-up out of the timing.
 */
#include "assets/Assets.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t largeSize = 16 << 20;
constexpr std::size_t smallSize = 4 << 10;
constexpr int smallCount = 1000;
constexpr int indexedCount = 10000;

// Compressible but not trivial: bytes drawn from a small alphabet.
std::string sampleBytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same content on each run, so results stay comparable. Sixteen equally
    // likely letters carry 4 bits per byte, so deflate can save about half at best.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter('a', 'p');
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(letter(random));
    }
    return bytes;
}

std::string smallName(int i) {
    return "small/s" + std::to_string(i) + ".bin";
}

std::string indexedName(int i) {
    return "many/Asset" + std::to_string(i) + ".txt";
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // Member names such as "small/s0.bin" need their parent directory first.
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before anything
    // reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Refers to content owned elsewhere, so that a thousand members can share one string; the string
// must outlive writeZip.
struct ZipMember {
    std::string name;
    const std::string* content;
};

void writeZip(const fs::path& path, const std::vector<ZipMember>& members, bool stored) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        throw std::runtime_error("zip_open failed");
    }
    for (const ZipMember& member : members) {
        // The final 0 leaves the buffer with the caller. libzip keeps only the pointer and reads
        // the bytes in zip_close.
        zip_source_t* source =
            zip_source_buffer(archive, member.content->data(), member.content->size(), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, 0);
        if (stored) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    // Compression and writing happen here, so most write errors show up only now.
    if (zip_close(archive) != 0) {
        throw std::runtime_error("zip_close failed");
    }
}

// One directory and two archives (stored and deflated) with the same content,
// mounted at /dir, /stored and /deflated, plus 10,000 empty assets at /many.
class BenchStore {
public:
    BenchStore()
        : assets(std::string()) {
        std::string pattern = (fs::temp_directory_path() / "assets-bench-XXXXXX").string();
        // Fills in the X characters in place, so pattern is the real directory name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root = pattern;
        const std::string large = sampleBytes(largeSize, 1);
        const std::string small = sampleBytes(smallSize, 2);
        const std::string empty;
        std::vector<ZipMember> members{{"large.bin", &large}};
        for (int i = 0; i < smallCount; ++i) {
            members.push_back({smallName(i), &small});
        }
        for (const ZipMember& member : members) {
            writeFile(root / "dir" / member.name, *member.content);
        }
        writeZip(root / "stored.zip", members, true);
        writeZip(root / "deflated.zip", members, false);
        std::vector<ZipMember> many;
        for (int i = 0; i < indexedCount; ++i) {
            // Empty content keeps the archive small: it exists for its number of names, not for
            // its data.
            many.push_back({indexedName(i), &empty});
        }
        writeZip(root / "many.zip", many, true);
        mount("dir", "/dir");
        mount("stored.zip", "/stored");
        mount("deflated.zip", "/deflated");
        // The member names already start with "many/", so mounting at the root puts them below
        // /many.
        mount("many.zip", "/");
    }
    ~BenchStore() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    Vorel::Assets assets;

private:
    void mount(const std::string& source, const std::string& destination) {
        std::string error;
        if (!assets.mountPath((root / source).string(), destination, &error)) {
            throw std::runtime_error("mount failed: " + error);
        }
    }

    fs::path root;
};

// Built on first use, outside the timed loops.
BenchStore& store() {
    static BenchStore instance;
    return instance;
}

// Indexed by the benchmark argument, so DenseRange(0, 2) must match the number of entries.
const char* const sources[] = {"/dir", "/stored", "/deflated"};

void BM_ReadLarge(benchmark::State& state) {
    const std::string path = std::string(sources[state.range(0)]) + "/large.bin";
    store();
    // Kept across iterations so that its capacity can be reused and allocation does not dominate.
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        if (!store().assets.get(bytes, path)) {
            state.SkipWithError("read failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(sources[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largeSize));
}
BENCHMARK(BM_ReadLarge)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReadSmall(benchmark::State& state) {
    std::vector<std::string> paths;
    for (int i = 0; i < smallCount; ++i) {
        paths.push_back(std::string(sources[state.range(0)]) + "/" + smallName(i));
    }
    store();
    std::vector<uint8_t> bytes;
    std::size_t next = 0;
    for (auto _ : state) {
        if (!store().assets.get(bytes, paths[next])) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
        // Walks through all 1000 files in turn, wrapping from 999 to 0, rather than reading one
        // file again and again.
        next = (next + 1) % paths.size();
    }
    state.SetLabel(sources[state.range(0)]);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * smallSize));
}
BENCHMARK(BM_ReadSmall)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Index probes only: `exists` of an indexed asset opens no file.
void BM_LookupIndexed(benchmark::State& state) {
    std::vector<std::string> paths;
    for (int i = 0; i < indexedCount; ++i) {
        // Spelled in another case than the stored "many/Asset7.txt", so that each probe includes
        // the case folding.
        paths.push_back("/MANY/asset" + std::to_string(i) + ".TXT");
    }
    store();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store().assets.exists(paths[next]));
        next = (next + 1) % paths.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupIndexed);

void BM_ListIndexed(benchmark::State& state) {
    store();
    for (auto _ : state) {
        // Built anew in each iteration, so the time includes allocating and freeing the list.
        std::vector<std::string> paths;
        store().assets.allInPath("/many", paths);
        benchmark::DoNotOptimize(paths.data());
    }
    // Each iteration lists 10,000 paths, so the reported rate is per path, not per call.
    state.SetItemsProcessed(state.iterations() * indexedCount);
}
BENCHMARK(BM_ListIndexed)->Unit(benchmark::kMillisecond);

} // namespace

// The copy of the file services against std::filesystem::copy_file, and one busy pause.
// The copy flushes the file and its folder to disk on every call; copy_file does neither.

#include "platform/FileServices.h"
#include "platform/Pause.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder beside the current one holding a source file of the given size.
class BenchFolder {
public:
    explicit BenchFolder(std::size_t size) {
        // mkdtemp writes the folder's real name over the six X's, so the pattern must be a
        // modifiable string, and path_ takes it only after the call.
        std::string pattern = (fs::current_path() / "quorvale-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw fs::filesystem_error("mkdtemp", std::make_error_code(std::errc::io_error));
        path_ = pattern;
        std::ofstream source(this->source(), std::ios::binary);
        const std::string block(1 << 16, '\x5a');
        // The last write is cut to what remains: 4 KiB takes one write of 4096 bytes, 1 MiB
        // sixteen full blocks. The stream closes as the constructor ends, so the source is
        // complete before a copy starts.
        for (std::size_t written = 0; written < size; written += block.size())
            source.write(block.data(),
                         static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
    // A second owner of the same path would remove the folder while the first still used it.
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    ~BenchFolder() { fs::remove_all(path_); }

    fs::path source() const { return path_ / "source"; }
    fs::path destination() const { return path_ / "destination"; }

private:
    fs::path path_;
};

// The folder is made before the loop, which keeps writing the source out of the timing.
void BM_CopyFile(benchmark::State& state) {
    const BenchFolder folder(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        quorvale::CopyFile(folder.source().string(), folder.destination().string());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FilesystemCopyFile(benchmark::State& state) {
    const BenchFolder folder(static_cast<std::size_t>(state.range(0)));
    // From the second iteration on the destination exists, and without overwrite_existing
    // copy_file would throw.
    for (auto _ : state)
        fs::copy_file(folder.source(), folder.destination(), fs::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BusyPause(benchmark::State& state) {
    for (auto _ : state)
        quorvale::BusyPause();
}

constexpr std::int64_t kKiB = 1024;
BENCHMARK(BM_CopyFile)
    ->Arg(4 * kKiB)
    ->Arg(1024 * kKiB)
    ->Arg(256 * 1024 * kKiB)
    ->Unit(benchmark::kMicrosecond);
// The same sizes as for BM_CopyFile, 4 KiB, 1 MiB and 256 MiB, so the results compare row by row.
BENCHMARK(BM_FilesystemCopyFile)
    ->Arg(4 * kKiB)
    ->Arg(1024 * kKiB)
    ->Arg(256 * 1024 * kKiB)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyPause)->Unit(benchmark::kMicrosecond);

} // namespace

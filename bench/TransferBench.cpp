// A whole save of one slot against the least that a copy which survives a crash costs, and against
// the plainest copy the system offers. In a fresh folder under the current one it writes the four
// game files of slot 1, each SIZE MiB of random bytes, and then, in turn, times the transfer
// (pauses left out); the floor: each file written to a new file beside its destination, flushed
// and renamed over it, and the folder flushed once at the end; and a `cp` of the same four files
// into another folder followed by `sync` of the copies. Prints the median of each in milliseconds.
// Usage: transfer_bench SIZE_MIB RUNS

#include "store/CharacterSlot.h"
#include "store/TransferSlot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("the transfer " + what);
}

const quorvale::CharacterSlot kSlot(1);
const char* const kCopyFolder = "copies";
const char* const kFloorFolder = "floor";

// The transfer alone: no pause, no window. It must never need to ask or tell anything here.
class BenchSystem : public quorvale::PlatformSystem {
public:
    void pause() override {}
    [[noreturn]] void endProgram() override { Fail("ended the program"); }
};

class BenchWindow : public quorvale::WindowSide {
public:
    quorvale::Answer showBox(const quorvale::Box& box) override { Fail(box.text); }
    void showProgress(float) override {}
};

std::vector<std::string> GameFiles() {
    std::vector<std::string> names;
    for (const quorvale::SlotFile& file : quorvale::SlotFileSet(kSlot).files())
        names.push_back(file.gameFile);
    return names;
}

void WriteRandomFile(const std::string& name, std::size_t mebibytes, std::mt19937_64& random) {
    std::vector<std::uint64_t> block((std::size_t{1} << 20) / sizeof(std::uint64_t));
    std::ofstream file(name, std::ios::binary);
    for (std::size_t written = 0; written < mebibytes; ++written) {
        std::ranges::generate(block, random);
        file.write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
    }
    if (!file.flush())
        throw std::runtime_error("cannot write " + name);
}

void Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
}

void CopyAndSync(const std::vector<std::string>& files) {
    std::vector<std::string> copy{"cp"};
    copy.insert(copy.end(), files.begin(), files.end());
    copy.emplace_back(kCopyFolder);
    Run(copy);
    std::vector<std::string> sync{"sync"};
    for (const std::string& file : files)
        sync.push_back(std::string(kCopyFolder) + "/" + file);
    Run(sync);
}

void Check(bool done, const char* what) {
    if (!done)
        throw std::runtime_error(std::string("the floor cannot ") + what);
}

// The least a copy that survives a crash costs: the bytes moved by the kernel into a new file,
// which is flushed and renamed over the destination; the folder flushed once, after the last.
void CopyFlushAndRename(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const int source = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string destination = std::string(kFloorFolder) + "/" + file;
        const std::string temporary = destination + ".new";
        const int copy = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Check(source >= 0 && copy >= 0, "open a file");
        struct stat info {};
        Check(::fstat(source, &info) == 0, "read a file's size");
        for (off_t left = info.st_size; left > 0;) {
            const ssize_t moved = ::sendfile(copy, source, nullptr, static_cast<size_t>(left));
            Check(moved > 0, "move the bytes");
            left -= moved;
        }
        Check(::fsync(copy) == 0 && ::close(copy) == 0 && ::close(source) == 0, "flush a file");
        Check(::rename(temporary.c_str(), destination.c_str()) == 0, "rename a file");
    }
    const int folder = ::open(kFloorFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0, "flush the folder");
}

void Transfer() {
    BenchSystem system;
    BenchWindow window;
    quorvale::TransferSlot(kSlot, quorvale::TransferDirection::Save, system, window);
}

template <typename Work>
double Milliseconds(const Work& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A folder that is gone again when the measurement ends, however it ends.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (fs::current_path() / "transfer-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder under the current one");
        path_ = pattern;
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        std::error_code ignored;
        fs::current_path(path_.parent_path(), ignored);
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void Measure(std::size_t mebibytes, int runs) {
    const WorkFolder folder;
    fs::current_path(folder.path());
    fs::create_directory(quorvale::BackupFolder());
    fs::create_directory(kCopyFolder);
    fs::create_directory(kFloorFolder);
    const std::vector<std::string> files = GameFiles();
    std::mt19937_64 random(mebibytes);
    for (const std::string& file : files)
        WriteRandomFile(file, mebibytes, random);

    // The first of each puts the destinations in place, as they are for every later save.
    Transfer();
    CopyFlushAndRename(files);
    CopyAndSync(files);
    std::vector<double> transfers;
    std::vector<double> floors;
    std::vector<double> copies;
    for (int run = 0; run < runs; ++run) {
        transfers.push_back(Milliseconds(Transfer));
        floors.push_back(Milliseconds([&] { CopyFlushAndRename(files); }));
        copies.push_back(Milliseconds([&] { CopyAndSync(files); }));
    }
    std::printf("transfer_ms=%.2f floor_ms=%.2f cp_sync_ms=%.2f\n", Median(transfers),
                Median(floors), Median(copies));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: transfer_bench SIZE_MIB RUNS\n", stderr);
        return 2;
    }
    try {
        Measure(std::stoul(argv[1]), std::stoi(argv[2]));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "transfer_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}

// Ten thousand saves and restores of random slots on real files of random sizes, checking that
// every file holds exactly what it should and that nothing is left open or growing behind.

#include "store/TransferSlot.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <malloc.h>
#include <map>
#include <random>

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

constexpr int kTransfers = 10'000;
constexpr std::size_t kMaxSize = std::size_t{1} << 20;

// FNV-1a over 64-bit words: quick enough for a few gigabytes, and any changed byte shows.
std::uint64_t Fingerprint(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, std::min(sizeof word, bytes.size() - at));
        hash = (hash ^ word) * 1099511628211ULL;
    }
    return hash ^ bytes.size();
}

// What one file should hold: its bytes are test::Bytes(size, seed).
struct Content {
    std::size_t size = 0;
    unsigned seed = 0;
    std::uint64_t fingerprint = 0;
};

// The real copies with a window side that must never be asked or told anything here.
class QuietWindow : public WindowSide {
public:
    Answer showBox(const Box& box) override {
        ADD_FAILURE() << "unexpected box: " << box.text;
        return Answer::Cancel;
    }
    void showProgress(float) override {}
};

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

class Soak {
public:
    explicit Soak(unsigned seed)
        : random_(seed) {}

    void writeGameFile(const std::string& name) {
        Content content{random_() % (kMaxSize + 1), static_cast<unsigned>(random_()), 0};
        const std::string bytes = test::Bytes(content.size, content.seed);
        content.fingerprint = Fingerprint(bytes);
        test::WriteFile(name, bytes);
        expected_[name] = content;
    }

    // Makes the transfer and follows it in the expected contents; with `check`, reads the four
    // files it wrote back.
    void transfer(int number, TransferDirection direction, bool check = true) {
        const CharacterSlot slot(number);
        if (direction == TransferDirection::Save)
            for (const SlotFile& file : SlotFileSet(slot).files())
                if (random_() % 2 == 0)
                    writeGameFile(file.gameFile);
        TransferSlot(slot, direction, system_, window_);
        for (const CopyPair& pair : CopyPairs(SlotFileSet(slot), direction)) {
            expected_[pair.destination] = expected_.at(pair.source);
            if (check) {
                ASSERT_EQ(Fingerprint(ReadFile(pair.destination)),
                          expected_.at(pair.destination).fingerprint)
                    << pair.destination;
            }
        }
    }

    int randomSlot() { return static_cast<int>(random_() % CharacterSlot::kCount) + 1; }

    void checkEveryFileByteForByte() const {
        for (const auto& [name, content] : expected_)
            ASSERT_EQ(ReadFile(name), test::Bytes(content.size, content.seed)) << name;
        // The game files and the forty backups, and nothing else: no temporary file is left.
        EXPECT_EQ(test::Snapshot().size(), expected_.size() + 1);
    }

private:
    std::mt19937 random_;
    std::map<std::string, Content> expected_;
    PlatformSystem system_;
    QuietWindow window_;
};

TEST(SoakTest, tenThousandTransfersKeepEveryFileExactAndLeakNothing) {
    const test::TestFolder folder;
    fs::create_directory("Quorvale");
    Soak soak(20261220);
    for (const std::string& name : test::GameFiles())
        soak.writeGameFile(name);
    for (int number = 1; number <= CharacterSlot::kCount; ++number)
        soak.transfer(number, TransferDirection::Save);

    const std::size_t descriptors = OpenDescriptors();
    const std::size_t heap = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kTransfers && !testing::Test::HasFatalFailure(); ++k)
        soak.transfer(soak.randomSlot(),
                      k % 2 == 0 ? TransferDirection::Save : TransferDirection::Restore,
                      k % 10 == 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    soak.checkEveryFileByteForByte();
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_LE(HeapInUse(), heap + std::size_t{64} * 1024) << "memory in use grew over the soak";
    std::cout << kTransfers << " transfers in " << took.count() << " s; heap in use " << heap
              << " bytes before, " << HeapInUse() << " after\n";
}

} // namespace
} // namespace quorvale

#include "store/TransferSlot.h"

#include "platform/Failure.h"
#include "platform/FileServices.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace quorvale {

void BusyPause() {
    // volatile makes every step a real load and store, so the count survives any optimisation.
    constexpr std::int32_t kSteps = 1'000'000;
    volatile std::int32_t counter = 1;
    while (counter <= kSteps)
        counter = counter + 1;
}

void TransferServices::copyFile(const std::string& source, const std::string& destination) {
    CopyFile(source, destination);
}

void TransferServices::makeFolder(const std::string& path) {
    MakeFolder(path);
}

void TransferServices::pause() {
    BusyPause();
}

namespace {

// Makes the backup folder and gives its failure, if any, for the copy tried again to judge:
// another copy of the program, asked at the same time, may have made the folder meanwhile.
std::exception_ptr CreateBackupFolder(TransferServices& services) {
    try {
        services.makeFolder(BackupFolder());
        return nullptr;
    } catch (const Failure&) {
        return std::current_exception();
    }
}

// Makes one copy under the failure policy and gives the reason when it was passed over. A
// failure to make the backup folder leaves the transfer when the copy tried again still finds no
// folder; when it finds one, the folder was made all the same.
std::optional<std::string> AttemptCopy(const CopyPair& pair, TransferServices& services) {
    std::exception_ptr folderFailure;
    for (;;) {
        try {
            services.copyFile(pair.source, pair.destination);
            return std::nullopt;
        } catch (const Failure& failure) {
            if (FailureNumber() != kPathNotFound)
                return failure.description();
            if (folderFailure)
                std::rethrow_exception(folderFailure);
            if (services.askUser(kMissingFolderPrompt, kAskStyleOkCancelCritical,
                                 kMissingFolderTitle) != kAnswerOk)
                services.endProgram();
            folderFailure = CreateBackupFolder(services);
        }
    }
}

} // namespace

std::string PassedOverReport(CharacterSlot slot, TransferDirection direction,
                             const std::vector<PassedOver>& passedOver) {
    std::string report =
        "Some files of " + slot.caption() +
        (direction == TransferDirection::Save ? " were not saved:\n"
                                              : " were not restored from their backups:\n");
    for (const PassedOver& file : passedOver)
        report += "\n\"" + file.gameFile + "\": " + file.reason;
    return report;
}

void TransferSlot(CharacterSlot slot, TransferDirection direction, TransferServices& services) {
    constexpr float kStep = 100.0F / kFilesPerSlot;
    const SlotFileSet files(slot);
    const auto pairs = CopyPairs(files, direction);
    std::vector<PassedOver> passedOver;

    services.setProgress(0);
    try {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            if (std::optional<std::string> reason = AttemptCopy(pairs[k], services))
                passedOver.push_back({files.files()[k].gameFile, std::move(*reason)});
            services.setProgress(kStep * static_cast<float>(k + 1));
            services.pause();
        }
    } catch (Failure& failure) {
        // The failure leaves the transfer with the bar back at 0, so that nothing shows a
        // transfer still under way, and tells the copies passed over before it as well.
        services.setProgress(0);
        if (!passedOver.empty())
            failure.addParagraph(PassedOverReport(slot, direction, passedOver));
        throw;
    }
    services.setProgress(0);

    if (!passedOver.empty())
        services.warn(PassedOverReport(slot, direction, passedOver), kProgramTitle);
}

} // namespace quorvale

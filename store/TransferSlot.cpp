#include "store/TransferSlot.h"

#include "platform/Failure.h"

#include <exception>
#include <optional>
#include <vector>

namespace quorvale {

namespace {

// Makes the backup folder and gives its failure, if any, for the copy tried again to judge:
// another copy of the program, asked at the same time, may have made the folder meanwhile.
std::exception_ptr CreateBackupFolder(System& system) {
    try {
        system.makeFolder(BackupFolder());
        return nullptr;
    } catch (const Failure&) {
        return std::current_exception();
    }
}

// Makes one copy under the failure policy and gives its failure when it was passed over. A
// failure to make the backup folder leaves the transfer when the copy tried again still finds no
// folder; when it finds one, the folder was made all the same.
std::optional<Failure> AttemptCopy(const CopyPair& pair, System& system, WindowSide& window) {
    std::exception_ptr folderFailure;
    for (;;) {
        try {
            system.copyFile(pair.source, pair.destination);
            return std::nullopt;
        } catch (const Failure& failure) {
            if (failure.number() != kPathNotFound)
                return failure;
            if (folderFailure)
                std::rethrow_exception(folderFailure);
            if (window.showBox({BoxKind::Question, kMissingFolderTitle, kMissingFolderPrompt}) !=
                Answer::Ok)
                system.endProgram();
            folderFailure = CreateBackupFolder(system);
        }
    }
}

} // namespace

std::string PassedOverReport(CharacterSlot slot, TransferDirection direction,
                             const std::vector<PassedOver>& passedOver, bool noneCopied) {
    const bool save = direction == TransferDirection::Save;
    std::string report;
    if (noneCopied)
        report = "None of the files of " + slot.caption() +
                 (save ? " were saved:\n" : " were restored from their backups:\n");
    else
        report = "Some files of " + slot.caption() +
                 (save ? " were not saved:\n" : " were not restored from their backups:\n");
    for (const PassedOver& file : passedOver)
        report += "\n\"" + file.file + "\": " + file.reason;
    return report;
}

std::string InTheStartFolder(const std::string& folder) {
    const std::string where = " in the folder Quorvale was started in";
    return folder.empty() ? where + "." : where + ": \"" + folder + "\".";
}

void TransferSlot(CharacterSlot slot, TransferDirection direction, System& system,
                  WindowSide& window) {
    constexpr float kStep = 100.0F / kFilesPerSlot;
    const SlotFileSet files(slot);
    const auto pairs = CopyPairs(files, direction);
    std::vector<PassedOver> passedOver;
    std::size_t notFound = 0;
    // A copy's rename survives a crash once its folder is flushed, which is done once for all of
    // them, after the last.
    bool copied = false;
    const auto flushCopies = [&] {
        if (copied)
            system.flushFolder(DestinationFolder(direction));
    };

    window.showProgress(0);
    try {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            if (std::optional<Failure> failure = AttemptCopy(pairs[k], system, window)) {
                const std::string& gameFile = files.files()[k].gameFile;
                passedOver.push_back(
                    {failure->file().empty() ? gameFile : failure->file(), failure->description()});
                if (failure->number() == kFileNotFound)
                    ++notFound;
            } else {
                copied = true;
            }
            window.showProgress(kStep * static_cast<float>(k + 1));
            system.pause();
        }
    } catch (Failure& failure) {
        // The failure leaves the transfer with the bar back at 0, so that nothing shows a
        // transfer still under way, and tells the copies passed over before it as well.
        flushCopies();
        window.showProgress(0);
        if (!passedOver.empty())
            failure.addParagraph(PassedOverReport(slot, direction, passedOver, !copied));
        throw;
    }
    flushCopies();
    window.showProgress(0);

    if (passedOver.empty())
        return;
    std::string report = PassedOverReport(slot, direction, passedOver, !copied);
    // None of the files where the program looks for them: a Save was started in a folder that is
    // not the game's, a Restore in one where the slot was never saved.
    if (notFound == pairs.size())
        report += "\n\n" +
                  (direction == TransferDirection::Save
                       ? std::string("The game's files were not found")
                       : "No backups of " + slot.caption() + " were found") +
                  InTheStartFolder(system.currentFolder());
    window.showBox({BoxKind::Report, kProgramTitle, report});
}

} // namespace quorvale

/*
 * Finds the newest write time among a slot's backups and words it as the hint of its Restore
 * button.
 */
#include "app/RestoreHint.h"

#include "app/Form1Layout.h"
#include "store/System.h"

#include <algorithm>

namespace quorvale {

std::optional<FileTime> LastSaved(CharacterSlot slot, System& system) {
    std::optional<FileTime> latest;
    for (const SlotFile& file : SlotFileSet(slot).files()) {
        const std::optional<FileTime> written = system.lastWritten(file.backupName);
        // A backup without a time is passed over, so a slot with only some of its backups still
        // has a last save.
        if (written && (!latest || *written > *latest))
            latest = written;
    }
    return latest;
}

std::string RestoreHint(CharacterSlot slot, System& system,
                        const std::function<std::string(FileTime)>& format) {
    const std::optional<FileTime> saved = LastSaved(slot, system);
    // The formatter is called only when there is a time.
    return saved ? "Saved " + format(*saved) : "No backup yet";
}

std::optional<CharacterSlot> HintedSlot(const ControlLayout& control) {
    if (control.click != Click::TransferSlot || control.direction != TransferDirection::Restore)
        return std::nullopt;
    return CharacterSlot(control.slot);
}

} // namespace quorvale

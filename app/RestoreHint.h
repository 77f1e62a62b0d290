#pragma once

#include "platform/FileTimes.h"
#include "store/CharacterSlot.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvale {

struct ControlLayout;
class System;

// When the slot was last saved: the latest time any of its backups was written, or nothing when
// it has none. Read through `system` on each call; nothing is kept.
std::optional<FileTime> LastSaved(CharacterSlot slot, System& system);

// What a Restore button tells of its slot when the pointer rests on it, and to a screen reader:
// "Saved " and the time of the last save as `format` words it in the system's own format, or
// "No backup yet".
std::string RestoreHint(CharacterSlot slot, System& system,
                        const std::function<std::string(FileTime)>& format);

// The slot whose RestoreHint the control tells: a Restore button's own, since a restore of the
// wrong slot overwrites the game's files with no question asked; none for every other control.
std::optional<CharacterSlot> HintedSlot(const ControlLayout& control);

} // namespace quorvale

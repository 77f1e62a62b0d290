#pragma once

#include "platform/FileTimes.h"
#include "store/CharacterSlot.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvale {

struct ControlLayout;

// When the slot was last saved: the latest time any of its backups was written, or nothing when
// it has none. Read from the disk on each call; nothing is kept.
std::optional<FileTime> LastSaved(CharacterSlot slot);

// What a Restore button tells of its slot when the pointer rests on it, and to a screen reader:
// "Saved " and the time of the last save as `format` words it in the system's own format, or
// "No backup yet".
std::string RestoreHint(CharacterSlot slot, const std::function<std::string(FileTime)>& format);

// The slot whose hint the control gives: a Restore button's own; none for every other control,
// a Save button among them, whose click writes the backups rather than reads them.
std::optional<CharacterSlot> HintedSlot(const ControlLayout& control);

} // namespace quorvale

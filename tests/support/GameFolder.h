#pragma once

#include "store/CharacterSlot.h"

#include <map>
#include <string>
#include <vector>

namespace quorvale::test {

// The eight game files, each with bytes of its own.
std::map<std::string, std::string> WriteGameFiles();
// The forty backups of the backup folder, each with bytes of its own.
std::map<std::string, std::string> WriteAllBackups();

// The bytes of every file of the game folder, leaving out the backup folder.
std::map<std::string, std::string> GameFolderFiles();
// The bytes of every backup, by backup name; none when there is no backup folder.
std::map<std::string, std::string> Backups();

// The slot's (game file, backup name) pairs.
std::vector<SlotFile> FilesOf(int slot);

} // namespace quorvale::test

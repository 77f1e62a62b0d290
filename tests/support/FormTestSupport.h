#pragma once

#include "app/SystemServices.h"
#include "store/CharacterSlot.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvale::test {

// The system with the start of the game and the end of the program recorded, as "start uo.exe
// no-activate" and "end", instead of carried out. Everything else is real.
class RecordingSystem : public SystemServices {
public:
    std::vector<std::string> processCalls;

    std::int64_t startProgram(const std::string& command, ShowMode show) override;
    [[noreturn]] void endProgram() override;
};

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

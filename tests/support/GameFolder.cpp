/*
 * Fills the game folder with files of known bytes and reads folders back as maps from name to
 * bytes, so that a test can compare what it wrote with what it finds. The paths are relative, so
 * the current folder must be the game folder.
 */
#include "tests/support/GameFolder.h"

#include "tests/support/TestFolder.h"

#include <filesystem>

namespace quorvale::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> WriteGameFiles() {
    std::map<std::string, std::string> files;
    unsigned seed = 1;
    for (const std::string& name : GameFiles()) {
        // The seed sets the length as well: the first file has 101 bytes, the second 102.
        files[name] = Bytes(100 + seed, seed);
        WriteFile(name, files[name]);
        ++seed;
    }
    return files;
}

std::map<std::string, std::string> WriteAllBackups() {
    fs::create_directory(BackupFolder());
    std::map<std::string, std::string> backups;
    // Starting at 100 makes the first backup 150 bytes long, more than any of the eight game
    // files.
    unsigned seed = 100;
    for (int slot = 1; slot <= CharacterSlot::kCount; ++slot) {
        for (const SlotFile& file : FilesOf(slot)) {
            backups[file.backupName] = Bytes(50 + seed, seed);
            WriteFile(file.backupName, backups[file.backupName]);
            ++seed;
        }
    }
    return backups;
}

std::map<std::string, std::string> GameFolderFiles() {
    std::map<std::string, std::string> files = Snapshot(".");
    std::erase_if(files, [](const auto& file) { return file.first.starts_with(BackupFolder()); });
    return files;
}

std::map<std::string, std::string> Backups() {
    std::map<std::string, std::string> backups;
    if (!fs::is_directory(BackupFolder()))
        return backups;
    for (const auto& [name, bytes] : Snapshot(BackupFolder()))
        backups[(fs::path(BackupFolder()) / name).string()] = bytes;
    return backups;
}

std::vector<SlotFile> FilesOf(int slot) {
    const auto files = SlotFileSet(CharacterSlot(slot)).files();
    return {files.begin(), files.end()};
}

} // namespace quorvale::test

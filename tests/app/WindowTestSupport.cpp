/*
 * Shows a Form1 for tests, with its message boxes answered from a queue and the calls that would
 * start or end a process kept as text. The file helpers use paths relative to the current folder,
 * so a test must be in a folder of its own before it calls them.
 */
#include "WindowTestSupport.h"

#include <QTest>
#include <filesystem>
#include <utility>

namespace quorvale::test {

namespace fs = std::filesystem;

QMessageBox::StandardButton RecordedBoxes::show(QWidget* /*parent*/, const MessageBoxContent& box) {
    shown.push_back(box);
    // With no answer queued, the box's default button is taken.
    if (answers.empty())
        return box.defaultButton;
    const QMessageBox::StandardButton answer = answers.front();
    answers.pop_front();
    return answer;
}

std::int64_t RecordingSystem::startProgram(const std::string& command, int showMode) {
    processCalls.push_back("start " + command + " " + std::to_string(showMode));
    return 1;
}

void RecordingSystem::endProgram() {
    processCalls.emplace_back("end");
    // The throw stands in for the process ending, so the caller does not run on; the call has to
    // be recorded before it.
    throw ProgramEnded();
}

WindowUnderTest::WindowUnderTest(std::unique_ptr<SystemServices> givenSystem)
    : system(std::move(givenSystem))
    , form(std::make_unique<Form1>(boxes, *system)) {
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        throw std::runtime_error("the window did not become active");
}

std::map<std::string, std::string> WriteGameFiles() {
    std::map<std::string, std::string> files;
    unsigned seed = 1;
    for (const char* name : {"uo.cfg", "macros.txt", "desktop.uo1", "desktop.uo2", "desktop.uo3",
                             "desktop.uo4", "desktop.uo5", "skillgrp.mul"}) {
        // The seed rises with each file, from 1 here and from 100 in WriteAllBackups, so that no
        // two files are made from the same arguments.
        files[name] = Bytes(100 + seed, seed);
        WriteFile(name, files[name]);
        ++seed;
    }
    return files;
}

std::map<std::string, std::string> WriteAllBackups() {
    fs::create_directory(BackupFolder());
    std::map<std::string, std::string> backups;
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
    // The snapshot takes in the backups too; dropping them leaves what WriteGameFiles returns, for
    // direct comparison.
    std::erase_if(files, [](const auto& file) { return file.first.starts_with(BackupFolder()); });
    return files;
}

std::vector<SlotFile> FilesOf(int slot) {
    const auto files = SlotFileSet(CharacterSlot(slot)).files();
    return {files.begin(), files.end()};
}

} // namespace quorvale::test

/*
 * Runs bash on the scripts' own list of game files and compares the words it prints with the names
 * the program uses, first the whole list, then slot by slot.
 */
#include "store/CharacterSlot.h"
#include "tests/support/ProgramStandIns.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quorvale {
namespace {

// The words that `command` prints after sourcing the scripts' shared list of game files.
std::vector<std::string> ScriptsSay(const std::string& command) {
    // The `&&` skips the command when sourcing fails, so the status below is then not 0.
    const std::string script =
        std::string(". '") + QUORVALE_SOURCE_DIR + "/tests/harness/game-files.sh' && " + command;
    const test::ProgramRun run = test::RunProgram({"bash", "-c", script});
    EXPECT_EQ(run.status, 0) << script;
    std::istringstream words(run.output);
    // Splits at white space, so a name with a space in it would count as two words.
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::ranges::sort(words);
    return words;
}

TEST(GameFilesScriptTest, theScriptsNameTheGameFilesAsTheProgramDoes) {
    EXPECT_EQ(Sorted(ScriptsSay("echo \"${game_files[@]}\"")), Sorted(test::GameFiles()));
    for (int slot = 1; slot <= CharacterSlot::kCount; ++slot) {
        std::vector<std::string> expected;
        for (const SlotFile& file : SlotFileSet(CharacterSlot(slot)).files())
            expected.push_back(file.gameFile);
        // Unsorted, unlike the whole list above: a slot's files must also come in the program's
        // order.
        EXPECT_EQ(ScriptsSay("slot_files " + std::to_string(slot)), expected) << "slot " << slot;
    }
}

} // namespace
} // namespace quorvale

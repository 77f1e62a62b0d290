// Prints the report of a transfer that passed over some copies, worded as the program words it,
// for the scripts that check what the window shows.
// Usage: passed_over_report SLOT save|restore [GAME_FILE REASON]...
#include "store/TransferSlot.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using namespace quorvale;
    if (argc < 3 || argc % 2 == 0) {
        std::cerr << "usage: passed_over_report SLOT save|restore [GAME_FILE REASON]...\n";
        return 2;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TransferDirection direction =
        arguments[1] == "save" ? TransferDirection::Save : TransferDirection::Restore;
    std::vector<PassedOver> passedOver;
    for (std::size_t k = 2; k + 1 < arguments.size(); k += 2)
        passedOver.push_back({arguments[k], arguments[k + 1]});
    const std::string report =
        PassedOverReport(CharacterSlot(std::stoi(arguments[0])), direction, passedOver);
    std::cout << report;
    return std::cout ? 0 : 1;
}

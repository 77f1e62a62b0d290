// Prints the report of a transfer that passed over some copies, worded as the program words it,
// for the scripts that check what the window shows. The copies not named were made, unless all
// four of the slot's are named or --none-copied says that none was (the transfer left before the
// rest).
// Usage: passed_over_report [--none-copied] SLOT save|restore [FILE REASON]...
#include "store/TransferSlot.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using namespace quorvale;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool toldNoneCopied = !arguments.empty() && arguments[0] == "--none-copied";
    if (toldNoneCopied)
        arguments.erase(arguments.begin());
    if (arguments.size() < 2 || arguments.size() % 2 != 0) {
        std::cerr << "usage: passed_over_report [--none-copied] SLOT save|restore "
                     "[FILE REASON]...\n";
        return 2;
    }
    const TransferDirection direction =
        arguments[1] == "save" ? TransferDirection::Save : TransferDirection::Restore;
    std::vector<PassedOver> passedOver;
    for (std::size_t k = 2; k + 1 < arguments.size(); k += 2)
        passedOver.push_back({arguments[k], arguments[k + 1]});
    const bool noneCopied = toldNoneCopied || passedOver.size() == kFilesPerSlot;
    const std::string report =
        PassedOverReport(CharacterSlot(std::stoi(arguments[0])), direction, passedOver, noneCopied);
    std::cout << report;
    return std::cout ? 0 : 1;
}

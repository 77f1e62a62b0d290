// Copies, folders made and folders flushed by the platform's file services, one after another in
// a process of their own, so that a test can run them under strace (to fail or watch a chosen
// system call) or under a file-size limit, or kill them in the middle.
// Usage: file_services_tool ACTION... with each ACTION one of
//   copy SOURCE DESTINATION | make FOLDER | flush FOLDER
// Stops at the first failure, prints its description and exits with its number (0 when none).

#include "platform/Failure.h"
#include "platform/FileServices.h"

#include <iostream>
#include <span>
#include <string>

namespace {

// Performs the actions of `words`; false when they are not actions.
bool Perform(std::span<char*> words) {
    while (!words.empty()) {
        const std::string action = words[0];
        if (action == "copy" && words.size() >= 3) {
            quorvale::CopyFile(words[1], words[2]);
            words = words.subspan(3);
        } else if ((action == "make" || action == "flush") && words.size() >= 2) {
            if (action == "make")
                quorvale::MakeFolder(words[1]);
            else
                quorvale::FlushFolder(words[1]);
            words = words.subspan(2);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::span<char*> words(argv + 1, static_cast<std::size_t>(argc > 1 ? argc - 1 : 0));
    try {
        if (words.empty() || !Perform(words)) {
            std::cerr << "usage: file_services_tool ACTION..., each one of copy SOURCE "
                         "DESTINATION, make FOLDER, flush FOLDER\n";
            return 2;
        }
    } catch (const quorvale::Failure& failure) {
        std::cout << failure.description() << '\n';
        return failure.number();
    }
    return 0;
}

// One copy or one folder made by the platform's file services, in a process of its own, so that a
// test can run it under strace (to fail a chosen system call) or under a file-size limit.
// Usage: file_services_tool copy SOURCE DESTINATION | file_services_tool make FOLDER
// Prints the description of the failure, if any, and exits with its number (0 when none).

#include "platform/Failure.h"
#include "platform/FileServices.h"

#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    const std::string action = argc > 1 ? argv[1] : "";
    try {
        if (action == "copy" && argc == 4) {
            quorvale::CopyFile(argv[2], argv[3]);
        } else if (action == "make" && argc == 3) {
            quorvale::MakeFolder(argv[2]);
        } else {
            std::cerr << "usage: file_services_tool copy SOURCE DESTINATION | make FOLDER\n";
            return 2;
        }
    } catch (const quorvale::Failure& failure) {
        std::cout << failure.description() << '\n';
        return failure.number();
    }
    return 0;
}

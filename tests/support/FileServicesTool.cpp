// Copies, folders made and folders flushed by the platform's file services, one after another in
// a process of their own, so that a test can run them under strace (to fail or watch a chosen
// system call) or under a file-size limit, or kill them in the middle; and, for the tests' own
// checks, the names in a folder as the system lists them, and on Windows the system's own copy.
// Usage: file_services_tool ACTION... with each ACTION one of
//   copy SOURCE DESTINATION | make FOLDER | flush FOLDER | list FOLDER
//   | system-copy SOURCE DESTINATION (Windows: CopyFileW)
// Stops at the first failure, prints its description and exits with its number (0 when none).
// "list" prints the names in the folder, hidden ones among them, one a line in their order; a
// failed "system-copy" prints why and exits with 1.

#include "platform/Failure.h"
#include "platform/FileServices.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>

// <windows.h> renames CopyFile; the tool calls the platform's own.
#undef CopyFile
#endif

namespace {

// Prints the names in `folder`, in UTF-8.
void List(const char* folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    for (const std::string& name : names)
        std::cout << name << '\n';
}

// Performs the actions of `words`; false when they are not actions.
bool Perform(std::span<char*> words) {
    while (!words.empty()) {
        const std::string action = words[0];
        if (action == "copy" && words.size() >= 3) {
            quorvale::CopyFile(words[1], words[2]);
            words = words.subspan(3);
#ifdef _WIN32
        } else if (action == "system-copy" && words.size() >= 3) {
            if (!::CopyFileA(words[1], words[2], FALSE))
                throw std::runtime_error("CopyFileW failed: " + std::to_string(::GetLastError()));
            words = words.subspan(3);
#endif
        } else if ((action == "make" || action == "flush" || action == "list") &&
                   words.size() >= 2) {
            if (action == "make")
                quorvale::MakeFolder(words[1]);
            else if (action == "flush")
                quorvale::FlushFolder(words[1]);
            else
                List(words[1]);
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
                         "DESTINATION, make FOLDER, flush FOLDER, list FOLDER, system-copy SOURCE "
                         "DESTINATION\n";
            return 2;
        }
    } catch (const quorvale::Failure& failure) {
        std::cout << failure.description() << '\n';
        return failure.number();
    } catch (const std::exception& failure) {
        std::cout << failure.what() << '\n';
        return 1;
    }
    return 0;
}

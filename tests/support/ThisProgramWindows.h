#pragma once

#include <filesystem>

namespace quorvale::test {

// The full path of the running test program.
std::filesystem::path ThisProgram();

} // namespace quorvale::test

/*
 * Changes an environment variable for the life of an object, then restores its former value or
 * removes it if there was none; nested changes of one variable must end in reverse order.
 */
#include "tests/support/ScopedEnvironment.h"

#include <utility>

namespace quorvale::test {

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name))
    , saved_(ReadVariable(name_)) {
    WriteVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    WriteVariable(name_, saved_);
}

std::string InFrontOfPath(const std::filesystem::path& folder) {
    const std::u8string absolute = std::filesystem::absolute(folder).u8string();
    return std::string(absolute.begin(), absolute.end()) + kPathListSeparator +
           ReadVariable("PATH").value_or("");
}

} // namespace quorvale::test

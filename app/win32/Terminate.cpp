// How the program ends when an exception escapes it. The C++ runtime's default handler first
// writes the exception's type to the standard error, which a window program has none of, and for
// that links in the runtime's demangler, the largest part of the runtime in the program. Defined
// here, this one takes the library's place: it ends the program as the default does after its
// message. The window lets no exception of a click escape (app/FormClick.cpp), so this ends only
// a program that cannot start its window at all.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::abort();
}

} // namespace __gnu_cxx

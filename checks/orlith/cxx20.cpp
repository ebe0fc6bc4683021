// <orlith/cxx20.hpp> alone: the standard check passes under C++20 and declares nothing.
#include <orlith/cxx20.hpp>

int main() { return __cplusplus >= 202002L ? 0 : 1; }

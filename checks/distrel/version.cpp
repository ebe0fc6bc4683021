// <distrel/version.hpp> alone: the library's version.
#include <distrel/version.hpp>

#include <cstring>

int main() { return std::strlen(distrel::version()) > 0 ? 0 : 1; }

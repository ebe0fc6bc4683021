#pragma once
// Helpers of the text tests: the results of a parser, and whether read finds no parse.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/value/error.hpp"

namespace text_test {

using R = std::vector<std::pair<std::string, std::string>>;

template <class T>
std::vector<std::pair<T, std::string>> results(const orlith::Parser<T>& p, std::string_view in, int prec = 0) {
  return orlith::toReadS(p, prec, in);
}

// Texts of the results, for parsers of text.
inline R texts(const orlith::Parser<std::string>& p, std::string_view in, int prec = 0) {
  return results(p, in, prec);
}

template <class T>
bool noParse(std::string_view text) {
  try {
    (void)orlith::read<T>(text);
  } catch (const orlith::ErrorCall& e) {
    return e.message() == orlith::readNoParseMessage;
  }
  return false;
}

}  // namespace text_test

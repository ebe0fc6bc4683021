// <orlith/consumer/transformers_reader.hpp> alone: the reader transformer and its mapping.
#include <orlith/consumer/transformers_reader.hpp>

#include <optional>
#include <string>

int main() {
  using namespace orlith;
  const ReaderT<std::string, OptionalK, int> size{[](const std::string& env) { return std::optional<int>(static_cast<int>(env.size())); }};
  const auto doubled = Functor<ReaderTK<std::string, OptionalK>>::fmap([](int v) { return v * 2; }, size);
  return doubled.runReaderT("abc") == 6 ? 0 : 1;
}

#pragma once
// The word-count input shared by brelloc_bench's WordCount rows and brelloc_word_count:
// N words drawn with a skewed (geometric) distribution from a vocabulary of N/10 random
// words of 3 to 10 letters, the same words for the same N in every program.
#include <cstddef>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct Words {
  std::vector<std::string> text;
  static const Words& get(std::size_t n) {
    static std::unordered_map<std::size_t, Words> cache;
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    std::mt19937_64 rng(11);
    std::vector<std::string> vocab;
    std::uniform_int_distribution<int> len(3, 10);
    for (std::size_t i = 0; i < n / 10; ++i) {
      std::string w(static_cast<std::size_t>(len(rng)), ' ');
      for (char& c : w) c = static_cast<char>('a' + rng() % 26);
      vocab.push_back(std::move(w));
    }
    Words ws;
    std::geometric_distribution<std::size_t> rank(20.0 / static_cast<double>(vocab.size()));
    for (std::size_t i = 0; i < n; ++i) ws.text.push_back(vocab[rank(rng) % vocab.size()]);
    return cache.emplace(n, std::move(ws)).first->second;
  }
};

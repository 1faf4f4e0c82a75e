// The smoke driver of the fuzz targets in a test tree, where there is no libFuzzer: it feeds the
// target every file of the corpus folders it is given, then inputs mutated from them with a fixed
// seed (bit flips, inserted and deleted bytes, copied chunks, spliced entries, cut ends), so that a
// run is the same every time. A crash ends the program through the sanitizers, as under libFuzzer.
//   fuzz_NAME [-runs=N] [-max_len=N] [-max_total_time=SECONDS] CORPUS...
// -runs counts the mutated inputs (1000 by default); -max_total_time ends the mutations early.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<uint8_t>;

uint64_t g_state = 0x9E3779B97F4A7C15ull;

uint64_t Next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 7;
  g_state ^= g_state << 17;
  return g_state;
}

size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }

void Run(const Bytes& input) {
  // A copy of its own, so that a read past the end is caught.
  std::vector<uint8_t> copy(input);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

Bytes Mutate(const std::vector<Bytes>& corpus, size_t maxLen) {
  Bytes b = corpus.empty() ? Bytes{} : corpus[Below(corpus.size())];
  static const uint8_t kInteresting[] = {0x00, 0xFF, 0x7F, 0x80, '<', '>', '"', '{', '}', '/', '\\', ':', 0xEF};
  const size_t steps = 1 + Below(4);
  for (size_t s = 0; s < steps; ++s) {
    switch (Below(7)) {
      case 0:
        if (!b.empty()) b[Below(b.size())] ^= static_cast<uint8_t>(1u << Below(8));
        break;
      case 1:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(Below(b.size() + 1)), static_cast<uint8_t>(Next()));
        break;
      case 2:
        if (!b.empty()) {
          const size_t at = Below(b.size());
          const size_t n = 1 + Below(std::min<size_t>(16, b.size() - at));
          b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      case 3:
        if (!b.empty()) {
          const size_t at = Below(b.size());
          const size_t n = 1 + Below(std::min<size_t>(64, b.size() - at));
          const Bytes chunk(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(Below(b.size() + 1)), chunk.begin(), chunk.end());
        }
        break;
      case 4:
        if (!corpus.empty()) {
          const Bytes& other = corpus[Below(corpus.size())];
          b.resize(Below(b.size() + 1));
          b.insert(b.end(), other.begin() + static_cast<std::ptrdiff_t>(Below(other.size() + 1)), other.end());
        }
        break;
      case 5:
        b.resize(Below(b.size() + 1));
        break;
      default:
        if (!b.empty()) b[Below(b.size())] = kInteresting[Below(sizeof kInteresting)];
        break;
    }
  }
  if (b.size() > maxLen) b.resize(maxLen);
  return b;
}

bool Flag(const char* arg, const char* name, long* value) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  *value = std::strtol(arg + n, nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  long runs = 1000, maxLen = 4096, seconds = 0;
  std::vector<Bytes> corpus;
  for (int i = 1; i < argc; ++i) {
    if (Flag(argv[i], "-runs=", &runs) || Flag(argv[i], "-max_len=", &maxLen) ||
        Flag(argv[i], "-max_total_time=", &seconds))
      continue;
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "%s: unknown flag %s\n", argv[0], argv[i]);
      return 2;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (corpus.back().size() > static_cast<size_t>(maxLen)) corpus.back().resize(static_cast<size_t>(maxLen));
    }
  }
  Run({});
  for (const Bytes& entry : corpus) Run(entry);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long done = 0;
  for (; done < runs; ++done) {
    if (seconds > 0 && (done & 31) == 0 && std::chrono::steady_clock::now() >= deadline) break;
    Run(Mutate(corpus, static_cast<size_t>(maxLen)));
  }
  std::printf("%zu corpus inputs and %ld mutated inputs ran\n", corpus.size(), done);
  return 0;
}

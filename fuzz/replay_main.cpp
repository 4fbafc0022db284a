// replay_main.cpp - runs a fuzz target's check on saved inputs without
// libFuzzer, so seed corpora and kept crash inputs replay in the ordinary
// test build. Each argument is a file or a folder of files; the run aborts
// at the first input that breaks a check, naming the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replayFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)),
                          std::istreambuf_iterator<char>());
  std::fprintf(stdout, "replaying %s (%llu bytes)\n", path.string().c_str(),
               static_cast<unsigned long long>(bytes.size()));
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int k = 1; k < argc; ++k) {
    const std::filesystem::path root(argv[k]);
    if (std::filesystem::is_directory(root)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) replayFile(file);
      replayed += files.size();
    } else if (std::filesystem::exists(root)) {
      replayFile(root);
      ++replayed;
    }
  }
  std::fprintf(stdout, "%llu inputs replayed, all checks held\n",
               static_cast<unsigned long long>(replayed));
  return 0;
}

// SPDX-License-Identifier: MIT
// replay_main.cpp - runs a fuzz target's check on saved inputs without
// libFuzzer, so seed corpora and kept failing inputs replay in the ordinary
// test build. The run aborts at the first input that breaks a check,
// naming the file.
//
//   replay --corpus DIR ... --fixtures DIR ... [FILE ...]
//
// A corpus folder must exist and hold at least one input: a seed corpus
// that is empty, or a path that names nothing, would replay nothing and
// still pass. A fixtures folder holds the inputs that once broke the target;
// it must exist, but may hold no input yet, since its README file (which is
// not replayed) keeps it in the tree. A FILE is one input, which must exist.
// The run fails with status 2, saying why, when any of this does not hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/read_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace {

namespace fs = std::filesystem;

// The file that explains a fixtures folder and keeps it in the tree.
constexpr std::string_view kFolderNote = "README";

[[noreturn]] void usageError(const std::string& what) {
  std::fprintf(stderr, "replay: %s\n", what.c_str());
  std::exit(2);
}

void replayFile(const fs::path& path) {
  std::string bytes;
  try {
    bytes = testSupport::readFile(path.string());
  } catch (const std::runtime_error& error) {
    usageError(error.what());
  }
  std::fprintf(stdout, "replaying %s (%llu bytes)\n", path.string().c_str(),
               static_cast<unsigned long long>(bytes.size()));
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size());
}

// Every regular file below `folder`, in a fixed order, without the folder
// note where `skipNote` is set.
std::vector<fs::path> inputsIn(const fs::path& folder, bool skipNote) {
  if (!fs::is_directory(folder)) {
    usageError("no such folder: " + folder.string());
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    if (skipNote && entry.path().filename() == kFolderNote) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument(argv[k]);
    if (argument == "--corpus" || argument == "--fixtures") {
      if (k + 1 == argc) usageError(std::string(argument) + " needs a folder");
      const fs::path folder(argv[++k]);
      const bool isCorpus = argument == "--corpus";
      const std::vector<fs::path> found = inputsIn(folder, !isCorpus);
      if (isCorpus && found.empty()) {
        usageError("the corpus " + folder.string() + " holds no input");
      }
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(fs::path(argument))) {
      inputs.emplace_back(argument);
    } else {
      usageError("no such input file: " + std::string(argument));
    }
  }
  if (inputs.empty()) usageError("nothing to replay");
  for (const fs::path& input : inputs) replayFile(input);
  std::fprintf(stdout, "%llu inputs replayed, all checks held\n",
               static_cast<unsigned long long>(inputs.size()));
  return 0;
}

// Runs every fuzz harness on each file of its checked-in corpus: the seeds and the inputs that
// once found a fault. Without the fuzzing runtime this still catches crashes, escaped
// exceptions and the harnesses' own expectations, in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#define GLX_FUZZ_HARNESS(name) extern "C" int GlxFuzz_##name(const uint8_t* data, size_t size);
#include "FuzzHarnesses.inc"
#undef GLX_FUZZ_HARNESS

namespace {

struct Harness {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

// Test names and messages show the harness by name, not as bytes of the record.
void PrintTo(const Harness& h, std::ostream* os) {
    *os << h.name;
}

const std::vector<Harness> kHarnesses{
#define GLX_FUZZ_HARNESS(name) {#name, &GlxFuzz_##name},
#include "FuzzHarnesses.inc"
#undef GLX_FUZZ_HARNESS
};

class FuzzCorpus : public ::testing::TestWithParam<Harness> {};

TEST_P(FuzzCorpus, EveryFileRunsClean) {
    const std::filesystem::path dir = std::filesystem::path(GLX_FUZZ_CORPUS_DIR) / GetParam().name;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::ifstream in(f, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzCorpus, ::testing::ValuesIn(kHarnesses),
                         [](const ::testing::TestParamInfo<Harness>& info) { return std::string(info.param.name); });

}  // namespace

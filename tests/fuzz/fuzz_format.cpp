// The formatter with any format text and any arguments: translated texts and device texts reach
// it as formats, so it must neither throw nor read past its arguments, whatever they hold.
//
// Input: a byte with the argument count (low 3 bits), then per argument a kind byte and its
// value, then the format text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "StrFormat.h"

using namespace glx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    const int count = in.Byte() & 7;
    std::vector<std::string> texts;  // the string arguments' storage; views point into it
    texts.reserve(8);
    std::vector<FmtArg> args;
    for (int i = 0; i < count; ++i) {
        switch (in.Byte() % 8) {
            case 0:
                args.emplace_back(static_cast<long long>(in.U64()));
                break;
            case 1:
                args.emplace_back(static_cast<unsigned long long>(in.U64()));
                break;
            case 2: {
                const uint64_t bits = in.U64();
                double d;
                std::memcpy(&d, &bits, sizeof d);
                args.emplace_back(d);
                break;
            }
            case 3:
                args.emplace_back(std::string_view(texts.emplace_back(in.Short())));
                break;
            case 4:
                args.emplace_back(static_cast<char>(in.Byte()));
                break;
            case 5:
                args.emplace_back(static_cast<bool>(in.Byte() & 1));
                break;
            case 6:
                args.emplace_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(in.U64())));
                break;
            default:
                args.emplace_back(static_cast<const char*>(nullptr));
                break;
        }
    }
    const std::string_view fmt = in.Rest();
    try {
        FormatArgs(fmt, args);
        FormatPlaceholders(fmt);
        // With no arguments every placeholder stays as written.
        const std::string bare = FormatArgs(fmt, {});
        GLX_FUZZ_CHECK(bare.size() <= fmt.size(), "no text appears from nowhere");
    } catch (...) {
        GLX_FUZZ_CHECK(false, "the formatter threw");
    }
    return 0;
}

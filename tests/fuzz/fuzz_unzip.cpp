// Archive unpacking: the name list and member reads of an archive in memory, and unpacking an
// archive file into a folder, which must write plain files into that folder and nowhere else.
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "UtilFileSystem.h"

using namespace glx;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string zip(reinterpret_cast<const char*>(data), size);

    if (auto names = UtilFileSystem::ReadNameListInZipData(zip)) {
        size_t n = 0;
        for (const std::string& name : *names) {
            if (++n > 16) break;
            auto [bytes, err] = UtilFileSystem::ReadFileInZipData(zip, name);
            GLX_FUZZ_CHECK(err || bytes.size() <= UtilFileSystem::MAX_UNPACKED_BYTES, "a member stays in bounds");
        }
    }

    // The archive sits beside the target folder, so a member that climbs out of the target
    // lands where the check below sees it.
    const fuzz::Scratch& scratch = fuzz::Scratch::Get();
    scratch.Clear();
    const std::string archive = scratch.File("in.zip");
    const std::string target = scratch.File("out");
    std::error_code ec;
    fs::create_directory(UtilFileSystem::ToPath(target), ec);
    GLX_FUZZ_CHECK(!UtilFileSystem::WriteFile(archive, zip, true), "the archive is written");
    UtilFileSystem::UnzipFile(archive, target);

    for (const auto& e : fs::recursive_directory_iterator(UtilFileSystem::ToPath(scratch.Path()), ec)) {
        const fs::path rel = e.path().lexically_relative(UtilFileSystem::ToPath(scratch.Path()));
        if (rel == "in.zip" || rel == "out") continue;
        GLX_FUZZ_CHECK(rel.parent_path() == "out", "unpacked only into the target folder: " + rel.string());
        GLX_FUZZ_CHECK(e.is_regular_file() && !e.is_symlink(), "unpacked only plain files: " + rel.string());
    }
    return 0;
}

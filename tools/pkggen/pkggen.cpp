// pkggen: builds the two dealer-app packages the program carries and writes them into a C++
// source as byte arrays.
//
//   pkggen --cpp OUT.cpp [--override-dir DIR]
//
// Each package is a ZIP archive with one folder holding a placeholder ".apk" and its ".dalp"
// descriptor (three information elements: one without locale, "en_US" and "ja_JP"), so that it
// passes the package check like a real one. With --override-dir, DIR/MeterPost.zip and
// DIR/DealerDesk.zip (each when present) are embedded as they are instead: the maker's packages.
// The archives are reproducible: fixed entry times (whatever the build machine's time zone),
// fixed order.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Package {
    const char* symbol;     // array name in the generated source
    const char* appId;      // id of the install table
    const char* folder;     // folder and file stem inside the archive
    const char* title;      // title of the information elements
    const char* productId;  // product id of the descriptor
};

constexpr const char* VERSION = "1.43.0.0";
// 2020-01-01 00:00:00 as the archive stores it (MS-DOS date and time fields), so every build
// gives the same bytes: a time_t would be turned into local time by the build machine's zone.
constexpr zip_uint16_t ENTRY_DOS_DATE = ((2020 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t ENTRY_DOS_TIME = 0;

const Package PACKAGES[] = {
    {"METERPOST_PACKAGE", "MeterPost App", "MeterPost", "MeterPost", "1679849472"},
    {"DEALERDESK_PACKAGE", "DealerDesk Utils", "DealerDesk", "DealerDesk", "1679849216"},
};

std::string Descriptor(const Package& p) {
    std::ostringstream x;
    const std::string stem = p.folder;
    auto information = [&](const char* locale) {
        x << "  <information" << (locale ? std::string(" locale=\"") + locale + "\"" : std::string()) << ">\n"
          << "    <title>" << p.title << "</title>\n"
          << "    <vendor>VELMO</vendor>\n"
          << "    <application-ver>" << VERSION << "</application-ver>\n"
          << "  </information>\n";
    };
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<dalp spec=\"1.0\" version=\"" << VERSION << "\" href=\"./" << stem << ".dalp\">\n"
      << "  <product-id>" << p.productId << "</product-id>\n";
    information(nullptr);
    information("en_US");
    information("ja_JP");
    x << "  <resources>\n    <apk href=\"./" << stem << ".apk\"/>\n  </resources>\n</dalp>\n";
    return x.str();
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "pkggen: %s\n", what.c_str());
    return false;
}

bool AddEntry(zip_t* z, const std::string& name, const std::string& data) {
    // The source copies nothing: `data` outlives zip_close below.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!src) return Fail("cannot make an entry source");
    zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        return Fail("cannot add " + name);
    }
    if (zip_file_set_dostime(z, static_cast<zip_uint64_t>(index), ENTRY_DOS_TIME, ENTRY_DOS_DATE, 0) != 0)
        return Fail("cannot set the time of " + name);
    return true;
}

bool BuildPackage(const Package& p, const std::string& tempFile, std::string& out) {
    std::remove(tempFile.c_str());
    int err = 0;
    zip_t* z = zip_open(tempFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return Fail("cannot create " + tempFile);
    const std::string stem = p.folder;
    const std::string apk = std::string("Placeholder package of ") + p.appId + " " + VERSION +
                            ". The maker's package replaces it in release builds.\n";
    const std::string dalp = Descriptor(p);
    zip_int64_t dir = zip_dir_add(z, stem.c_str(), ZIP_FL_ENC_UTF_8);
    const bool dirOk =
        dir >= 0 && zip_file_set_dostime(z, static_cast<zip_uint64_t>(dir), ENTRY_DOS_TIME, ENTRY_DOS_DATE, 0) == 0;
    bool ok = dirOk && AddEntry(z, stem + "/" + stem + ".apk", apk) && AddEntry(z, stem + "/" + stem + ".dalp", dalp);
    if (zip_close(z) != 0) {
        zip_discard(z);
        ok = false;
    }
    if (!ok) return Fail("cannot write " + tempFile);
    std::ifstream in(tempFile, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(tempFile.c_str());
    return !out.empty() || Fail("empty archive " + tempFile);
}

bool ReadWhole(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void WriteArray(std::ostream& o, const char* symbol, const std::string& bytes) {
    o << "const unsigned char " << symbol << "[] = {";
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) o << "\n    ";
        const auto b = static_cast<unsigned char>(bytes[i]);
        o << "0x" << hex[b >> 4] << hex[b & 0x0F] << ",";
    }
    o << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string outFile;
    std::string overrideDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--cpp") {
            outFile = argv[i + 1];
        } else if (opt == "--override-dir") {
            overrideDir = argv[i + 1];
        } else {
            std::fprintf(stderr, "pkggen: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (outFile.empty()) {
        std::fprintf(stderr, "usage: pkggen --cpp OUT.cpp [--override-dir DIR]\n");
        return 2;
    }
    std::ostringstream src;
    src << "// Generated at build time by pkggen; do not edit.\n#include \"DealerAppPackages.h\"\n\n"
           "namespace glx {\nnamespace {\n";
    for (const Package& p : PACKAGES) {
        std::string bytes;
        const bool replaced = !overrideDir.empty() && ReadWhole(overrideDir + "/" + p.folder + ".zip", bytes);
        if (!replaced && !BuildPackage(p, outFile + "." + p.folder + ".zip", bytes)) return 1;
        WriteArray(src, p.symbol, bytes);
    }
    src << "}  // namespace\n\nstd::string_view DealerAppPackage(std::string_view appId) {\n";
    for (const Package& p : PACKAGES) {
        src << "    if (appId == \"" << p.appId << "\") return {reinterpret_cast<const char*>(" << p.symbol
            << "), sizeof(" << p.symbol << ")};\n";
    }
    src << "    return {};\n}\n\n}  // namespace glx\n";
    const std::string text = src.str();
    // Rewritten only when it changed, so an unchanged build recompiles nothing.
    std::string old;
    if (ReadWhole(outFile, old) && old == text) return 0;
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    out << text;
    return out ? 0 : 1;
}

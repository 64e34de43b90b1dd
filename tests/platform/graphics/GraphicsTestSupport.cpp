#include "GraphicsTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kesto::test {

namespace {
// Running the program directly (not through CTest) still uses the suite's fonts and the
// offscreen platform, so measurements are the same either way.
struct TEnvironment {
    TEnvironment() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("FONTCONFIG_FILE", KESTO_SOURCE_DIR "/tests/fonts.conf", 0);
    }
} gEnvironment;
}  // namespace

void MakeWhite(TBitmap& B, int W, int H) {
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect{0, 0, W, H});
}

std::string OutputDir() {
    const char* env = std::getenv("KESTO_TEST_OUTPUT_DIR");
    std::string dir = env && *env ? env : KESTO_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

String ReadLicence(const char* Name) {
    std::ifstream in(std::string("/usr/share/common-licenses/") + Name, std::ios::binary);
    if (!in) return String();
    std::stringstream ss;
    ss << in.rdbuf();
    return Utf8ToString(ss.str());
}

}  // namespace kesto::test

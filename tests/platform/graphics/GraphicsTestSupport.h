// Shared helpers of the graphics tests.
#pragma once

#include <string>

#include "platform/graphics/Graphics.h"

namespace kesto::test {

// A white 24-bit bitmap of the given size.
void MakeWhite(TBitmap& B, int W, int H);
// Folder for pictures a person may look at (created when missing).
std::string OutputDir();
// Text of a licence file from the system, as UTF-16 (empty when absent).
String ReadLicence(const char* Name);

}  // namespace kesto::test

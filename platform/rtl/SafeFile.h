// Saving a file so that a failure never destroys the old one.
#pragma once

#include <functional>

#include "platform/rtl/Streams.h"

namespace kesto {

// Creates a temporary file beside FileName, lets Write fill it, flushes it to the disk
// and renames it over FileName (keeping the old file's permissions; a symbolic link is
// followed, so the file it points to is replaced). If anything fails, the temporary file
// is removed, the old file is left untouched and the error is raised again: EFCreateError
// when the file cannot be created or replaced, EWriteError for a failed write or flush
// (naming the file and the system's reason when the file itself refused the data).
void SafeSaveToFile(const String& FileName, const std::function<void(TStream* Stream)>& Write);

}  // namespace kesto

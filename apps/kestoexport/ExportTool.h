// kestoexport: turns source files into highlighted RTF or HTML documents.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kesto::kestoexport {

enum TFormat { fmtHtml, fmtRtf };

struct TOptions {
    TFormat Format = fmtHtml;
    std::string Language;  // empty: from each file's extension
    std::string Title;     // empty: the file's name
    std::string Font = "Courier New";
    int Size = 10;
    std::string Output;  // empty: standard output (one input) or beside each input
    std::vector<std::string> Inputs;  // "-" is standard input
};

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;  // an input could not be read or an output written
inline constexpr int ExitUsage = 2;

extern const char* const Usage;

// Fills Options from the command line; on a usage error returns false with the reason.
bool ParseArguments(const std::vector<std::string>& Args, TOptions& Options, std::string& Error);
// The language for a file name by its extension ("none" when none fits).
std::string LanguageOfFile(const std::string& FileName);
// The languages a highlighter exists for, and "none".
const std::vector<std::string>& KnownLanguages();
// Exports every input; messages go to Err. Returns the exit code.
int Run(const TOptions& Options, std::FILE* Err);

}  // namespace kesto::kestoexport

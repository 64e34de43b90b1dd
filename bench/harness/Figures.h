// What every program of the side-by-side comparison shares: the rule set of the highlighting
// case, the keystroke sampling with its time budget, peak memory, and the machine-readable
// figure lines the harness collects ("KBENCH <key> <value> <unit>" or "KBENCH <key> n/a <why>").
// Plain standard C++, so the library's program and the peers (on Qt 5 or Qt 6) share it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kbench {

// A keystroke series at one position stops after this many samples or this much time,
// whichever comes first (at least one sample is always taken).
inline constexpr int kKeystrokes = 41;
inline constexpr double kPositionBudgetSec = 15.0;

// The view every program shows: 1,000 pixels of text area, as in the word-wrap case.
inline constexpr int kTextAreaWidth = 1000;
inline constexpr int kWindowHeight = 700;
inline constexpr int kFontPixels = 13;
inline constexpr const char* kFontFamily = "Liberation Sans";

// The ten patterns of the regular-expression case (identifiers, numbers, strings), matched
// case-sensitively, each match laid or formatted on its own.
inline const std::vector<std::string>& RegexPatterns() {
    static const std::vector<std::string> P = {
        "\\b[A-Z][A-Za-z0-9_]*\\b",          // capitalised identifiers
        "\\b[a-z_][a-z0-9_]*(?=\\()",         // calls
        "\\b_[A-Za-z0-9_]+\\b",              // reserved-looking names
        "\\b[A-Z][A-Z0-9_]{2,}\\b",          // macros
        "\\b0[xX][0-9A-Fa-f]+[uUlL]*\\b",    // hexadecimal numbers
        "\\b[0-9]+\\.[0-9]*(?:[eE][-+]?[0-9]+)?[fFlL]?",  // floating numbers
        "\\b[0-9]+[uUlL]*\\b",               // decimal numbers
        "\"(?:\\\\.|[^\"\\\\])*\"",       // string literals
        "'(?:\\\\.|[^'\\\\])'",            // character literals
        "<[A-Za-z0-9_./]+>",                // included headers
    };
    return P;
}

// The C-like rule set of the highlighting case: these words (whole words, case-sensitive),
// plus line comments, block comments and string and character literals.
inline const std::vector<std::string>& CppKeywords() {
    static const std::vector<std::string> Words = {
        "alignas", "alignof", "asm", "auto", "bool", "break", "case", "catch", "char", "char8_t", "char16_t",
        "char32_t", "class", "concept", "const", "consteval", "constexpr", "constinit", "const_cast", "continue",
        "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
        "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
        "int", "long", "mutable", "namespace", "new", "noexcept", "nullptr", "operator", "private", "protected",
        "public", "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
        "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
        "wchar_t", "while", "and", "or", "not", "xor", "bitand", "bitor", "compl", "and_eq", "or_eq", "xor_eq",
        "not_eq", "override", "final", "import", "module", "size_t", "std"};
    return Words;
}
inline const std::vector<std::string>& CppDirectives() {
    static const std::vector<std::string> Words = {"#include", "#define", "#if", "#ifdef", "#ifndef",
                                                   "#endif", "#else", "#pragma"};
    return Words;
}

class Stopwatch {
public:
    Stopwatch() : fStart(std::chrono::steady_clock::now()) {}
    double Ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fStart).count();
    }

private:
    std::chrono::steady_clock::time_point fStart;
};

// Lines are flushed one by one: when the harness stops a program that ran over its time,
// the figures already measured are kept.
inline void Figure(const std::string& Key, double Value, const char* Unit) {
    std::printf("KBENCH %s %.6g %s\n", Key.c_str(), Value, Unit);
    std::fflush(stdout);
}
inline void NotAvailable(const std::string& Key, const std::string& Why) {
    std::printf("KBENCH %s n/a %s\n", Key.c_str(), Why.c_str());
    std::fflush(stdout);
}
inline void Note(const std::string& Text) {
    std::printf("KBENCH-NOTE %s\n", Text.c_str());
    std::fflush(stdout);
}

// Nearest-rank percentile of the samples (P in 0..1).
inline double Percentile(std::vector<double> V, double P) {
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    size_t Rank = size_t(P * double(V.size()) + 0.999999);
    Rank = std::clamp<size_t>(Rank, 1, V.size());
    return V[Rank - 1];
}
inline double Median(const std::vector<double>& V) {
    if (V.empty()) return 0;
    std::vector<double> S = V;
    std::sort(S.begin(), S.end());
    const size_t N = S.size();
    return N % 2 ? S[N / 2] : (S[N / 2 - 1] + S[N / 2]) / 2;
}

// Runs Step (one timed keystroke with its repaint, returning milliseconds) until the sample
// count or the time budget is reached, and prints median, 99th percentile and count.
template <class TStep>
void KeystrokeSeries(const std::string& Prefix, TStep Step) {
    std::vector<double> Ms;
    Stopwatch Total;
    while (int(Ms.size()) < kKeystrokes && (Ms.empty() || Total.Ms() < kPositionBudgetSec * 1000)) Ms.push_back(Step());
    Figure(Prefix + "median_ms", Median(Ms), "ms");
    Figure(Prefix + "p99_ms", Percentile(Ms, 0.99), "ms");
    Figure(Prefix + "n", double(Ms.size()), "samples");
}

// Resident memory now, and the highest since the last reset (VmRSS / VmHWM), in bytes.
inline int64_t StatusField(const char* Name) {
    std::ifstream In("/proc/self/status");
    std::string Line;
    const std::string Prefix = std::string(Name) + ":";
    while (std::getline(In, Line))
        if (Line.compare(0, Prefix.size(), Prefix) == 0) return std::stoll(Line.substr(Prefix.size())) * 1024;
    return 0;
}
inline int64_t CurrentRss() { return StatusField("VmRSS"); }
inline int64_t PeakRss() { return StatusField("VmHWM"); }
// Sets the peak back to the present resident size, so that the peak of one step is measured.
inline void ResetPeak() {
    std::ofstream Out("/proc/self/clear_refs");
    Out << "5";
}

inline std::string ReadWholeFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

inline int64_t FileBytes(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary | std::ios::ate);
    return In ? int64_t(In.tellg()) : 0;
}

// The three positions of the keystroke case, in percent of the text.
inline const int kPositions[] = {0, 50, 100};

// B5: every whole word kReplaceFrom becomes kReplaceTo in one undoable step.
inline constexpr const char* kReplaceFrom = "const";
inline constexpr const char* kReplaceTo = "constexpr";

// Where the whole word Word (ASCII) stands in Text, in Text's own units, in ascending order.
template <class TUnit>
std::vector<int64_t> WholeWordPositions(const TUnit* Text, int64_t Length, const char* Word) {
    const auto Ident = [](uint32_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const int64_t N = int64_t(std::strlen(Word));
    std::vector<int64_t> R;
    for (int64_t i = 0; i + N <= Length; ++i) {
        if (uint32_t(Text[i]) != uint32_t(uint8_t(Word[0]))) continue;
        int64_t k = 1;
        while (k < N && uint32_t(Text[i + k]) == uint32_t(uint8_t(Word[k]))) ++k;
        if (k < N) continue;
        if (i > 0 && Ident(uint32_t(Text[i - 1]))) continue;
        if (i + N < Length && Ident(uint32_t(Text[i + N]))) continue;
        R.push_back(i);
        i += N - 1;
    }
    return R;
}

// Times one step of B5 and the peak resident memory above what was in use before it.
template <class TStep>
void TimedStep(const std::string& Prefix, TStep Step) {
    const int64_t Base = CurrentRss();
    ResetPeak();
    Stopwatch T;
    Step();
    const double Ms = T.Ms();
    Figure(Prefix + "_ms", Ms, "ms");
    Figure(Prefix + "_peak_mb", double(PeakRss() - Base) / 1e6, "MB");
}

inline int Usage(const char* Program) {
    std::fprintf(stderr, "usage: %s B1|B2|B3|B4|B5|B6|B7|B8|B9 INPUT-FILE\n", Program);
    return 2;
}

}  // namespace kbench

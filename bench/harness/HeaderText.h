// Real text for the benchmarks: the C++ standard library's headers, in a fixed order,
// repeated up to the size asked for (characters beyond ASCII become '?').
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kesto::bench {

inline String HeaderText(size_t Bytes) {
    std::vector<std::filesystem::path> Files;
    for (const auto& E : std::filesystem::recursive_directory_iterator("/usr/include/c++/12"))
        if (E.is_regular_file()) Files.push_back(E.path());
    std::sort(Files.begin(), Files.end());
    std::string One;
    for (const auto& F : Files) {
        std::ifstream In(F, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        One += S.str();
        if (One.size() >= Bytes) break;
    }
    std::string All;
    while (All.size() < Bytes) All += One;
    All.resize(Bytes);
    String T;
    T.reserve(All.size());
    for (unsigned char c : All) T += Char(c < 128 ? c : u'?');
    return T;
}

}  // namespace kesto::bench

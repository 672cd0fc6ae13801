#pragma once
// Small file helpers for tests that run whole sessions or the binary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace sky::test {

// Writes `text` to a file of that name in the test's temporary folder.
inline std::string writeTemp(const std::string& name, const std::string& text) {
    std::string p = ::testing::TempDir() + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace sky::test

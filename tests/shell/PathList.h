#pragma once
// File names written as text in a test, as the list of paths the shell carries.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/NativePath.h"

namespace korva::shell_tests {

inline std::vector<platform::NativePath> Paths(std::initializer_list<std::string> names) {
    std::vector<platform::NativePath> paths;
    for (const std::string& name : names) paths.emplace_back(name);
    return paths;
}

} // namespace korva::shell_tests

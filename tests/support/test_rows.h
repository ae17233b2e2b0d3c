// Rows of parametrised tests: readable row names, and the files of the BMP
// suite as rows.
#pragma once

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace kelmorite::test {

// A text as a test row's name: letters and digits kept, everything else "_".
inline std::string rowName(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// One file of the BMP suite.
struct SuiteFile {
    std::string folder;  // "g", "q", "b" or "x"
    std::string name;    // "pal8rle.bmp"
    std::string key() const { return folder + "/" + name; }
    std::string path() const { return bmpsuiteDir(folder) + "/" + name; }
    friend void PrintTo(const SuiteFile& file, std::ostream* out) { *out << file.key(); }
};

// Every file of the folders, folder by folder, sorted.
inline std::vector<SuiteFile> suiteFiles(std::initializer_list<const char*> folders)
{
    std::vector<SuiteFile> files;
    for (const char* folder : folders)
        for (const auto& name : bmpsuiteFiles(folder)) files.push_back({folder, name});
    return files;
}

// "b/badrle4.bmp" gives the row name "b_badrle4".
inline std::string suiteRowName(const ::testing::TestParamInfo<SuiteFile>& info)
{
    const std::string& name = info.param.name;
    return rowName(info.param.folder + "_" + name.substr(0, name.rfind('.')));
}

}  // namespace kelmorite::test

// The fuzz targets' kept findings: fuzz/regressions/<target>/<file>, one test
// row per file, replayed through the target's check on every build. Picture
// files are read once more by the sampled reader as the program reads them
// (the machine's pixel cap), in a child whose memory is limited.
#include "fuzz/checks/fuzz_checks.h"
#include "platform/picture/byte_source.h"
#include "platform/picture/picture_errors.h"
#include "platform/picture/sampled_picture.h"
#include "tests/support/memory_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace kelmorite {
namespace {

struct Regression {
    std::string target;  // the fuzz target's name, e.g. "bmp_sampled_fuzz"
    std::string file;
    std::string path() const { return std::string(KELMORITE_FUZZ_REGRESSIONS) + "/" + target + "/" + file; }
    friend void PrintTo(const Regression& r, std::ostream* out) { *out << r.target << "/" << r.file; }
};

std::vector<Regression> regressions()
{
    std::vector<Regression> all;
    for (const auto& target : test::listNames(KELMORITE_FUZZ_REGRESSIONS))
        for (const auto& file : test::listNames(std::string(KELMORITE_FUZZ_REGRESSIONS) + "/" + target))
            all.push_back({target, file});
    return all;
}

using Check = std::function<fuzz::Finding(std::span<const std::uint8_t>)>;

const std::map<std::string, Check>& checks()
{
    static const std::map<std::string, Check> byTarget = {
        {"bmp_decode_fuzz", fuzz::checkBmpDecode},
        {"bmp_sampled_fuzz", fuzz::checkBmpSampled},
        {"ini_text_fuzz", fuzz::checkIniText},
    };
    return byTarget;
}

// The sampled reader's memory is its samples and a read window, whatever the
// picture declares, so under the limit it never runs out: it gives a picture
// or a refusal of the headers, never the system's memory text nor a library's.
std::string readSampledAsTheProgramDoes(const std::string& path)
{
    try {
        FileByteSource file(path);
        const auto grids = fuzz::windowGrids();
        (void)SampledPicture::read(file, grids);
        return "";
    } catch (const BmpError&) {
        return "";
    } catch (const std::exception& e) {
        return std::string("the sampled reader raised \"") + e.what() + "\"";
    }
}

class FuzzRegression : public ::testing::TestWithParam<Regression> {};

TEST_P(FuzzRegression, PassesItsTargetsCheck)
{
    const Regression& r = GetParam();
    const auto check = checks().find(r.target);
    ASSERT_NE(check, checks().end()) << "no check for the folder " << r.target;
    const auto bytes = test::readFile(r.path());
    EXPECT_EQ(check->second(bytes), std::nullopt);

    if (r.target.starts_with("bmp_")) {
        constexpr std::uint64_t kLimit = std::uint64_t(1) << 30;
        EXPECT_EQ(test::withMemoryLimit(kLimit, [&] { return readSampledAsTheProgramDoes(r.path()); }), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(regressions()),
                         [](const ::testing::TestParamInfo<Regression>& row) {
                             const std::string& file = row.param.file;
                             return test::rowName(row.param.target + "_" + file.substr(0, file.rfind('.')));
                         });

}  // namespace
}  // namespace kelmorite

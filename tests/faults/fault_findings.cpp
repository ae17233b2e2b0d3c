// Findings of a seed, grouped by kind.
#include "tests/faults/fault_findings.h"

namespace kelmorite::faults {
namespace {

constexpr std::size_t kExamplesKept = 20;

}  // namespace

// Kinds are found by a linear search on their name, and a new name is appended, so kinds keep the
// order in which they were first added.
void Findings::add(const std::string& what, const std::string& example)
{
    Kind* kind = nullptr;
    for (auto& known : kinds_)
        if (known.what == what) kind = &known;
    if (kind == nullptr) kind = &kinds_.emplace_back(Kind{what, 0, {}});
    ++kind->count;
    // Only the first twenty examples of a kind are kept, but the count keeps growing, so details
    // can show fewer example lines than its count says.
    if (kind->examples.size() < kExamplesKept) kind->examples.push_back(example);
}

std::string Findings::summary() const
{
    std::string text;
    for (const auto& kind : kinds_) {
        if (!text.empty()) text += "; ";
        text += kind.what;
        if (kind.count > 1) text += " (" + std::to_string(kind.count) + " times)";
        // The first example is shown only when it is not empty: kind "rename" added twice with
        // first example "x" reads "rename (2 times): x".
        if (!kind.examples.empty() && !kind.examples.front().empty()) text += ": " + kind.examples.front();
    }
    return text;
}

std::string Findings::details() const
{
    std::string text;
    for (const auto& kind : kinds_) {
        // Unlike summary, the count is shown even when a kind was seen once.
        text += kind.what + " (" + std::to_string(kind.count) + " times)\n";
        for (const auto& example : kind.examples) text += "    " + example + "\n";
    }
    return text;
}

}  // namespace kelmorite::faults

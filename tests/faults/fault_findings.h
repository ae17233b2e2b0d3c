// What a seed of the fault tests found: kinds of fault, each with how often
// it was seen and its first examples.
#pragma once

#include <string>
#include <vector>

namespace kelmorite::faults {

class Findings {
public:
    void add(const std::string& what, const std::string& example);
    bool empty() const { return kinds_.empty(); }
    // One line: each kind with its count and first example.
    std::string summary() const;
    // A line for each example kept, under its kind.
    std::string details() const;

private:
    struct Kind {
        std::string what;
        std::size_t count = 0;
        std::vector<std::string> examples;
    };
    std::vector<Kind> kinds_;
};

}  // namespace kelmorite::faults

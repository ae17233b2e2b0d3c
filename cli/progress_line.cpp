// The progress line: a count, a rate and the time left.
#include "cli/progress_line.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace kelmorite::cli {

void writeProgressLine(std::ostream& out, std::size_t done, std::size_t total, double seconds)
{
    out << "kelmorite-tile: " << done << " of " << total;
    if (done == 0 || !(seconds > 0)) return;
    const double rate = double(done) / seconds;
    char text[96];
    // A rate below 10 a second has a decimal; 9.96 would round to "10.0".
    const int decimals = rate < 9.95 ? 1 : 0;
    const auto left = static_cast<unsigned long long>(std::ceil(double(total - done) / rate));
    const unsigned long long hours = left / 3600, minutes = left / 60 % 60, rest = left % 60;
    if (hours > 0)
        std::snprintf(text, sizeof text, ", %.*f/s, %llu:%02llu:%02llu left", decimals, rate, hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, ", %.*f/s, %llu:%02llu left", decimals, rate, minutes, rest);
    out << text;
}

}  // namespace kelmorite::cli

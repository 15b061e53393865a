/*
 * Substitutes arguments into message templates, in order.
 */
#include "Exception.h"

namespace parlandor {

std::string FillMessage(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string result;
    result.reserve(pattern.size() + 64);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A "%s" with no argument left stays as written, and surplus arguments are ignored. For
        // example, "%s/%s" with {"a"} gives "a/%s".
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next != args.end()) {
            result += *next++;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

} // namespace parlandor

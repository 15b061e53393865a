/*
 * Parses a printf-like format in one left-to-right pass. It copies literal text and expands at
 * most one placeholder from the single integer argument. ReadNumber reads the width and the
 * precision, and Digits renders the number before the width padding is added.
 */
#include "Format.h"

#include "Exception.h"

#include <cstdio>

namespace parlandor {

namespace {

[[noreturn]] void FailFormat(const std::string& format)
{
    throw EConvertError(FillMessage("Format '%s' invalid or incompatible with argument", {format}));
}

// Reads decimal digits at pos; -1 when there are none.
int ReadNumber(const std::string& format, std::size_t& pos)
{
    if (pos >= format.size() || format[pos] < '0' || format[pos] > '9')
        return -1;
    long number = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        number = number * 10 + (format[pos] - '0');
        if (number > 100000)
            FailFormat(format);  // no sane width; refuse rather than allocate
        ++pos;
    }
    return static_cast<int>(number);
}

std::string Digits(char conversion, std::int32_t value, int precision)
{
    char buffer[32];
    // U and X print the 32-bit pattern, so -1 gives 4294967295 and FFFFFFFF.
    auto bits = static_cast<std::uint32_t>(value);
    switch (conversion) {
    case 'D': std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value)); break;
    case 'U': std::snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(bits)); break;
    default: std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(bits)); break;
    }
    std::string text = buffer;
    // Precision pads the digits, not the sign: -5 with precision 3 gives -005.
    bool negative = !text.empty() && text[0] == '-';
    std::string magnitude = negative ? text.substr(1) : text;
    if (precision > 0 && magnitude.size() < static_cast<std::size_t>(precision))
        magnitude.insert(0, static_cast<std::size_t>(precision) - magnitude.size(), '0');
    return negative ? "-" + magnitude : magnitude;
}

} // namespace

std::string FormatInt(const std::string& format, std::int32_t value)
{
    std::string result;
    bool argumentUsed = false;
    std::size_t pos = 0;
    while (pos < format.size()) {
        char c = format[pos++];
        if (c != '%') {
            result += c;
            continue;
        }
        if (pos < format.size() && format[pos] == '%') {
            result += '%';
            ++pos;
            continue;
        }
        bool leftJustify = false;
        if (pos < format.size() && format[pos] == '-') {
            leftJustify = true;
            ++pos;
        }
        int width = ReadNumber(format, pos);
        int precision = -1;
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            precision = ReadNumber(format, pos);
            // A bare "." means precision 0, which adds no zeros.
            if (precision < 0)
                precision = 0;
        }
        // A format ending in "%" or "%-5" has no conversion letter, so it fails.
        if (pos >= format.size())
            FailFormat(format);
        // Clearing bit 0x20 maps a lowercase letter to uppercase, so 'd' and 'D' reach the same
        // case.
        char conversion = static_cast<char>(format[pos] & ~0x20);  // either case
        ++pos;
        // A second placeholder fails because there is only one argument to give it.
        if ((conversion != 'D' && conversion != 'U' && conversion != 'X') || argumentUsed)
            FailFormat(format);
        argumentUsed = true;
        std::string field = Digits(conversion, value, precision);
        // Width counts the sign and the zeros. For example, with 7, "%-5.3d" gives "007" then "007
        // ", and "%5.3d" gives "  007".
        if (width > 0 && field.size() < static_cast<std::size_t>(width)) {
            std::string padding(static_cast<std::size_t>(width) - field.size(), ' ');
            field = leftJustify ? field + padding : padding + field;
        }
        result += field;
    }
    return result;
}

} // namespace parlandor

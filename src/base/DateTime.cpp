/*
 * Reads the local clock and formats dates through a private LC_TIME locale taken from the
 * environment, so the output follows the user's settings without a setlocale call on the process.
 */
#include "DateTime.h"

#include <chrono>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace parlandor {

namespace {

// The environment's LC_TIME, read once; the process-wide locale is left alone.
locale_t TimeLocale()
{
    // Built once, on first use. An unusable environment locale falls back to C, and a null result
    // falls through to the fixed "%m/%d/%y" format in FormatShortDate.
    static const locale_t locale = [] {
        locale_t fromEnvironment = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return fromEnvironment ? fromEnvironment : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

} // namespace

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    // The milliseconds come from the same clock reading as the seconds. For example, an epoch
    // count ending in 1234567 ms gives 567.
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis)};
}

std::string FormatShortDate(const TDateTime& moment)
{
    std::tm date {};
    date.tm_year = moment.Year - 1900;
    date.tm_mon = moment.Month - 1;
    date.tm_mday = moment.Day;
    locale_t locale = TimeLocale();
    const char* format = locale ? nl_langinfo_l(D_FMT, locale) : "%m/%d/%y";
    char buffer[64];
    std::size_t n = locale ? strftime_l(buffer, sizeof buffer, format, &date, locale)
                           : std::strftime(buffer, sizeof buffer, format, &date);
    return std::string(buffer, n);
}

char TimeSeparator()
{
    return ':';
}

} // namespace parlandor

#pragma once
// Local date and time with millisecond resolution, and the locale's short date.
#include <string>

namespace parlandor {

struct TDateTime {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime Now();
// The date as the user's locale writes it in short form (LC_TIME's date
// format); the C locale's when the environment names none.
std::string FormatShortDate(const TDateTime& moment);
// The locale's time separator.
char TimeSeparator();

} // namespace parlandor

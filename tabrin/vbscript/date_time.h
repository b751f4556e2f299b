// Dates of the Date subtype: day serials from 30 December 1899 with the time of day as the fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tabrin::vbscript {

// The serials a Date may hold: 1 January 100 to 31 December 9999.
constexpr double MinDateSerial = -657434.0;
constexpr double MaxDateSerial = 2958465.99999999;

struct CivilTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// A serial's calendar date and time of day (the time rounded to the second). Before 1900 the
// whole part counts the days backwards and the fraction still runs forward from midnight.
CivilTime civilFromSerial(double serial);
// The serial of a date whose month and day may run over (month 13 is January of the next year,
// day 0 the last day of the month before); two-digit years 0..29 are 2000..2029, 30..99 1930..1999.
// nullopt outside the years 100..9999.
std::optional<double> dateSerial(std::int64_t year, std::int64_t month, std::int64_t day);
// Hours, minutes and seconds as a fraction of a day (may run over or be negative).
double timeSerial(std::int64_t hour, std::int64_t minute, std::int64_t second);
// Day of the week, 1 = Sunday.
int weekday(double serial);
// The local date and time now.
double nowSerial();

// How a Date shows (CStr, "&", FormatDateTime's general form). VBScript takes the machine's locale;
// our host shows dates the same on every machine, in the United States short date and long time:
// "m/d/yyyy", "h:mm:ss AM", or both. A date without a time shows no time, midnight of day 0 shows
// "12:00:00 AM".
std::string formatDate(double serial);
// FormatDateTime's named forms in the same fixed locale: 0 as formatDate, 1 the long date
// "Thursday, March 14, 2024", 2 the short date "3/14/2024", 3 the long time "1:45:10 PM", 4 the short
// time "13:45" (24 hours); nullopt for another form.
std::optional<std::string> formatDateNamed(double serial, int namedFormat);
// English month names for months 1..12 and day names for days 1..7 (1 = Sunday); "Jan", "Sun" abbreviated.
std::string monthName(int month, bool abbreviate);
std::string weekdayName(int day, bool abbreviate);
// "yyyy-mm-dd", "m/d/yyyy" or "m-d-yyyy", then optionally "h:mm[:ss] [AM|PM]"; or the time alone.
std::optional<double> parseDate(std::string_view text);

// DateAdd and DateDiff for the intervals "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s";
// nullopt for another interval or a result outside the Date range.
std::optional<double> dateAdd(std::string_view interval, double amount, double serial);
std::optional<std::int64_t> dateDiff(std::string_view interval, double from, double to);

}  // namespace tabrin::vbscript

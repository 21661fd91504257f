// The date of an HTTP reply as a number that orders replies by day:
// year * 10000 + month * 100 + day, read without the locale.
#pragma once

#include <cstdint>

// From the reply's header text: its "Last-Modified: " value, else its
// "Content-Modified: " value, else the text from its start. The day is the
// number two characters after the first ',', the month the three-letter
// English name after the next blank, the year after the blank after that (a
// year below 100 is in this century). What is missing keeps its default
// (2009, 12, 1); a month name not recognised is month 1. Null gives the defaults.
int32_t ParseHttpDate(const char* headers);

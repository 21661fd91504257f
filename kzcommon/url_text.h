// A text put into a web address as one query value.
#pragma once

#include <string>
#include <string_view>

// Every byte but the unreserved ones (letters, digits, "-._~") as "%XX", so
// '&', '#', '+', '%', blanks and non-ASCII bytes reach the page unchanged.
std::string PercentEncode(std::string_view text);

// The texts the picture tab and the crop window read: a frame rate, a picture
// size, an aspect ratio and a crop rectangle. A text that does not read as
// one answers false, so that nothing is changed by it (never a 0 fps).
#pragma once

#include <cstdint>
#include <string_view>

// "n/d" (d not 0) or a decimal number such as 29.97 (as its nearest fraction).
bool ParseFrameRateText(std::string_view text, int32_t& numerator, int32_t& denominator);

// "WxH", "WXH" or "W:H"; "Wx" alone gives the width with height 0.
bool ParsePictureSizeText(std::string_view text, int32_t& width, int32_t& height);

// A height for width at that aspect (aspect width / aspect height), rounded
// down to a multiple of 8; 0 when either term is not positive or the result is below 8.
int32_t DeriveHeight(int32_t width, int64_t aspectWidth, int64_t aspectHeight);

// "a:b", "a/b" (b not 0) or one decimal number, as a positive value.
bool ParseAspectText(std::string_view text, double& value);

// Four numbers separated by three ':' (left, top, width, height); negative
// positions are allowed (they stand for borders).
bool ParseCropText(std::string_view text, int32_t crop[4]);

// A rectangle at a non-negative position that reaches past the source's right
// or bottom edge is cut to it; a size unknown (0) leaves it as it is.
void CutCropToSource(int32_t crop[4], int32_t sourceWidth, int32_t sourceHeight);

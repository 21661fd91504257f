// The output frame rate of a task as the tools are told it.
#pragma once

#include <string>

struct Task;

// "25" for a denominator of 1, "30000/1001" for an odd one, "25.000" (three
// decimals of the quotient) for an even one; empty without a task.
std::string GetFrameRateText(const Task* task);
// Numerator ÷ denominator of the output rate; 0 without a task.
float GetFrameRateValue(const Task* task);
// True when the output rate differs from the first video stream's by 0.1 or
// more (a stream rate with a 0 part counts as 0).
bool IsFrameRateChanged(const Task* task);

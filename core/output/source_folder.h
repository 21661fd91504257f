// The folder that all sources of a queue run share, for output names that
// repeat the sources' sub-folders below it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The number of leading characters that the files share, ending just after a
// separator ('\' when the first file has one or is a URL, else '/'); 0 when
// a file is a URL or nothing is shared. A drive letter and colon count as
// shared whatever their case, and the cut never goes into the root ("C:\", "/").
int32_t CommonSourceLength(const std::vector<std::string>& files);

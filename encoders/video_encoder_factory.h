// Making the video encoder a job asks for, and the file extension of a container.
#pragma once

#include "core/prefs/pref_enums.h"

#include <cstdint>
#include <memory>
#include <string>

class CVideoEncoder;

// A new encoder of that type, or none (9, an unknown type, or a family not built in).
std::unique_ptr<CVideoEncoder> CreateVideoEncoder(int32_t type);

// The extension of a ContainerId; without a container, the video codec's
// ("overall.video.format") elementary-stream extension.
std::string GetContainerExtension(int32_t containerId, bool audioOnly);

// What the core needs of the option pages and tool windows: stopping the
// external-player preview. The tool windows install the real operation.
#pragma once

// 0 when a running preview was stopped, -1 when none was running.
using StopPreviewHook = int (*)();
void SetStopPreviewHook(StopPreviewHook hook);
int StopPreview();

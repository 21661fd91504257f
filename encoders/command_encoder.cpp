#include "encoders/command_encoder.h"

#include "core/transcode_job.h"

bool RefusePrepare(TranscodeJob* job, const char* key) {
    if (job) job->log.LogMessage(key, 1);
    return false;
}

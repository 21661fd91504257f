/*
 * Supports Prepare steps with a one-line refusal, silent when the job is null, and with quoted
 * command-line values.
 */
#include "encoders/command_encoder.h"

#include "core/job/transcode_job.h"
#include "platform/command_line.h"

bool RefusePrepare(TranscodeJob* job, const char* key) {
    if (job) job->log.LogMessage(key, 1);
    return false;
}

std::string QuotedValue(const std::string& text) { return "\"" + EscapeInsideQuotes(text) + "\""; }

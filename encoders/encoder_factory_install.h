// Hands the encoder factories to the core, which makes a job's encoders
// through them, and the demultiplex-only run of a task.
#pragma once

void InstallEncoderFactory();

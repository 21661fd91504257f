// Hands the encoder factories to the core, which makes a job's encoders through them.
#pragma once

void InstallEncoderFactory();

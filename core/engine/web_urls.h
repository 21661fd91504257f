// Addresses of the local web interface's pages, for the shell and the plug-ins.
#pragma once

#include <cstddef>

enum WebUrlKind {
    WebUrlPrefs = 0,          // the preference pages, at a key when one is given
    WebUrlAudioSource = 1,    // the settings page of the chosen audio source
    WebUrlAudioEncoder = 2,   // the settings page of the job's audio encoder, or of the type given
    WebUrlDspPlugins = 3,
    WebUrlMuxer = 4,          // the argument: a multiplexer index
    WebUrlPage = 5,           // the argument: a page below the base
    WebUrlBase = 6,           // the base without its final '/'
    WebUrlExtensions = 7,     // the argument: an extension id, or none for the launcher
    WebUrlCaptureDevices = 8, // not an address: device names joined by '|'
    WebUrlMachineId = 9,      // not an address: the machine number
};

// The text for the kind, copied into buffer (at most size - 1 characters and a
// NUL); its length. 0 for an unknown kind.
size_t GetWebUrl(int kind, const char* argument, char* buffer, size_t size);

// The audio encoder type a job prepared for no task would use, and the
// capture device names of one kind; installed by the job and capture layers.
using AudioEncoderTypeHook = int (*)();
using CaptureDeviceNamesHook = const char* (*)(bool audio);
void SetWebUrlHooks(AudioEncoderTypeHook encoderType, CaptureDeviceNamesHook deviceNames);

// Raw access to audio discs through libcdio: a drive is a device node
// (/dev/sr0) or a BIN/CUE image, both opened as a disc. It lists the drives,
// reads a disc's table of contents and raw 2352-byte audio sectors, builds the
// CDDB query line, and asks the player for a DVD's titles and chapters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr int kCdSectorBytes = 2352;
constexpr int kCdSectorsPerSecond = 75;
constexpr int kCdLeadInSectors = 150;
// The access method the engine selects: the platform's CD-ROM interface (libcdio here).
constexpr int kDiscAccessCdrom = 2;

// Start-up and shutdown of the module; Init does nothing when already initialised.
int InitDiscAccess(int method);
void ShutdownDiscAccess();
// The optical drives found (at most 8) into the drive table; 0 when not initialised.
int ListDiscDrives();
// The device of a drive-table entry; empty outside the table.
std::string DiscDriveName(int index);

// A disc's table of contents: the start sector (LSN) of each track and, last, the lead-out's.
struct DiscToc {
    int firstTrack = 0;
    std::vector<int32_t> starts;
    std::vector<bool> audio;  // per track: false for a data track
    int TrackCount() const { return static_cast<int>(audio.size()); }
    // The index of track number n, -1 when the disc has no such track.
    int IndexOf(int track) const;
};

class DiscDrive;
struct DiscDriveCloser {
    void operator()(DiscDrive* drive) const;
};
using DiscDriveHandle = std::unique_ptr<DiscDrive, DiscDriveCloser>;

// Null when the device or image cannot be opened as a disc.
DiscDriveHandle OpenDiscDrive(const char* drive);
// The number of tracks (0 when the table cannot be read, names no track or
// more than 99; -1 for a null drive), the table filled when given.
int ReadDiscToc(DiscDrive* drive, DiscToc* toc);
// count raw audio sectors from the start sector into buffer (count x 2352 bytes): 0, or -1.
int ReadDiscSectors(DiscDrive* drive, int32_t start, void* buffer, int count);

// The numbers of the audio tracks of the disc in a drive; none when it cannot be read.
std::vector<int> ListAudioTracks(const char* drive);
// The freedb disc identifier and its "cddb query" line.
uint32_t GetCddbDiscId(const DiscToc& toc);
std::string GetCddbQuery(const DiscToc& toc);
// The disc identifier of the drive's disc (0 without tracks, -1 when not
// initialised or the method is not available) and its query line in *text.
int64_t GetDiscInfoText(const char* drive, std::string* text);

// Kind 0: the player's identification of a DVD title (0: the disc) under the
// disc root; kind 2: the CDDB text of a drive; anything else none (empty).
// The player runs at most 30 s and is then killed; whileWaiting is called
// every 100 ms until it has ended.
std::string GetDiscInfo(int kind, int number, const char* discRoot, const std::function<void()>& whileWaiting = {});
// The player's command line of kind 0.
std::string DvdIdentifyCommand(int title, const char* discRoot);

// A CD track's path, "<drive>/TrackNN.cda": its drive and track number (1 to
// 99). False for any other path.
bool ParseCdTrackPath(const std::string& path, std::string* drive, int* track);

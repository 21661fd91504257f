/*
 * Reaches optical discs through libcdio and turns a disc's table of contents into track lists, a
 * CDDB identifier and a query line; for DVDs it collects the output of an external player instead.
 * One mutex-guarded state holds the start-up flag, the access method and the drive table.
 * InitDiscAccess must run before ListDiscDrives or GetDiscInfoText yield anything, while opening a
 * disc and reading its tracks do not consult that state. A DiscDriveHandle from OpenDiscDrive
 * feeds ReadDiscToc, and the resulting DiscToc feeds the CDDB functions.
 */
#include "sources/disc_access.h"

#include "core/files/path_text.h"
#include "core/prefs/pref_access.h"
#include "core/tools/child_process.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"
#include "platform/monotonic_clock.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cctype>
#include <cstdio>
#include <mutex>

// Owns the libcdio handle, so destroying the object closes the disc.
class DiscDrive {
public:
    explicit DiscDrive(CdIo_t* disc) : cdio(disc) {}
    ~DiscDrive() { cdio_destroy(cdio); }
    CdIo_t* cdio;
};

// Defined here because delete needs the complete DiscDrive, which the header only declares.
void DiscDriveCloser::operator()(DiscDrive* drive) const { delete drive; }

namespace {

constexpr int kMaxDrives = 8;
constexpr int kMaxTracks = 99;
constexpr int kPlayerLimitMs = 30000;
// The longest wait of one read from the player, and so the pace at which whileWaiting is called
// while the player is silent.
constexpr int kPollMs = 100;

struct AccessMethod {
    const char* name;
    bool available;
};

// Each function that touches these fields takes the mutex first. It is not recursive, so a
// function holding it must not call another that locks, such as IsInitialised.
struct DiscAccessState {
    std::mutex mutex;
    bool initialised = false;
    int method = kDiscAccessCdrom;
    AccessMethod methods[3] = {{"ASPI", false}, {"SPTI", false}, {"IOCTL_CDROM", false}};
    std::vector<std::string> drives;
};

DiscAccessState& State() {
    static DiscAccessState state;
    return state;
}

// libcdio's own warnings (an image it cannot parse, a drive without a disc) go nowhere: the callers report.
void QuietLog(cdio_log_level_t, const char*) {}

// LSN 0 lies 150 sectors, or 2 seconds, into the disc, so LSN 15000 gives 15150 / 75 = 202. Part
// seconds are dropped.
int32_t LeadInSeconds(int32_t lsn) { return (lsn + kCdLeadInSectors) / kCdSectorsPerSecond; }

int DigitSum(int32_t n) {
    int sum = 0;
    for (; n > 0; n /= 10) sum += n % 10;
    return sum;
}

bool IsInitialised() {
    DiscAccessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.initialised;
}

}  // namespace

int DiscToc::IndexOf(int track) const {
    const int index = track - firstTrack;
    return index >= 0 && index < TrackCount() ? index : -1;
}

int InitDiscAccess(int method) {
    DiscAccessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.initialised) return 0;
    cdio_log_set_handler(QuietLog);
    state.method = method;
    // libcdio is this platform's CD-ROM interface; the other two do not exist here.
    for (AccessMethod& m : state.methods) m.available = false;
    state.methods[kDiscAccessCdrom].available = cdio_init();
    state.initialised = true;
    return 0;
}

// The drive table is kept, so DiscDriveName still answers from it until ListDiscDrives clears it.
void ShutdownDiscAccess() {
    DiscAccessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (AccessMethod& m : state.methods) m.available = false;
    state.initialised = false;
}

int ListDiscDrives() {
    DiscAccessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.drives.clear();
    if (!state.initialised) return 0;
    // libcdio ends this list with a null pointer. The names are copied into the table before the
    // list is freed.
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    for (char** d = devices; d && *d && static_cast<int>(state.drives.size()) < kMaxDrives; ++d)
        state.drives.emplace_back(*d);
    cdio_free_device_list(devices);
    return static_cast<int>(state.drives.size());
}

std::string DiscDriveName(int index) {
    DiscAccessState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (index < 0 || index >= static_cast<int>(state.drives.size())) return std::string();
    return state.drives[static_cast<size_t>(index)];
}

DiscDriveHandle OpenDiscDrive(const char* drive) {
    if (!drive || !*drive) return nullptr;
    // DRIVER_UNKNOWN lets libcdio find the fitting driver, which is what makes image files open as
    // well as devices.
    CdIo_t* disc = cdio_open(drive, DRIVER_UNKNOWN);
    return disc ? DiscDriveHandle(new DiscDrive(disc)) : nullptr;
}

int ReadDiscToc(DiscDrive* drive, DiscToc* toc) {
    if (!drive) return -1;
    const track_t first = cdio_get_first_track_num(drive->cdio);
    const track_t count = cdio_get_num_tracks(drive->cdio);
    // Both the count and the last track number are bounded: 99 tracks from track 1 pass, but 99
    // from track 2 would end at 100 and are refused.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || count > kMaxTracks ||
        first + count - 1 > kMaxTracks) {
        std::fputs("could not read TOCHDR\n", stderr);
        return 0;
    }
    if (!toc) return count;
    // Filled locally and moved out at the end, so a failure halfway leaves the caller's table
    // untouched.
    DiscToc read;
    read.firstTrack = first;
    // One pass more than there are tracks: the last one reads the lead-out, so 12 tracks give 13
    // starts but 12 audio flags. The end of track i is therefore always starts[i + 1].
    for (int i = 0; i <= count; ++i) {
        const track_t track = i == count ? static_cast<track_t>(CDIO_CDROM_LEADOUT_TRACK) : static_cast<track_t>(first + i);
        const lsn_t start = cdio_get_track_lsn(drive->cdio, track);
        if (start == CDIO_INVALID_LSN) return 0;
        read.starts.push_back(start);
        if (i < count) read.audio.push_back(cdio_get_track_format(drive->cdio, track) == TRACK_FORMAT_AUDIO);
    }
    // Starts that fall back would make tracks of negative length.
    for (int i = 0; i < count; ++i)
        if (read.starts[static_cast<size_t>(i) + 1] < read.starts[static_cast<size_t>(i)]) return 0;
    *toc = std::move(read);
    return count;
}

int ReadDiscSectors(DiscDrive* drive, int32_t start, void* buffer, int count) {
    if (!drive || !buffer || count <= 0 || start < 0) return -1;
    return cdio_read_audio_sectors(drive->cdio, buffer, start, static_cast<uint32_t>(count)) == DRIVER_OP_SUCCESS ? 0 : -1;
}

std::vector<int> ListAudioTracks(const char* drive) {
    std::vector<int> tracks;
    DiscDriveHandle disc = OpenDiscDrive(drive);
    DiscToc toc;
    if (!disc || ReadDiscToc(disc.get(), &toc) <= 0) return tracks;
    for (int i = 0; i < toc.TrackCount(); ++i)
        if (toc.audio[static_cast<size_t>(i)]) tracks.push_back(toc.firstTrack + i);
    return tracks;
}

// Packs the digit sum of the start times, the playing time in seconds and the track count. Tracks
// at LSN 0 and 15000 with the lead-out at 30000 start at 2 and 202 s and end at 402 s: the sum is
// 2 + 4 = 6, the length 400 (0x190), the identifier 06019002. Times are cut to whole seconds
// before subtracting, as the CDDB scheme requires.
uint32_t GetCddbDiscId(const DiscToc& toc) {
    const int n = toc.TrackCount();
    if (n <= 0) return 0;
    int total = 0;
    for (int i = 0; i < n; ++i) total += DigitSum(LeadInSeconds(toc.starts[static_cast<size_t>(i)]));
    const uint32_t length = static_cast<uint32_t>(LeadInSeconds(toc.starts.back()) - LeadInSeconds(toc.starts.front()));
    return static_cast<uint32_t>(total % 255) << 24 | (length & 0xFFFF) << 8 | static_cast<uint32_t>(n);
}

// Offsets go out in sectors with the lead-in added, but the final figure is the lead-out in
// seconds. The disc traced at GetCddbDiscId gives "cddb query 06019002 2 150 15150 402".
std::string GetCddbQuery(const DiscToc& toc) {
    const int n = toc.TrackCount();
    if (n <= 0) return std::string();
    char id[16];
    std::snprintf(id, sizeof id, "%08x", GetCddbDiscId(toc));
    std::string line = std::string("cddb query ") + id + " " + FormatInt(n);
    for (int i = 0; i < n; ++i) line += " " + FormatInt(toc.starts[static_cast<size_t>(i)] + kCdLeadInSectors);
    return line + " " + FormatInt(LeadInSeconds(toc.starts.back()));
}

int64_t GetDiscInfoText(const char* drive, std::string* text) {
    {
        // The lock ends with this block, so a slow disc read does not hold up other users of the
        // state.
        DiscAccessState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.initialised) return -1;
        const AccessMethod& method = state.methods[state.method];
        if (!method.available) {
            if (text) *text = std::string(method.name) + " interface not available.\n";
            return -1;
        }
    }
    DiscDriveHandle disc = OpenDiscDrive(drive);
    DiscToc toc;
    if (!disc || ReadDiscToc(disc.get(), &toc) <= 0) return 0;
    if (text) *text = GetCddbQuery(toc);
    // The 64-bit result keeps an identifier with its top bit set positive, and so distinct from
    // -1.
    return GetCddbDiscId(toc);
}

std::string DvdIdentifyCommand(int title, const char* discRoot) {
    // The installed player has no -parse-only; no frame decoded stands in for it.
    std::string line = QuoteArgument(GetPrefString("videosrc.mplayer.path")) + " -vo null -nosound -dvd-device " +
                       QuoteArgument(discRoot ? discRoot : "") + " -identify -frames 0 dvd://";
    if (title > 0) line += FormatInt(title);
    return line;
}

std::string GetDiscInfo(int kind, int number, const char* discRoot, const std::function<void()>& whileWaiting) {
    if (kind == 2) {
        std::string text;
        // The return value is dropped, so the message about an unavailable interface comes back as
        // the text too.
        if (IsInitialised()) GetDiscInfoText(discRoot, &text);
        return text;
    }
    if (kind != 0) return std::string();
    CChildProcess player(GrowableOutput | PipeStdout);
    if (!player.Run(DvdIdentifyCommand(number, discRoot).c_str())) return std::string();
    std::string output;
    const int64_t until = NowMs() + kPlayerLimitMs;
    char piece[4096];
    while (true) {
        const int got = player.ReadWithin(piece, sizeof piece, kPollMs);
        // A negative count ends the loop; zero only means that nothing came within the poll time,
        // and the wait goes on.
        if (got < 0) break;
        output.append(piece, static_cast<size_t>(got));
        if (whileWaiting) whileWaiting();
        // Checked after each read, so a player that keeps printing is stopped as well. What it
        // printed until then is still returned.
        if (NowMs() >= until) {
            player.Kill();
            break;
        }
    }
    player.Wait(1000);
    return output;
}

bool ParseCdTrackPath(const std::string& path, std::string* drive, int* track) {
    const size_t dot = ExtensionStart(path);
    const size_t slash = path.rfind('/');
    // At least two characters must stand between the slash and the dot, so the digit reads below
    // stay inside the file name. A slash at position 0 would leave the drive empty.
    if (!HasExtension(path, "cda") || slash == std::string::npos || slash == 0 || dot < slash + 3) return false;
    const char tens = path[dot - 2], ones = path[dot - 1];
    if (!std::isdigit(static_cast<unsigned char>(tens)) || !std::isdigit(static_cast<unsigned char>(ones))) return false;
    // "/dev/sr0/Track07.cda" gives drive "/dev/sr0" and 0 * 10 + 7 = 7. The text before the two
    // digits is not checked.
    const int number = (tens - '0') * 10 + (ones - '0');
    if (number < 1) return false;
    if (drive) *drive = path.substr(0, slash);
    if (track) *track = number;
    return true;
}

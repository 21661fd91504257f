// The disc layer and the CD audio source on BIN/CUE images: the table of
// contents, the CDDB line, the scan's description, reads, seeks and the
// one-sector fallback (a drive stand-in whose multi-sector reads fail).
#include "core/job/transcode_job.h"
#include "platform/command_line.h"
#include "sources/cd_audio_source.h"
#include "sources/mplayer_audio_source.h"
#include "tests/sources/disc_image_fixture.h"
#include "tests/sources/source_fixture.h"

#include <string>
#include <vector>

namespace {

// Runs the disc layer and the CD audio source on disc images, so no drive is needed. Each test
// builds its image in the fixture's folder, names a track by a path made of the cue file and a
// track name, and opens, probes or reads it. Contents are checked against a pattern that depends
// on the sector number, which shows which sectors a read took. Reading tests call OpenTrack, then
// SetRange, then ReadAudio. A subclass overrides the sector read to force failures.
class CdAudio : public SourceTest {
protected:
    void SetUp() override {
        SourceTest::SetUp();
        // Disc access starts after the base fixture is up, and TearDown undoes the two in reverse
        // order.
        InitDiscAccess(kDiscAccessCdrom);
    }
    void TearDown() override {
        ShutdownDiscAccess();
        SourceTest::TearDown();
    }
    // Everything the source delivers in reads of count bytes.
    static std::string ReadAll(CCDAudioSource& source, int count) {
        std::string bytes;
        std::vector<char> buffer(static_cast<size_t>(count));
        // The bound ends the loop even if a source never reports its end, so such a fault shows up
        // as a wrong size instead of a hang.
        for (int guard = 0; guard < 100000; ++guard) {
            const int got = source.ReadAudio(buffer.data(), count);
            // Zero and a negative result both stop the loop, so an error midway looks like an
            // early end. Callers compare the size to tell them apart.
            if (got <= 0) break;
            bytes.append(buffer.data(), static_cast<size_t>(got));
        }
        return bytes;
    }
    TempDir dir;
};

TEST_F(CdAudio, ImageGivesItsTableOfContentsAndCddbLine) {
    const DiscImage image = MakeTwoTrackImage(dir);
    DiscDriveHandle drive = OpenDiscDrive(image.cue.c_str());
    ASSERT_TRUE(drive);
    DiscToc toc;
    ASSERT_EQ(2, ReadDiscToc(drive.get(), &toc));
    EXPECT_EQ(1, toc.firstTrack);
    // The table holds one entry more than there are tracks: the last is the lead-out, so track 2
    // covers sectors 225 to 387.
    EXPECT_EQ((std::vector<int32_t>{0, 225, 388}), toc.starts);
    // The identifier packs a digit sum, the playing time and the track count. With the 150-sector
    // lead-in the tracks start at seconds 2 and 5, digit sum 7; the lead-out is at second 7, which
    // is 5 after the first track; there are 2 tracks.
    EXPECT_EQ(0x07000502u, GetCddbDiscId(toc));
    // Offsets include the 150-sector lead-in, so 0 and 225 become 150 and 375. The last number is
    // the lead-out in whole seconds: 538 / 75 gives 7.
    EXPECT_EQ("cddb query 07000502 2 150 375 7", GetCddbQuery(toc));
    std::string text;
    EXPECT_EQ(0x07000502, GetDiscInfoText(image.cue.c_str(), &text));
    EXPECT_EQ("cddb query 07000502 2 150 375 7", text);
    EXPECT_EQ(text, GetDiscInfo(2, 0, image.cue.c_str()));
    EXPECT_EQ("", GetDiscInfo(1, 0, image.cue.c_str()));
    EXPECT_EQ((std::vector<int>{1, 2}), ListAudioTracks(image.cue.c_str()));
}

TEST_F(CdAudio, CddbIdentifiersOfSyntheticTables) {
    // One track at 00:02:00 (sector 0), the lead-out at 03:10:00.
    DiscToc one;
    one.firstTrack = 1;
    // Table sectors leave out the lead-in, hence the minus 150. The lead-out falls at second 190,
    // and 190 - 2 = 188 is the BC in the identifier.
    one.starts = {0, 190 * 75 - 150};
    one.audio = {true};
    EXPECT_EQ(0x0200BC01u, GetCddbDiscId(one));
    EXPECT_EQ("cddb query 0200bc01 1 150 190", GetCddbQuery(one));
    // Twelve tracks of a minute: twelve offsets and the length in seconds.
    DiscToc twelve;
    twelve.firstTrack = 1;
    for (int i = 0; i <= 12; ++i) twelve.starts.push_back(i * 60 * 75);
    twelve.audio.assign(12, true);
    const std::string query = GetCddbQuery(twelve);
    EXPECT_EQ(0u, query.find("cddb query "));
    EXPECT_EQ(0x0C, static_cast<int>(GetCddbDiscId(twelve) & 0xFF));
    // Twelve minutes are 54000 sectors; with the lead-in, 54150 / 75 = 722 seconds.
    EXPECT_EQ(" 722", query.substr(query.size() - 4));
    EXPECT_EQ(GetCddbQuery(DiscToc{}), "");
}

TEST_F(CdAudio, DataTracksAreNeitherListedNorProbedNorRead) {
    const DiscImage image = MakeTwoTrackImage(dir, true);
    EXPECT_EQ(std::vector<int>{2}, ListAudioTracks(image.cue.c_str()));
    Task data;
    SetString(&data.source, image.Track(1).c_str());
    EXPECT_FALSE(ProbeCdaTask(&data));
    CCDAudioSource source;
    EXPECT_FALSE(source.OpenTrack(image.Track(1)));
    // The same object is used again on purpose: a refused track must not keep the source from
    // opening another.
    EXPECT_TRUE(source.OpenTrack(image.Track(2)));
    EXPECT_FALSE(source.OpenTrack(image.Track(3))) << "no such track";
}

TEST_F(CdAudio, ProbeDescribesTracksInSixtyFourBits) {
    const DiscImage image = MakeTwoTrackImage(dir);
    Task task;
    SetString(&task.source, image.Track(2).c_str());
    ASSERT_TRUE(ProbeCdaTask(&task));
    ASSERT_EQ(1u, task.audioStreams.size());
    EXPECT_STREQ("CDDA", task.audioStreams[0].codec.get());
    EXPECT_EQ(1411200, task.audioStreams[0].bitrate);
    EXPECT_EQ(44100, task.audioStreams[0].sampleRate);
    // 163 * 1000 / 75 is 2173.3, and the fraction is dropped.
    EXPECT_EQ(2173, task.duration);  // 163 sectors
    // The size is in units of 1024 bytes, rounded down: 163 * 2352 = 383376 bytes, which gives
    // 374.
    EXPECT_EQ(374, task.size);
    const DiscImage longDisc = MakeLongImage(dir);
    ASSERT_FALSE(longDisc.bin.empty());
    Task whole;
    SetString(&whole.source, longDisc.Track(1).c_str());
    ASSERT_TRUE(ProbeCdaTask(&whole));
    EXPECT_EQ(74 * 60 * 1000, whole.duration);
    // The product is 783216000 bytes and still fits an int here. Multiplied by 1000 on the way to
    // milliseconds, it would not.
    EXPECT_EQ(74 * 60 * 75 * 2352 / 1024, whole.size);
}

TEST_F(CdAudio, TracksReadTheirOwnSectorsOnly) {
    const DiscImage image = MakeTwoTrackImage(dir);
    CCDAudioSource first;
    ASSERT_TRUE(first.OpenTrack(image.Track(1)));
    first.SetRange(nullptr);
    // The extra 100 bytes make the request no whole number of sectors, so reads begin and end
    // inside sectors and must still join without gaps.
    const std::string one = ReadAll(first, 10 * kCdSectorBytes + 100);
    // A sector holds 588 stereo samples of 4 bytes, and 225 * 588 = 132300.
    EXPECT_EQ(132300u * 4, one.size());
    EXPECT_TRUE(one == SectorPattern(0, 1) + one.substr(kCdSectorBytes)) << "starts at sector 0";
    CCDAudioSource second;
    ASSERT_TRUE(second.OpenTrack(image.Track(2)));
    second.SetRange(nullptr);
    // The last track: an image would read on past the lead-out.
    const std::string two = ReadAll(second, 64 * kCdSectorBytes);
    std::string expected;
    for (int32_t s = 225; s < 388; ++s) expected += SectorPattern(s, 1);
    EXPECT_EQ(95844u * 4, two.size());
    EXPECT_TRUE(two == expected);
}

TEST_F(CdAudio, SeeksCountFromTheTrackStartAfterSetRange) {
    const DiscImage image = MakeTwoTrackImage(dir);
    CCDAudioSource source;
    ASSERT_TRUE(source.OpenTrack(image.Track(2)));
    TranscodeJob job;
    job.startTime = 1000;
    source.SetRange(&job);
    std::vector<char> buffer(kCdSectorBytes);
    ASSERT_EQ(kCdSectorBytes, source.ReadAudio(buffer.data(), kCdSectorBytes));
    // One second is 75 sectors, counted from the track's own start at 225, so the first sector
    // read is 300 on the disc.
    EXPECT_TRUE(std::string(buffer.data(), buffer.size()) == SectorPattern(225 + 75, 1));
    // A second range restarts at the track's start, not where the reads left off.
    source.SetRange(&job);
    ASSERT_EQ(kCdSectorBytes, source.ReadAudio(buffer.data(), kCdSectorBytes));
    EXPECT_TRUE(std::string(buffer.data(), buffer.size()) == SectorPattern(225 + 75, 1));
    EXPECT_EQ(0, source.Seek(3000)) << "past the track's end: nothing moves";
    job.startTime = 0;
    job.duration = 1000;
    source.SetRange(&job);
    // The duration caps the reads at 75 * 2352 bytes. The request size does not divide that
    // evenly, so the last read has to be cut short.
    EXPECT_EQ(176400u, ReadAll(source, 10 * kCdSectorBytes).size());
}

// A drive stand-in: reads of more than one sector fail, single reads fail from the fifth on.
class FakeDriveCdAudioSource : public CCDAudioSource {
public:
    std::vector<int32_t> singles;

protected:
    int ReadSectors(int32_t start, void* buffer, int count) override {
        if (count != 1) return -1;
        // The start is recorded before the failure check, so the list also shows attempts that
        // failed.
        singles.push_back(start);
        if (singles.size() > 4) return -1;
        return CCDAudioSource::ReadSectors(start, buffer, count);
    }
};

TEST_F(CdAudio, FailedReadFallsBackToSingleSectors) {
    const DiscImage image = MakeTwoTrackImage(dir);
    FakeDriveCdAudioSource source;
    ASSERT_TRUE(source.OpenTrack(image.Track(1)));
    source.SetRange(nullptr);
    std::vector<char> buffer(8 * kCdSectorBytes);
    // Eight sectors are asked for and the fifth fails. What was already read is returned as a
    // short count, and the error waits for the next call.
    EXPECT_EQ(4 * kCdSectorBytes, source.ReadAudio(buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_TRUE(std::string(buffer.data(), 4 * kCdSectorBytes) == SectorPattern(0, 1) + SectorPattern(1, 1) +
                                                                     SectorPattern(2, 1) + SectorPattern(3, 1));
    // Nothing can be delivered this time, so the failure itself is returned.
    EXPECT_EQ(-1, source.ReadAudio(buffer.data(), static_cast<int>(buffer.size())));
    EXPECT_EQ(4, source.singles.back()) << "the next read starts at the fifth sector";
}

// When a filter needs the player, it reads the track from the same drive.
TEST_F(CdAudio, PlayerReadsATrackFromItsDrive) {
    Task task;
    SetString(&task.source, "/rips/my disc.cue/Track02.cda");
    task.audioStreams.emplace_back();
    TranscodeJob job;
    job.task = &task;
    job.videoEnabled = false;
    CMplayerSource player;
    const std::vector<std::string> argv = CommandLineToArgv(player.BuildCommandLine(&job, 9));
    // Guards the end() - 3 below, which would be invalid on a shorter list.
    ASSERT_GE(argv.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"cdda://2", "-cdrom-device", "/rips/my disc.cue"}),
              std::vector<std::string>(argv.end() - 3, argv.end()));
}

// A valid path is a drive, a slash and a track name with exactly two digits, not 00, and the cda
// extension, in either case. A bare track name fails because it names no drive.
TEST(CdTrackPath, NamesADriveAndATrack) {
    struct Case {
        const char* path;
        bool valid;
        const char* drive;
        int track;
    } cases[] = {
        {"/dev/sr0/Track02.cda", true, "/dev/sr0", 2},
        {"/x/disc.cue/TRACK12.CDA", true, "/x/disc.cue", 12},
        {"/dev/sr0/Track00.cda", false, "", 0},
        {"/dev/sr0/Track100.cda", false, "", 0},
        {"/dev/sr0/Track2.cda", false, "", 0},
        {"Track02.cda", false, "", 0},
        {"/dev/sr0/Track02.wav", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string drive;
        int track = 0;
        EXPECT_EQ(c.valid, ParseCdTrackPath(c.path, &drive, &track)) << c.path;
        // The outputs are compared for valid paths only; the test demands nothing of them after a
        // refusal.
        if (c.valid) {
            EXPECT_EQ(c.drive, drive);
            EXPECT_EQ(c.track, track);
        }
    }
}

}  // namespace

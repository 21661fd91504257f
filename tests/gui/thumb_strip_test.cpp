// The strip's cells, marks, clicks and file names on a screen in memory.
#include "gui/thumb_strip.h"

#include "core/prefs/prefs.h"
#include "gui/sdl_pictures.h"
#include "gui/strip_icons.h"
#include "tests/gui/strip_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using strip_test::Near;
using strip_test::RedBlueFrame;
using strip_test::Rgb;

// Drives a thumbnail strip on a BGR surface in memory and reads back the strip's fields and the
// surface's pixels. The fixture puts its own lambdas in place of the clock and the picture
// drawing, so time for its strip moves only through now_, and showing a stored frame leaves just
// its number in drawn_. Frames go in one interval apart through AddFrame. Clicks go in as screen
// coordinates, with the row of cells directly under the picture.
constexpr int kWidth = 320, kHeight = 240, kCells = 4;

class ThumbStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, LoadCoreDefinitions(false, VELQ_SOURCE_DIR "/data/kzcore.xml", 0, "VelquarionPrefs"));
        frame_ = RedBlueFrame(kWidth, kHeight, kColorI420);
        ASSERT_TRUE(InitThumbStrip(strip_, frame_.info, kCells, 100));
        // One cell height is added below the picture: 240 + 240 / 4 = 300 rows, of which rows 240
        // to 299 hold the cells.
        screen_ = CreateBgrSurface(kWidth, kHeight + kHeight / kCells);
        ASSERT_NE(nullptr, screen_);
        SDL_FillRect(screen_, nullptr, 0);
        strip_.screen = screen_;
        strip_.frameHeight = kHeight;
        strip_.clockMs = [this] { return now_; };
        strip_.drawPicture = [this](const PreviewFrameInfo& stored) { drawn_.push_back(stored.frameNumber); };
    }
    void TearDown() override {
        // strip_.screen still points at the surface, so the strip is released first, while that
        // pointer is valid. The fixture created the surface and frees it itself.
        FreeThumbStrip(strip_);
        SDL_FreeSurface(screen_);
    }
    // Frame number n, one interval after the last.
    void AddFrame(int number) {
        // A whole interval has to pass for the frame to be due. Without this step the strip drops
        // it.
        now_ += strip_.interval;
        frame_.info.frameNumber = number;
        StripAddFrame(strip_, frame_.info);
    }
    Rgb At(int x, int y) const {
        // Rows are pitch bytes apart, which may be more than width * 3 because SDL can pad them.
        // The three bytes of a pixel lie blue first, so they are turned round for Rgb.
        const auto* pixel = static_cast<const uint8_t*>(screen_->pixels) + y * screen_->pitch + x * 3;
        return {pixel[2], pixel[1], pixel[0]};
    }
    std::vector<int> FrameNumbers() const {
        std::vector<int> numbers;
        for (const StripCell& cell : strip_.cells) numbers.push_back(cell.frameNumber);
        return numbers;
    }
    // A click inside cell i, dx and dy from its top-left corner.
    void ClickCell(int i, int dx, int dy, int button = SDL_BUTTON_LEFT) {
        // Cell 1 with an offset of 40, 40 becomes the screen point (120, 280).
        StripOnClick(strip_, i * strip_.cellWidth + dx, kHeight + dy, button);
    }
    bool Marked(int i) const { return strip_.cells[static_cast<size_t>(i)].marked; }

    strip_test::TestFrame frame_;
    ThumbStrip strip_;
    SDL_Surface* screen_ = nullptr;
    int64_t now_ = 1000;
    std::vector<int> drawn_;
};

TEST_F(ThumbStripTest, CellsAreAnNthOfTheFrameAndShowItsColoursOutlined) {
    EXPECT_EQ(80, strip_.cellWidth);
    EXPECT_EQ(60, strip_.cellHeight);
    AddFrame(7);
    EXPECT_EQ(0, strip_.current);
    // The cell's left half red, its right half blue, a white edge.
    EXPECT_TRUE(Near(At(30, kHeight + 40), {255, 0, 0}));
    // Cell 0 covers columns 0 to 79, so the colours change at column 40. Columns 30 and 60 lie
    // well inside the halves, while column 79 below is the cell's right edge.
    EXPECT_TRUE(Near(At(60, kHeight + 40), {0, 0, 255}));
    EXPECT_TRUE(Near(At(40, kHeight), {255, 255, 255}, 2));
    EXPECT_TRUE(Near(At(79, kHeight + 30), {255, 255, 255}, 2));
    // The cell not yet written stays black.
    EXPECT_TRUE(Near(At(120, kHeight + 40), {0, 0, 0}, 2));
}

TEST_F(ThumbStripTest, FramesGoOnePerIntervalIntoTheNextUnmarkedCellInTurn) {
    AddFrame(1);
    frame_.info.frameNumber = 2;
    StripAddFrame(strip_, frame_.info);  // the same interval: not kept
    AddFrame(3);
    StripSetCellMark(strip_, 2, true);
    AddFrame(4);  // passes over the marked cell 2
    AddFrame(5);  // round again to cell 0
    // Frame 1 went to cell 0, 3 to cell 1, 4 past the marked cell 2 to cell 3, and 5 back over
    // frame 1 in cell 0. Cell 2 was marked before it had a frame, so its number is still 0.
    EXPECT_EQ((std::vector<int>{5, 3, 0, 4}), FrameNumbers());
    EXPECT_EQ(0, strip_.current);
}

TEST_F(ThumbStripTest, WithEveryOtherCellMarkedNoFrameIsKeptAndTheFullIconShows) {
    AddFrame(1);
    // Cell 0 stays unmarked but is the current cell. With several cells the strip does not write
    // the current one again, so it counts as full.
    for (int i = 1; i < kCells; ++i) StripSetCellMark(strip_, i, true);
    const int64_t tick = strip_.lastTick;
    AddFrame(2);
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), FrameNumbers());
    // A refused frame leaves the time of the last kept one alone, although the clock has moved on
    // a full interval.
    EXPECT_EQ(tick, strip_.lastTick);
    // The yellow bar of the full strip, half translucent over the red picture... here over black.
    const Rgb corner = At(kStripIconSize / 2, kStripIconSize / 2);
    EXPECT_GT(corner.r, 100);
    EXPECT_GT(corner.g, 90);
    EXPECT_LT(corner.b, 40);
}

// With one cell there is no other to move on to, so the current cell is written again until a mark
// protects it.
TEST_F(ThumbStripTest, ASingleCellTakesEachFrameWhileUnmarked) {
    ThumbStrip one;
    ASSERT_TRUE(InitThumbStrip(one, frame_.info, 1, 50));
    one.screen = screen_;
    one.frameHeight = kHeight;
    int64_t now = 100;
    one.clockMs = [&now] { return now; };
    for (int number : {1, 2}) {
        now += 50;
        frame_.info.frameNumber = number;
        StripAddFrame(one, frame_.info);
        EXPECT_EQ(number, one.cells[0].frameNumber);
    }
    StripSetCellMark(one, 0, true);
    now += 50;
    frame_.info.frameNumber = 3;
    StripAddFrame(one, frame_.info);
    EXPECT_EQ(2, one.cells[0].frameNumber);
}

TEST_F(ThumbStripTest, ClicksOnCellsMarkUnmarkAndShowTheKeptFrame) {
    // Frames 10 to 13 fill cells 0 to 3 in order, so cell 1 holds frame 11.
    for (int n = 10; n < 14; ++n) AddFrame(n);
    ClickCell(1, 40, 40);
    EXPECT_TRUE(Marked(1)) << "a left click marks an unmarked cell";
    ClickCell(1, 40, 40);
    EXPECT_EQ(std::vector<int>{11}, drawn_) << "a click on a marked cell away from its icons shows its frame";
    EXPECT_TRUE(strip_.showingStored);
    // The icons lie side by side from the cell's top-left corner. An offset of one icon width plus
    // 2 falls on the second, and 2, 2 on the first.
    ClickCell(1, kStripIconSize + 2, 2);
    EXPECT_TRUE(Marked(1)) << "the save icon keeps the mark";
    ClickCell(1, 2, 2);
    EXPECT_FALSE(Marked(1)) << "the first icon unmarks";
    EXPECT_TRUE(strip_.showingStored);
    StripOnClick(strip_, 200, 100, SDL_BUTTON_LEFT);
    EXPECT_FALSE(strip_.showingStored) << "a click in the picture goes back to the live frames";
    ClickCell(3, 40, 40);
    ClickCell(3, 40, 40);
    // The two left clicks before this marked the cell and then showed its frame. The right click
    // takes the mark off and also returns to the live frames, which the unmark icon above does not
    // do.
    ClickCell(3, 40, 40, SDL_BUTTON_RIGHT);
    EXPECT_FALSE(Marked(3)) << "another button unmarks";
    EXPECT_FALSE(strip_.showingStored);
}

TEST_F(ThumbStripTest, TheCornerTogglesEveryMark) {
    ClickCell(2, 40, 40);
    // One cell is marked and three are not. The corner then marks all of them instead of flipping
    // each one, and it clears them only when every cell is marked.
    StripOnClick(strip_, 0, 0, SDL_BUTTON_LEFT);  // as the space bar comes
    for (int i = 0; i < kCells; ++i) EXPECT_TRUE(Marked(i)) << i;
    // Set by hand, so the check below shows that clearing all marks also leaves the stored
    // picture.
    strip_.showingStored = true;
    StripOnClick(strip_, 0, 0, SDL_BUTTON_LEFT);
    for (int i = 0; i < kCells; ++i) EXPECT_FALSE(Marked(i)) << i;
    EXPECT_FALSE(strip_.showingStored);
}

TEST(StripFrameFileName, TheExtensionOfTheFileNameGivesWayToTheFrameNumber) {
    const struct {
        const char* destination;
        const char* want;
    } cases[] = {
        {"/out/movie.mp4", "/out/movie_000042.jpg"},
        {"/m/my.videos/movie", "/m/my.videos/movie_000042.jpg"},  // a dotted folder is no extension
        {"/m/my.videos/movie.mkv", "/m/my.videos/movie_000042.jpg"},
        {"movie", "movie_000042.jpg"},
        {"C:\\out\\movie.mp4", "C:\\out\\movie_000042.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, StripFrameFileName(c.destination, 42)) << c.destination;
    // The number is padded to six digits but not cut to six, so longer ones keep every digit.
    EXPECT_EQ("/out/a_1234567.jpg", StripFrameFileName("/out/a.avi", 1234567));
}

}  // namespace

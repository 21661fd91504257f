/*
 * Drives an AudioRing from both ends: a producer waits for a free chunk, fills and publishes it
 * for each track and then publishes the row, while a consumer waits, reads lengths and bytes and
 * releases the row. A chunk's length doubles as its state: zero is free, a positive value is data
 * and kEndMark closes the stream. The cases cover allocation and its failure, wrap-around,
 * time-outs, a full ring and Clear, with CountingAllocator to count allocations and make them fail
 * on demand.
 */
#include "core/media/audio_ring.h"

#include "tests/core/media/ring_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Walks the whole table, not just the tracks in use, so a chunk or length left anywhere after a
// failure or FreeChunks shows up.
void ExpectNoChunks(AudioRing& ring) {
    for (int t = 0; t < AudioRing::kTracks; ++t)
        for (int r = 0; r < AudioRing::kRows; ++r) {
            EXPECT_EQ(nullptr, ring.chunks[t][r].get()) << t << "/" << r;
            EXPECT_EQ(0, ring.lengths[t][r]) << t << "/" << r;
        }
}

TEST(AudioRing, ChunksAreAllocatedPerTrackAndFreed) {
    CountingAllocator memory;
    AudioRing ring(nullptr, memory.Allocator());
    EXPECT_TRUE(ring.toAudioEncoders);
    EXPECT_EQ(0, ring.route);
    ASSERT_TRUE(ring.AllocChunks(2));
    // Two tracks of 128 rows, with one allocation for each chunk.
    EXPECT_EQ(256, memory.calls());
    EXPECT_EQ(AudioRing::kChunkBytes, ring.ChunkSize());
    EXPECT_EQ(size_t(AudioRing::kChunkBytes), memory.SizeOf(ring.chunks[1][127].get()));
    // A length left from earlier use must not survive a new AllocChunks, or the chunk would look
    // full to the next pass.
    ring.lengths[0][5] = 100;
    ASSERT_TRUE(ring.AllocChunks(1, 4096));
    EXPECT_EQ(0, ring.lengths[0][5]);
    EXPECT_EQ(nullptr, ring.chunks[1][0].get()) << "no chunk of another size is left behind";
    EXPECT_EQ(4096u, memory.SizeOf(ring.chunks[0][0].get()));
    ring.FreeChunks();
    ExpectNoChunks(ring);
    // A track count of 0 or 3 and a chunk size of zero are refused.
    EXPECT_FALSE(ring.AllocChunks(0));
    EXPECT_FALSE(ring.AllocChunks(3));
    EXPECT_FALSE(ring.AllocChunks(1, 0));
}

TEST(AudioRing, FailedAllocationLeavesARingThatRefusesEveryHandover) {
    CountingAllocator memory;
    memory.FailFrom(130);  // track 1, row 2
    AudioRing ring(nullptr, memory.Allocator());
    ASSERT_FALSE(ring.AllocChunks(2));
    ExpectNoChunks(ring);
    EXPECT_EQ(0, ring.ChunkSize());
    // With no chunks left, waits and accessors must refuse. PublishChunk and ReleaseEndMark return
    // nothing, so ChunkLength and endOfStream show that they changed nothing.
    EXPECT_FALSE(ring.WaitChunkFree(0, 0));
    EXPECT_EQ(nullptr, ring.WriteChunk(0));
    ring.PublishChunk(0, 100);
    EXPECT_FALSE(ring.WriteEndMark(0));
    EXPECT_FALSE(ring.WaitChunkReady(0, 0));
    EXPECT_EQ(nullptr, ring.ReadChunk(0));
    EXPECT_EQ(0, ring.ChunkLength(0));
    ring.ReleaseEndMark();
    EXPECT_FALSE(ring.endOfStream);
}

TEST(AudioRing, TwoTracksReachASlowConsumerInRows) {
    constexpr int kRowsSent = 300;  // more than the ring holds, so it wraps
    AudioRing ring(nullptr);
    ASSERT_TRUE(ring.AllocChunks(2));
    // Lengths run from 4 bytes (row 0, track 0) to 8380 (row 299, track 1: 4 * (1 + 2094)). They
    // are never zero, which would read as a free chunk, and they differ between neighbouring
    // chunks, so a mix-up of row or track shows.
    auto lengthOf = [](int row, int track) { return 4 * (1 + (row * 7 + track) % 8000); };
    bool producerTimedOut = false;
    std::thread producer([&] {
        for (int row = 0; row < kRowsSent; ++row) {
            for (int t = 0; t < 2; ++t) {
                if (!ring.WaitChunkFree(t, 10000)) {
                    producerTimedOut = true;
                    return;
                }
                std::memset(ring.WriteChunk(t), (row + t) & 0xFF, size_t(lengthOf(row, t)));
                ring.PublishChunk(t, lengthOf(row, t));
            }
            ring.PublishRow();
        }
        ring.WriteEndMark(10000);
    });
    int rows = 0;
    bool intact = true;
    while (ring.WaitChunkReady(0, 10000)) {
        // The mark is looked for in track 0 before track 1 is waited for: no data follows it, so a
        // wait on track 1 would only time out.
        if (ring.ChunkLength(0) == AudioRing::kEndMark) {
            ring.ReleaseEndMark();
            break;
        }
        ASSERT_TRUE(ring.WaitChunkReady(1, 10000)) << "row " << rows;
        for (int t = 0; t < 2; ++t) {
            ASSERT_EQ(lengthOf(rows, t), ring.ChunkLength(t)) << "row " << rows << " track " << t;
            const uint8_t* chunk = ring.ReadChunk(t);
            for (int i = 0; i < ring.ChunkLength(t); ++i) intact = intact && chunk[i] == ((rows + t) & 0xFF);
        }
        if (rows % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ring.ReleaseRow(2);
        ++rows;
    }
    producer.join();
    EXPECT_FALSE(producerTimedOut);
    EXPECT_EQ(kRowsSent, rows);
    EXPECT_TRUE(intact);
    EXPECT_TRUE(ring.endOfStream);
    // 300 rows in a ring of 128 end at index 44. Neither writing nor releasing the end mark moves
    // an index on.
    EXPECT_EQ(kRowsSent % AudioRing::kRows, ring.readIndex) << "the consumer stays on the end mark's row";
    EXPECT_EQ(ring.writeIndex, ring.readIndex);
    EXPECT_EQ(0, ring.lengths[0][ring.readIndex]);
}

TEST(AudioRing, WaitsTimeOutAndFurtherTracksArePolled) {
    AudioRing ring(nullptr);
    ASSERT_TRUE(ring.AllocChunks(2));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ring.WaitChunkReady(0, 40));
    EXPECT_GE(MillisecondsSince(start), 40);

    // Track 1 is filled without any event: the consumer finds it by polling.
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ring.PublishChunk(1, 64);
    });
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ring.WaitChunkReady(1, 60000));
    EXPECT_LT(MillisecondsSince(start), 30000);
    producer.join();
}

TEST(AudioRing, EndMarkNeverOverwritesAFullChunk) {
    AudioRing ring(nullptr);
    ASSERT_TRUE(ring.AllocChunks(1));
    // Publishing lengths alone fills the ring; 1000 + row gives each row its own number, so the
    // order can be checked later.
    for (int row = 0; row < AudioRing::kRows; ++row) {
        ring.PublishChunk(0, 1000 + row);
        ring.PublishRow();
    }
    ASSERT_EQ(0, ring.writeIndex) << "the ring is full and the producer is back at row 0";
    EXPECT_FALSE(ring.WriteEndMark(30));
    EXPECT_EQ(1000, ring.lengths[0][0]) << "the full chunk keeps its samples";
    EXPECT_FALSE(ring.endOfStream);

    ExpectEndMarkGivesUpForAnEndedConsumer(ring);

    ASSERT_TRUE(ring.WaitChunkReady(0, 0));
    EXPECT_EQ(1000, ring.ChunkLength(0));
    // Freeing row 0 makes room for the mark there, behind rows 1 to 127. The loop therefore reads
    // those rows first and then comes round to row 0 again.
    ring.ReleaseRow(1);
    EXPECT_TRUE(ring.WriteEndMark(0));
    for (int row = 1; row < AudioRing::kRows; ++row) {
        ASSERT_TRUE(ring.WaitChunkReady(0, 0));
        ASSERT_EQ(1000 + row, ring.ChunkLength(0)) << "every chunk arrives before the end";
        ring.ReleaseRow(1);
    }
    ASSERT_TRUE(ring.WaitChunkReady(0, 0));
    EXPECT_EQ(AudioRing::kEndMark, ring.ChunkLength(0));
}

TEST(AudioRing, ClearLeavesTheWaitingAndSyncFlags) {
    AudioRing ring(nullptr);
    ASSERT_TRUE(ring.AllocChunks(2));
    // The data goes to row 0 of track 1 and the mark to row 1 of track 0, so the two length checks
    // after Clear cover one of each.
    ring.PublishChunk(1, 8);
    ring.PublishRow();
    ring.WriteEndMark(0);
    ring.encoderDone = true;
    ring.audioWaiting = true;
    ring.syncActive = true;
    ring.Clear();
    EXPECT_EQ(0, ring.lengths[1][0]);
    EXPECT_EQ(0, ring.lengths[0][1]);
    EXPECT_EQ(0, ring.writeIndex);
    EXPECT_FALSE(ring.endOfStream);
    EXPECT_FALSE(ring.encoderDone);
    EXPECT_TRUE(ring.audioWaiting);
    EXPECT_TRUE(ring.syncActive);
}

}  // namespace

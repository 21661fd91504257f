/*
 * Exercises the task table and the queue linked through it. AllocTask takes a slot and AppendTask
 * or InsertTask links it; Unlink takes a task out but keeps its slot, and Free gives the slot back
 * unless someone holds the task. The task count is therefore the number of slots taken, not the
 * length of the queue. All tests share the one global engine state, which the fixture resets
 * around each of them. The last test runs these calls from three threads at once.
 */
#include "core/tasks/task_queue.h"

#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "tests/core/host_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Stands for a running job: the queue only looks at whether a task has one.
TranscodeJob* FakeJob() {
    // Static, so the address stays valid and is the same at every call. Nothing may read through
    // the pointer, as there is no job behind it.
    static int job;
    return reinterpret_cast<TranscodeJob*>(&job);
}

class TaskQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineState(TheEngineState());
        SetHostCallback(HostRecorder::Callback);
    }
    void TearDown() override {
        ResetTaskTable(TheEngineState());
        SetHostCallback(nullptr);
    }
    // Fails the test if the task cannot be queued; AppendTask gives its index, which is 0 or more.
    static Task* Queue(const char* source) {
        Task* task = AllocTask(source);
        EXPECT_GE(AppendTask(task), 0);
        return task;
    }
    // Strings the sources together in queue order. With one-letter sources the whole order fits in
    // a short text such as "abc".
    static std::string Order() {
        std::string order;
        for (Task* t = GetNextTask(nullptr); t; t = GetNextTask(t)) order += t->source.str();
        return order;
    }
    static int Count() { return TheEngineState().taskCount; }
    HostRecorder host;
};

TEST_F(TaskQueueTest, AllocatedTaskIsSetUpButNotQueued) {
    Task* task = AllocTask("/media/Clip.MP3");
    ASSERT_NE(nullptr, task);
    EXPECT_EQ(0x80000400u, task->flags);
    EXPECT_FLOAT_EQ(1.0f, task->targetRatio);
    EXPECT_STREQ("/media/Clip.MP3", task->source.get());
    // The type is found although the source spells its extension in capitals.
    EXPECT_STREQ("mp3", task->fileType->extension);
    EXPECT_EQ(-1, GetTaskIndex(task));
    EXPECT_EQ(nullptr, GetNextTask(nullptr));
    // The task counts as soon as it has a slot, while the queue is still empty.
    EXPECT_EQ(1, Count());
    EXPECT_EQ(nullptr, AllocTask(nullptr)->source.get()) << "a task without a source";
}

TEST_F(TaskQueueTest, InsertMoveAndLookUp) {
    // InsertTask gives 0 on success and AppendTask the new index. The two moves pack both results
    // into one number: former index 2 and success make 2 * 10 + 0 = 20. Positions count after the
    // unlinking: with a taken out, bc has length 2, so inserting at 2 puts a at the end.
    struct Case {
        const char* name;
        std::function<int(Task*, Task*, Task*, Task*)> operation;  // on the queue abc and the unqueued x
        int result;
        const char* order;
    } cases[] = {
        {"insert first", [](Task*, Task*, Task*, Task* x) { return InsertTask(x, 0); }, 0, "xabc"},
        {"insert inside", [](Task*, Task*, Task*, Task* x) { return InsertTask(x, 1); }, 0, "axbc"},
        {"insert at the length appends", [](Task*, Task*, Task*, Task* x) { return InsertTask(x, 3); }, 0, "abcx"},
        {"insert beyond the end", [](Task*, Task*, Task*, Task* x) { return InsertTask(x, 4); }, -1, "abc"},
        {"insert at a negative position", [](Task*, Task*, Task*, Task* x) { return InsertTask(x, -1); }, -1, "abc"},
        {"insert a queued task again", [](Task*, Task* b, Task*, Task*) { return InsertTask(b, 0); }, -1, "abc"},
        {"unlink gives the former index", [](Task*, Task*, Task* c, Task*) { return c->Unlink(); }, 2, "ab"},
        {"unlink an unqueued task", [](Task*, Task*, Task*, Task* x) { return x->Unlink(); }, -1, "abc"},
        {"move the last to the front",
         [](Task*, Task*, Task* c, Task*) { return c->Unlink() * 10 + InsertTask(c, 0); }, 20, "cab"},
        {"move the first to the end",
         [](Task* a, Task*, Task*, Task*) { return a->Unlink() * 10 + InsertTask(a, 2); }, 0, "bca"},
        {"append", [](Task*, Task*, Task*, Task* x) { return AppendTask(x); }, 3, "abcx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTaskTable(TheEngineState());
        Task* a = Queue("a");
        Task* b = Queue("b");
        Task* cc = Queue("c");
        // Holds a slot without being queued, which is why four tasks are counted in every case,
        // even where the queue has two.
        Task* x = AllocTask("x");
        EXPECT_EQ(c.result, c.operation(a, b, cc, x));
        EXPECT_EQ(c.order, Order());
        EXPECT_EQ(4, Count()) << "moving and unlinking never free";
    }
    // The last case left abcx.
    EXPECT_EQ(nullptr, GetTask(-1));
    EXPECT_STREQ("a", GetTask(0)->source.get());
    EXPECT_EQ(nullptr, GetTask(4));
    EXPECT_EQ(GetTask(2), FindTask("c"));
    EXPECT_EQ(nullptr, FindTask("C")) << "sources compare case-sensitively";
    EXPECT_EQ(3, GetTaskIndex(FindTask("x")));
}

TEST_F(TaskQueueTest, CloneIsADeepCopyThatOutlivesItsOriginal) {
    Task* original = Queue("/in/a.mkv");
    SetString(&original->destFile, "/out/a.mp4");
    SetString(&original->title, "Title");
    original->flags |= TaskHasTags | TaskSkip;
    original->track = 3;
    original->targetRatio = 1.5f;
    AudioStreamInfo audio;
    audio.codec = DupString("AAC");
    original->audioStreams.push_back(audio);
    VideoStreamInfo video;
    video.format = DupString("AVC");
    original->videoStreams.push_back(video);
    original->job = FakeJob();
    // Gives the original a successor, so that the clone's null link below proves something.
    Queue("/in/b.mkv");

    // A null source keeps the original's source; a text given instead replaces it, as the next
    // clone shows.
    Task* clone = original->Clone(nullptr);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(-1, GetTaskIndex(clone));
    EXPECT_EQ(nullptr, clone->next);
    EXPECT_EQ(nullptr, clone->job);
    EXPECT_NE(original->source.get(), clone->source.get());
    EXPECT_EQ(original->flags, clone->flags);
    EXPECT_EQ(3, clone->track);

    Task* renamed = clone->Clone("/in/c.mkv");
    EXPECT_STREQ("/in/c.mkv", renamed->source.get());

    // The original has a job pointer but no hold, and Free still gives its slot back: it goes by
    // holds, not by the pointer.
    original->Unlink();
    original->Free();  // the clones keep their own texts
    EXPECT_STREQ("/in/a.mkv", clone->source.get());
    EXPECT_STREQ("/out/a.mp4", clone->destFile.get());
    EXPECT_STREQ("Title", clone->title.get());
    EXPECT_STREQ("AAC", clone->audioStreams.at(0).codec.get());
    EXPECT_STREQ("AVC", renamed->videoStreams.at(0).format.get());
    renamed->Free();
    EXPECT_STREQ("/out/a.mp4", clone->destFile.get()) << "and so does the copied task when its clone goes first";
    // The second queued task and the first clone remain; the original and the renamed clone have
    // given their slots back.
    EXPECT_EQ(2, Count());
}

TEST_F(TaskQueueTest, FullTableRefusesTheNextTaskWithOneMessage) {
    std::vector<Task*> tasks;
    // None of these is queued: allocated tasks alone can fill the table.
    for (int i = 0; i < kTaskSlots; ++i) tasks.push_back(AllocTask(std::to_string(i).c_str()));
    for (Task* t : tasks) ASSERT_NE(nullptr, t);
    EXPECT_EQ(nullptr, AllocTask("one too many"));
    auto messages = host.Events(HostEvent::ErrorMessage);
    ASSERT_EQ(1u, messages.size());
    // rfind from position 0 finds the text only at the very start, so the message may go on after
    // it.
    EXPECT_EQ(0u, messages[0].text.rfind("Unable to allocate memory for the new task.", 0)) << messages[0].text;
    EXPECT_EQ("Velquarion", messages[0].caption);
    EXPECT_EQ(kTaskSlots, Count());

    tasks[5]->Free();
    // The same address comes back because a task lives in its table slot, which also makes a kept
    // pointer refer to the new task.
    EXPECT_EQ(tasks[5], AllocTask("again")) << "the first free slot in table order";
}

TEST_F(TaskQueueTest, FreeReleasesTheSlotAndTakesAQueuedTaskOut) {
    Queue("a");
    Task* b = Queue("b");
    Queue("c");
    SetString(&b->artist, "Artist");
    SetString(&b->comment, "Comment");
    b->year = 1999;
    b->trackNumber = 4;
    b->flags |= TaskHasTags;
    b->FreeTags();
    EXPECT_EQ(nullptr, b->artist.get());
    EXPECT_EQ(nullptr, b->comment.get());
    EXPECT_EQ(0, b->year);
    // FreeTags drops the texts, the year and the flag but leaves the track number.
    EXPECT_EQ(4, b->trackNumber);
    EXPECT_EQ(0u, b->flags & TaskHasTags);

    b->Free();  // still queued: the link must not dangle
    EXPECT_EQ("ac", Order());
    // Reading a freed task works here because the slot stays part of the table; its flags are
    // cleared to mark it free.
    EXPECT_EQ(0u, b->flags);
    EXPECT_EQ(2, Count());
    b->Free();
    EXPECT_EQ(2, Count()) << "freeing a free slot changes nothing";
    ClearQueue();
    EXPECT_EQ("", Order());
    EXPECT_EQ(0, Count());
}

TEST_F(TaskQueueTest, RunningTasksSurviveClearAndFree) {
    Queue("a");
    Task* b = Queue("b");
    Queue("c");
    HoldTask(b);  // as the worker running it does
    ClearQueue();
    EXPECT_EQ("b", Order()) << "the running task stays queued";
    EXPECT_EQ(1, Count());

    b->Unlink();
    // With a hold on the task, Free puts off its work: texts and slot stay until ReleaseTask drops
    // the last hold.
    b->Free();
    EXPECT_EQ("", Order());
    EXPECT_EQ(1, Count()) << "its slot stays taken while the worker holds it";
    EXPECT_STREQ("b", b->source.get());
    ReleaseTask(b);
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0u, b->flags);
}

TEST_F(TaskQueueTest, TaskStateOfTheRunningTask) {
    Task* a = Queue("a");
    Task* b = Queue("b");
    Task* c = Queue("c");
    EXPECT_EQ(TaskState::Ready, GetTaskState(nullptr)) << "nothing runs";
    a->state = TaskState::Done;
    b->state = TaskState::Encoding;
    b->job = FakeJob();
    c->state = TaskState::Paused;
    c->job = FakeJob();
    // A null task stands for the running one. Two tasks have jobs here, and the first in queue
    // order gives the answer.
    EXPECT_EQ(TaskState::Encoding, GetTaskState(nullptr));
    EXPECT_EQ(TaskState::Done, GetTaskState(a));

    host.Answer(HostEvent::TaskStateChanged, 5);
    // With a null task every task that has a job is changed, and the host's answer becomes the
    // return value.
    EXPECT_EQ(5, SetTaskState(nullptr, TaskState::Stopping));
    EXPECT_EQ(TaskState::Done, a->state) << "only tasks with a job";
    EXPECT_EQ(TaskState::Stopping, b->state);
    EXPECT_EQ(TaskState::Stopping, c->state);
    SetTaskState(a, TaskState::Skipped);
    EXPECT_EQ(TaskState::Skipped, a->state);
    auto events = host.Events(HostEvent::TaskStateChanged);
    // One event for each call, although the first call changed two tasks.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(6, events[0].first);
    EXPECT_EQ(2, events[1].first);
    EXPECT_STREQ("Stopping", TaskStateName(b->state));
}

TEST_F(TaskQueueTest, ConcurrentChangesWhileAThirdThreadWalks) {
    std::atomic<bool> done{false};
    std::thread adder([] {
        for (int i = 0; i < 3000; ++i) {
            // The table may be full when the remover lags behind, so a null task is simply passed
            // over. Every third task goes to the front, the others to the end.
            if (Task* t = AllocTask(("/in/task " + std::to_string(i) + ".avi").c_str()))
                i % 3 ? AppendTask(t) : InsertTask(t, 0);
            if (i % 7 == 0) {
                // The snapshot holds its tasks, so the last one can be cloned even if the remover
                // frees it meanwhile.
                QueueSnapshot queue;
                if (!queue.tasks().empty())
                    if (Task* clone = queue.tasks().back()->Clone(nullptr)) AppendTask(clone);
            }
        }
    });
    std::thread remover([&done] {
        // Runs on after the adder has finished until the queue is empty. Only this thread takes
        // tasks out or frees them, so the plain pointers from GetTask stay valid without a hold; a
        // second remover would break that.
        for (int i = 0; !done || GetTask(0); ++i) {
            if (i % 97 == 0) {
                ClearQueue();
            } else if (i % 3 == 0) {
                if (Task* t = GetTask(1)) {
                    t->Unlink();
                    InsertTask(t, 0);
                }
            } else if (Task* t = GetTask(0)) {
                t->Unlink();
                t->Free();
            }
        }
    });
    std::thread walker([&done] {
        while (!done) {
            // Taken anew in each round. While it lives, each task in it must keep its source and
            // its slot, even after the remover has freed it.
            QueueSnapshot queue;
            for (Task* t : queue.tasks()) {
                EXPECT_GT(std::strlen(t->source.str()), 0u);
                EXPECT_NE(0u, t->flags & TaskInUse);
            }
        }
    });
    // The adder has to end before done is set. Otherwise the remover could find the queue empty
    // and stop while tasks were still coming in.
    adder.join();
    done = true;
    remover.join();
    walker.join();
    ClearQueue();
    EXPECT_EQ(0, Count()) << "every slot came back: no hold was lost";
}

}  // namespace

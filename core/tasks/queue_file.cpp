/*
 * Saves the task queue as XML and loads it again. Field tables pair element names with members,
 * and the same tables serve writing and reading, so both directions stay in step. Loading fills
 * table slots while there are any; items left over are kept as XML copies in a waiting document,
 * which the next save appends after the queued tasks. That document is shared by load, save and
 * reset, and is used under its mutex.
 */
#include "core/tasks/queue_file.h"

#include "core/host/damaged_files.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task_queue.h"
#include "core/tasks/xml_fields.h"
#include "kzcommon/cxml.h"
#include "kzcommon/file_utils.h"

#include <mutex>

namespace {

// Items that found the task table full: written back after the queue, so that
// they come back once there is room.
std::mutex g_waitingMutex;
// Callers hold g_waitingMutex while they use the document.
pugi::xml_document& WaitingItems() {
    static pugi::xml_document items;
    return items;
}

// "file" must stay the first entry: ReadItemFields skips entry 0, because AllocTask has already
// been given the source path.
const XmlField<Task> kMainFields[] = {
    {"file", &Task::source},
    {"flags", &Task::flags},
    {"state", &Task::state},
    {"destfile", &Task::destFile},
    {"alias", &Task::alias},
    {"subtitle", &Task::subtitle},
    {"audiofile", &Task::audioFile},
    {"group", &Task::group},
    {"preset", &Task::preset},
    {"size", &Task::size},
    {"duration", &Task::duration},
    {"begin", &Task::begin},
    {"end", &Task::end},
    {"discroot", &Task::discRoot},
    {"track", &Task::track},
    {"chapter", &Task::chapter},
    {"vid", &Task::vid},
    {"aid", &Task::aid},
};

const XmlField<Task> kContainerFields[] = {
    {"format", &Task::container}, {"overhead", &Task::overhead}, {"bitrate", &Task::bitrate}};

const XmlField<AudioStreamInfo> kAudioFields[] = {
    {"id", &AudioStreamInfo::id},
    {"codec", &AudioStreamInfo::codec},
    {"bitrate", &AudioStreamInfo::bitrate},
    {"bitratemode", &AudioStreamInfo::bitrateMode},
    {"channels", &AudioStreamInfo::channels},
    {"samplerate", &AudioStreamInfo::sampleRate},
    {"samplebits", &AudioStreamInfo::sampleBits},
    {"delay", &AudioStreamInfo::delay},
};

const XmlField<VideoStreamInfo> kVideoFields[] = {
    {"id", &VideoStreamInfo::id},
    {"format", &VideoStreamInfo::format},
    {"codec", &VideoStreamInfo::codec},
    {"bitrate", &VideoStreamInfo::bitrate},
    {"width", &VideoStreamInfo::width},
    {"height", &VideoStreamInfo::height},
    {"fps_num", &VideoStreamInfo::fpsNum},
    {"fps_den", &VideoStreamInfo::fpsDen},
    {"dar_num", &VideoStreamInfo::darNum},
    {"dar_den", &VideoStreamInfo::darDen},
    {"scan_mode", &VideoStreamInfo::scanMode},
    {"flags", &VideoStreamInfo::flags},
};

const XmlField<Task> kTagFields[] = {
    {"title", &Task::title},       {"artist", &Task::artist}, {"album", &Task::album},     {"year", &Task::year},
    {"track", &Task::trackNumber}, {"genre", &Task::genre},   {"comment", &Task::comment},
};

const XmlField<Task> kTargetFields[] = {
    {"size", &Task::targetSize},   {"ratio", &Task::targetRatio},   {"split", &Task::split},
    {"width", &Task::targetWidth}, {"height", &Task::targetHeight}, {"fps_num", &Task::fpsNum},
    {"fps_den", &Task::fpsDen},
};

const XmlField<Task> kCropFields[] = {
    {"left", &Task::cropLeft}, {"top", &Task::cropTop}, {"width", &Task::cropWidth}, {"height", &Task::cropHeight}};

bool HasCrop(const Task& task) { return task.cropLeft || task.cropTop || task.cropWidth || task.cropHeight; }

// Compares with the defaults of Task, where the ratio is 1.0 and the rest 0, so a task without
// target settings gets no "target" element. The crop counts here because its element is nested in
// "target" and would otherwise be lost.
bool HasTarget(const Task& task) {
    return task.targetSize || task.targetRatio != 1.0f || task.split || HasCrop(task) || task.targetWidth ||
           task.targetHeight || task.fpsNum || task.fpsDen;
}

// Writes a record's table into a new child element and returns to the parent.
template <class Record>
void WriteSection(const char* name, const Record& record, XmlFieldTable<Record> table, CXML& document) {
    document.addChild(name);
    WriteXmlFields(record, table, document);
    document.goParent();
}

// Expects the cursor on the element to test, and is used both before a slot is taken and before an
// item is put aside to wait.
bool IsQueueItem(const CXML& document) {
    return document.isMatched("item") && document.getChildCount() > 0 && document.getNodeValueByName("file");
}

// The states of a run that was cut off load as Ready.
TaskState LoadedState(TaskState state) {
    // No run survives a restart, so a task saved as Encoding would otherwise stay in a state that
    // nothing is going to end. Paused, Splitting and the finished states are kept as saved.
    switch (state) {
        case TaskState::Encoding:
        case TaskState::Stopping:
        case TaskState::Skipping:
        case TaskState::Finishing:
            return TaskState::Ready;
        default:
            return state;
    }
}

// Fills a newly allocated task from the item under the cursor. The main fields come first, then
// the child elements in file order; each "audio" or "video" element adds one stream, so the
// streams keep their saved order.
void ReadItemFields(Task& task, CXML& document) {
    XmlNode item = document.getCurrent();
    ReadXmlFields(task, std::span(kMainFields).subspan(1), document);
    // The flags may just have come from the file, so the slot's mark is set whatever the file
    // says; without it the slot would count as free.
    task.flags |= TaskInUse;
    task.state = LoadedState(task.state);
    for (XmlNode child = item.first_child(); child; child = child.next_sibling()) {
        // Each round places the cursor anew, so it does not matter where the reading of the
        // previous child left it.
        document.setCurrent(child);
        if (document.isMatched("container")) {
            ReadXmlFields(task, kContainerFields, document);
        } else if (document.isMatched("audio")) {
            ReadXmlFields(task.audioStreams.emplace_back(), kAudioFields, document);
        } else if (document.isMatched("video")) {
            VideoStreamInfo& video = task.videoStreams.emplace_back();
            ReadXmlFields(video, kVideoFields, document);
            // The pixel aspect is not in the field table, so it is worked out again from the size
            // and display aspect just read.
            video.UpdatePixelAspect();
        } else if (document.isMatched("tags")) {
            ReadXmlFields(task, kTagFields, document);
            task.flags |= TaskHasTags;
        } else if (document.isMatched("target")) {
            ReadXmlFields(task, kTargetFields, document);
            if (document.findChildNode("crop")) ReadXmlFields(task, kCropFields, document);
        }
    }
    // Saved flags can claim stream information although the item has no stream elements; the flag
    // must not outlive the lists.
    if (task.audioStreams.empty() && task.videoStreams.empty()) task.flags &= ~uint32_t(TaskHasStreams);
    document.setCurrent(item);
}

}  // namespace

// Optional sections are written only when they hold something. Each addChild is paired with a
// goParent, so that the next item lands beside this one and not inside it.
void WriteQueueItem(const Task& task, CXML& document) {
    document.addChild("item");
    WriteXmlFields(task, kMainFields, document);
    if (task.container) WriteSection("container", task, kContainerFields, document);
    for (const AudioStreamInfo& audio : task.audioStreams) WriteSection("audio", audio, kAudioFields, document);
    for (const VideoStreamInfo& video : task.videoStreams) WriteSection("video", video, kVideoFields, document);
    if (task.flags & TaskHasTags) WriteSection("tags", task, kTagFields, document);
    if (HasTarget(task)) {
        document.addChild("target");
        WriteXmlFields(task, kTargetFields, document);
        if (HasCrop(task)) WriteSection("crop", task, kCropFields, document);
        document.goParent();
    }
    document.goParent();
}

Task* ReadQueueItem(CXML& document) {
    // Checked before AllocTask, so that an unusable element takes no slot.
    if (!IsQueueItem(document)) return nullptr;
    Task* task = AllocTask(document.getNodeValueByName("file"));
    if (task) ReadItemFields(*task, document);
    return task;
}

void ForgetWaitingQueueItems() {
    std::lock_guard<std::mutex> lock(g_waitingMutex);
    WaitingItems().reset();
}

int SaveQueue(const char* path) {
    CXML document;
    document.New("1.0", "queue");
    bool removeDone = GetPrefInt("overall.task.removeDone") != 0;
    QueueSnapshot queue;
    for (const Task* task : queue.tasks())
        if (!removeDone || task->state != TaskState::Done) WriteQueueItem(*task, document);
    // Counts the queued tasks, including Done ones left out above. With three tasks, one of them
    // Done and left out, and two waiting items, four items are written and 5 is returned.
    int count = static_cast<int>(queue.tasks().size());
    {
        std::lock_guard<std::mutex> lock(g_waitingMutex);
        for (XmlNode item = WaitingItems().first_child(); item; item = item.next_sibling()) {
            // The cursor is back on the root after WriteQueueItem, so the copies become siblings
            // of the items written above.
            document.getCurrent().append_copy(item);
            ++count;
        }
    }
    if (count == 0) {
        if (FileExist(path)) RemoveFile(path, 0);
        return 0;
    }
    return document.Save(path, "utf-8") == 0 ? count : -1;
}

int LoadQueue(const char* path) {
    CXML document;
    XmlDamage damage;
    int opened = document.Open(path, &damage);
    bool isQueue = opened == 0 && document.isMatched("queue");
    // Must come before the return below, so that a file that parses but has another root is kept
    // too. A file that fails to open without being damaged is left alone.
    if (damage.damaged || (opened == 0 && !isQueue)) KeepDamagedFile(path);
    if (!isQueue) return 0;
    Logger logger("queue");
    int position = 0;
    int waiting = 0;
    // Walks by node and not by cursor, because reading an item moves the cursor.
    for (XmlNode child = document.goChild(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // Counts elements only, from 1, so the logged position matches the item's place among the
        // elements.
        ++position;
        // Only the last element can be cut off; the damaged file keeps it.
        if (damage.IsCutOff(child)) break;
        document.setCurrent(child);
        // Tested before the free slots, so that an unusable element is logged and never put among
        // the waiting items.
        if (!IsQueueItem(document)) {
            logger.LogMessageFormat("queue_item_skipped", static_cast<long long>(position));
            continue;
        }
        // Null here means no room, since the item has already passed IsQueueItem; it covers both a
        // full table and an AllocTask that finds no slot.
        Task* task = FreeTaskSlots() > 0 ? ReadQueueItem(document) : nullptr;
        if (task) {
            AppendTask(task);
            continue;
        }
        // Held for one item at a time, not during AllocTask or AppendTask.
        std::lock_guard<std::mutex> lock(g_waitingMutex);
        WaitingItems().append_copy(child);
        ++waiting;
    }
    if (waiting) logger.LogMessageFormat("queue_items_waiting", static_cast<long long>(waiting), 1);
    return 0;
}

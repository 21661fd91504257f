// The command builder: a template of the codec definitions, walked element by
// element, becomes a Windows-style command line. Every value it writes is
// quoted or escaped so that the splitter (platform/command_line.h) hands the
// tool exactly that value.
#include "core/job/audio_encoder.h"
#include "core/tools/codec_defs.h"
#include "core/tools/encoder.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_values.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "core/job/variables.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <strings.h>

#include <cstring>
#include <string_view>

namespace {

// ':' and '=' join a text to the argument before it, and so does '/' when it
// opens a switch ("/q"). A path ("/dev/null", "/tmp/x") is never joined: on
// this system it is an argument of its own.
const char* SeparatorOf(const char* text) {
    if (text[0] == ':' || text[0] == '=') return "";
    if (text[0] == '/' && !std::strchr(text + 1, '/')) return "";
    // An empty text ends here too and gets the blank.
    return " ";
}

bool IsTrue(const char* text) { return text && strcasecmp(text, "true") == 0; }

// An odd count means that the text ends inside an open quote; WriteVariable asks this of a prefix.
int CountQuotes(const char* text) {
    int n = 0;
    for (; *text; ++text) n += *text == '"';
    return n;
}

// The job's audio format, else the first audio stream's, else the fallback.
int TaskChannels(const Task* task) {
    if (task && task->job) return static_cast<int>(task->job->audioFormat.channels);
    if (task && !task->audioStreams.empty()) return task->audioStreams[0].channels;
    return 2;
}

int TaskSampleRate(const Task* task) {
    if (task && task->job) return static_cast<int>(task->job->audioFormat.sampleRate);
    if (task && !task->audioStreams.empty()) return task->audioStreams[0].sampleRate;
    return 44100;
}

// An "arg" element with a "key": an option taken from a preference.
void WriteKeyArgument(CXML& document, const char* key, std::string& out) {
    const char* fallback = document.getAttribute("default");
    const char* prefix = document.getAttribute("prefix");
    const char* postfix = document.getAttribute("postfix");
    const char* ratio = document.getAttribute("ratio");
    const char* text = document.getNodeValue();
    const char* option = text ? text : "";
    const char* separator = SeparatorOf(option);
    if (prefix) {
        // The separator chosen from the prefix is used again before the option. The prefix is
        // written before the value is known, so it stays even when the value equals the default
        // and the option is left out.
        separator = SeparatorOf(prefix);
        out.append(separator).append(prefix);
    }
    Prefs& prefs = ThePrefs();
    const PrefNode* node = prefs.Lookup(key);
    if (!node) return;
    const std::string valueText = prefs.GetValueString(key);
    if (ratio) {
        const double factor = ParseLeadingDouble(ratio);
        if (node->type == PrefType::Int || node->type == PrefType::Enum) {
            int64_t value = LoadInt(node);
            // The default is compared with the stored value, before scaling: with default 5 and
            // ratio 10, a stored 5 writes nothing and a stored 7 writes the option with 70.
            if (!fallback || value != ParseLeadingInt64(fallback))
                out.append(separator).append(option).append(FormatGeneral(static_cast<double>(value) * factor, 6));
        } else if (node->type == PrefType::Float) {
            float value = LoadFloat(node);
            // The default is narrowed to float for the comparison. As a double, 0.1 differs from
            // the float 0.1, and an unchanged preference would be written.
            if (!fallback || value != static_cast<float>(ParseLeadingDouble(fallback)))
                out.append(separator).append(option).append(FormatGeneral(value * factor, 6));
        } else if (!fallback || valueText != fallback) {
            out.append(separator);
            if (!valueText.empty()) out += QuoteArgument(valueText);
        }
    } else if (!fallback || valueText != fallback) {
        const PrefOption pair[] = {{key, option}, {nullptr, nullptr}};
        out += prefs.BuildOptions(pair, separator);
    }
    if (postfix) out += postfix;
}

// A "var" element: a blank, the prefix, the task's variable and the postfix.
// A value inside the prefix's opening quote is escaped for that place; a
// value outside quotes is quoted when it needs it, so it stays one argument.
void WriteVariable(Task* task, CXML& document, std::string& out) {
    const char* name = document.getAttribute("name");
    if (!name) return;
    const char* prefix = document.getAttribute("prefix", "");
    const char* postfix = document.getAttribute("postfix", "");
    std::string value = GetVariable(task, task->job, name);
    out.append(" ").append(prefix);
    // A list goes in untouched, since quoting it as a whole would fuse its items into one
    // argument. Otherwise a prefix such as -o" leaves a quote open and the value is escaped for
    // that place. Whether the postfix closes the quote at once matters for a value ending in a
    // backslash, which would otherwise escape the closing quote.
    if (IsQuotedListVariable(name)) out += value;
    else if (CountQuotes(prefix) % 2 == 1) out += EscapeInsideQuotes(value, postfix[0] == '"');
    else out += QuoteArgument(value);
    out += postfix;
}

}  // namespace

// Walks the element at the document's cursor and the siblings after it, and calls itself for the
// branches of conditions. Besides appending to out, the walk changes the encoder: extname sets its
// extension, while input elements and tagging tests add bits to flags. Bits are only added here,
// never cleared.
void CEncoder::BuildCommandLine(Task* task, CXML& document, std::string& out) {
    const XmlNode first = document.getCurrent();
    for (XmlNode element = first; element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element) continue;
        // The helpers read attributes and text at the document's cursor, not from element, so it
        // has to move first.
        document.setCurrent(element);
        const std::string_view tag = element.name();
        if (tag == "arg") {
            if (const char* key = document.getAttribute("key")) {
                WriteKeyArgument(document, key, out);
            } else {
                const char* text = document.getNodeValue();
                // Literal text is written as it stands, so one element may hold several arguments
                // or quotes of its own.
                out.append(SeparatorOf(text ? text : "")).append(text ? text : "");
                if (const char* postfix = document.getAttribute("postfix")) out += postfix;
            }
        } else if (tag == "var") {
            // Without a task the variables are left out and the rest of the line is still built.
            if (task) WriteVariable(task, document, out);
        } else if (tag == "if" || tag == "ifnot") {
            // The comparison serves both tags: "if" enters on a true condition, "ifnot" on a false
            // one. The cursor goes down to the children only after the test, which needs it on the
            // condition itself.
            if (TestCondition(task, document) == (tag == "if") && document.goChild()) {
                BuildCommandLine(task, document, out);
            }
        } else if (tag == "extname") {
            const char* text = document.getNodeValue();
            // A later extname replaces an earlier one, so one in a taken branch overrides a
            // general one before it.
            extension = text ? text : "";
        } else if (tag == "path") {
            const char* path = GetXmlValueText(document);
            // No separator goes before the path, which suits its place at the start of the line.
            if (*path) out += QuoteArgument(path);
        } else if (tag == "input") {
            const char* type = document.getAttribute("type", "");
            if (std::strcmp(type, "pcm") == 0) flags |= RawPcm;
            else if (std::strcmp(type, "file") == 0) flags |= ReadsSource;
        }
    }
    // Puts the cursor back where the caller had it.
    document.setCurrent(first);
}

// The attributes are tried in this order and the first one present decides. Preference, channel
// and single-rate tests leave a signed difference for expr to judge; the others return at once and
// ignore expr.
bool CEncoder::TestCondition(Task* task, CXML& document) {
    long long difference = 0;
    if (const char* key = document.getAttribute("test")) {
        // With a value the texts are compared, so "10" sorts before "9". Without one the number is
        // measured against -1: a preference of -1 gives 0 and passes when there is no expr, and 0
        // gives 1. Widening before the addition keeps the largest int from overflowing.
        if (const char* value = document.getAttribute("value"))
            difference = std::strcmp(ThePrefs().GetValueString(key).c_str(), value);
        else
            difference = static_cast<long long>(GetPrefInt(key)) + 1;
    } else if (const char* channels = document.getAttribute("channels")) {
        difference = TaskChannels(task) - ParseLeadingInt(channels);
    } else if (const char* rates = document.getAttribute("samplerate")) {
        const int rate = TaskSampleRate(task);
        if (const char* tilde = std::strchr(rates, '~')) {
            const int low = ParseLeadingInt(rates), high = ParseLeadingInt(tilde + 1);
            // The lower bound is exclusive and the upper inclusive, so adjoining ranges do not
            // overlap: "24000~48000" takes 48000 but not 24000. An upper bound of 0 means no
            // limit.
            return low < rate && (high == 0 || rate <= high);
        }
        difference = rate - ParseLeadingInt(rates);
    } else if (const char* tagging = document.getAttribute("tagging")) {
        const bool tagged = task && GetPrefInt("overall.output.tag") && (task->flags & TaskHasTags);
        // The test itself shows that the template deals with tags, so the bit is set whichever way
        // it comes out.
        if (task) flags |= TagsItself;
        return IsTrue(tagging) == tagged;
    } else if (const char* stdinText = document.getAttribute("stdin")) {
        const TranscodeJob* job = task ? task->job : nullptr;
        // Without a job nothing is fed, so a stdin text of "false" holds then.
        const bool fed = job && (job->videoEnabled || job->audioSourceType != AudioSourceDefault);
        return IsTrue(stdinText) == fed;
    } else if (const char* codec = document.getAttribute("source_acodec")) {
        return task && !task->audioStreams.empty() && task->audioStreams[0].codec.get() &&
               std::strcmp(task->audioStreams[0].codec.get(), codec) == 0;
    }
    const char* expr = document.getAttribute("expr");
    // Without expr the condition asks for equality. Otherwise its first character decides: 6
    // channels tested against 2 leave 4, which passes for ">".
    if (!expr) return difference == 0;
    if (expr[0] == '<') return difference < 0;
    if (expr[0] == '>') return difference > 0;
    return false;
}

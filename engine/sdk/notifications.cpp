/*
 * Keeps notification channels and pending notifications in memory and mirrors them to one JSON
 * file. The constructor reads the file once; from then on the members are the truth, and each
 * accepted change writes the whole state back through Save. Load sorts bad content into two
 * levels: a file that is malformed as a whole leaves the service empty, while a bad entry is
 * skipped alone, and either way the file is copied aside before a later save replaces it. A
 * channel must be known before Send accepts a notification for it.
 */
#include "engine/sdk/notifications.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/json/json_writer.hpp"
#include "engine/log/log.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

// Read with nlohmann's JSON value, written with our writer in the order the fields have always
// had (one JSON flavour in the web build instead of two).
using Json = nlohmann::json;

// The file holds a channel or two and the reminders pending, a few hundred bytes each (the game
// keeps one); a file this large was not written by this service.
constexpr size_t kMaxFileBytes = 256 * 1024;
constexpr NotificationImportance kImportances[] = {
    NotificationImportance::None, NotificationImportance::Min, NotificationImportance::Low,
    NotificationImportance::Default, NotificationImportance::High};

// A value as it appears in the file, cut short so one huge string cannot flood the log. JSON's
// notation escapes control characters and parsed text is valid UTF-8, so the cut is made at a
// character boundary and the rest needs no escaping.
std::string Shown(const Json& value) {
    // The replace handler substitutes invalid UTF-8 instead of throwing, so building a warning
    // cannot itself fail on odd text.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr size_t kMaxShown = 60;
    if (text.size() <= kMaxShown) return text;
    // Steps back over continuation bytes (10xxxxxx). If a two-byte character sits at bytes 59 and
    // 60, text[60] is a continuation byte, so cut becomes 59 and the character is dropped whole.
    size_t cut = kMaxShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// An empty result means there is nowhere to store anything: the constructor then skips Load and
// Save returns at once, so the service still works, but in memory only.
std::filesystem::path FileIn(const std::filesystem::path& directory) {
    if (!directory.empty()) return directory / DesktopNotifications::kFileName;
    try {
        return DataDirectory() / DesktopNotifications::kFileName;
    } catch (const std::exception& failure) {
        Log::Warning(std::string("notifications: no data directory, nothing is kept: ") +
                     EscapeForLog(failure.what(), 300));
        return {};
    }
}

// Reads the fields of one entry, remembering the first field that is wrong.
class EntryReader {
  public:
    // A non-object entry is recorded as a problem here, which makes Field return null for every
    // key, so at() is never reached on it.
    EntryReader(const Json& entry, std::string where) : entry_(entry), where_(std::move(where)) {
        if (!entry_.is_object()) problem_ = where_ + " is " + Shown(entry_) + ", not an object";
    }

    // A missing or null field gives an empty string and no problem; a caller that needs the text
    // must check for that itself, as Load does for a channel's id. Only a value of another type is
    // a problem.
    std::string Text(const char* key) {
        const Json* value = Field(key);
        if (!value) return {};
        if (value->is_string()) return value->get<std::string>();
        Fail(key, *value, "text");
        return {};
    }
    // nullopt without a problem is possible only for an optional field that is absent or null. A
    // number written as 5.0 is stored as floating point and is refused, even though its value is
    // whole.
    std::optional<int64_t> Integer(const char* key, bool required) {
        const Json* value = Field(key);
        if (!value) {
            // Field also returns null once a problem exists, so without this check the first, real
            // problem would be overwritten by a false "has no field".
            if (required && problem_.empty()) {
                problem_ = where_ + " has no field '" + key + "'";
            }
            return std::nullopt;
        }
        if (value->is_number_integer()) return value->get<int64_t>();
        Fail(key, *value, "a whole number");
        return std::nullopt;
    }
    // Reads through Text, so a value of the wrong type is a problem that drops the channel, while
    // an unknown name only warns. A missing field gives Default silently.
    NotificationImportance Importance(const char* key) {
        const std::string name = Text(key);
        for (NotificationImportance importance : kImportances) {
            if (name == ImportanceName(importance)) return importance;
        }
        if (!name.empty() && problem_.empty()) {
            // Not worth dropping the channel for: it is registered again at every start.
            Log::Warning("notifications: " + where_ + " field '" + key + "' is \"" +
                         EscapeForLog(name) +
                         "\", not one of none, min, low, default, high; using default");
        }
        return NotificationImportance::Default;
    }

    const std::string& Problem() const { return problem_; }

  private:
    // Treats null like an absent field, and stops all reading after the first problem.
    const Json* Field(const char* key) const {
        if (!problem_.empty() || !entry_.contains(key)) return nullptr;
        const Json& value = entry_.at(key);
        return value.is_null() ? nullptr : &value;
    }
    void Fail(const char* key, const Json& value, const char* expected) {
        if (problem_.empty()) {
            problem_ = where_ + " field '" + key + "' is " + Shown(value) + ", not " + expected;
        }
    }

    // Held by reference, so the JSON document must stay alive and unchanged while the reader is in
    // use; Load makes a new reader for each entry.
    const Json& entry_;
    std::string where_;
    std::string problem_;
};

}  // namespace

// These names are also the stored form: Save writes them and EntryReader::Importance matches
// against them. Changing one would make channels saved under the old name load as default. The
// return after the switch covers a value outside the enumerators.
std::string_view ImportanceName(NotificationImportance importance) {
    switch (importance) {
        case NotificationImportance::None:
            return "none";
        case NotificationImportance::Min:
            return "min";
        case NotificationImportance::Low:
            return "low";
        case NotificationImportance::Default:
            return "default";
        case NotificationImportance::High:
            return "high";
    }
    return "default";
}

DesktopNotifications::DesktopNotifications(Engine&, std::filesystem::path directory)
    : file_(FileIn(directory)) {
    if (!file_.empty()) Load();
}

void DesktopNotifications::Load() {
    RemoveStaleTemporaries(file_);
    std::string bytes;
    std::vector<std::string> problems;
    bool wholeFileBad = false;
    Json doc;
    // A missing file is a normal first start and returns silently. Other read errors warn and stop
    // here, except an oversized file, which goes on as a problem so that it is copied aside.
    if (std::error_code error = ReadWholeFile(file_, kMaxFileBytes, bytes)) {
        if (error == std::errc::no_such_file_or_directory) return;
        if (error != std::errc::file_too_large) {
            Log::Warning("notifications: cannot read " + QuotedPath(file_) + ": " +
                         error.message() + "; starting with no pending notifications");
            return;
        }
        problems.push_back("is larger than " + std::to_string(kMaxFileBytes) +
                           " bytes, the cap for a notifications file, and was not read");
    }
    // An oversized file left nothing to parse. An empty file does get here and fails as invalid
    // JSON.
    if (problems.empty()) {
        try {
            doc = Json::parse(std::string_view(bytes));
            if (!doc.is_object()) {
                problems.push_back(std::string("holds ") + doc.type_name() + ", not an object");
            }
        } catch (const Json::exception& failure) {
            // The parser's message quotes the bytes it stopped at, which may be anything.
            problems.push_back("is not valid JSON: " + EscapeForLog(failure.what(), 200));
        }
    }
    for (const char* list : {"channels", "pending"}) {
        // The contains test must come first: operator[] on a non-const object inserts a missing
        // key as null, which would then be reported as not a list.
        if (problems.empty() && doc.contains(list) && !doc[list].is_array()) {
            problems.push_back(std::string("field '") + list + "' is " + Shown(doc[list]) +
                               ", not a list");
        }
    }
    // Fixed before the entry loops add to the same list, because it decides whether entries are
    // read at all and how each warning ends.
    wholeFileBad = !problems.empty();

    if (!wholeFileBad) {
        for (size_t i = 0; doc.contains("channels") && i < doc["channels"].size(); ++i) {
            EntryReader read(doc["channels"][i], "channels[" + std::to_string(i) + "]");
            // A braced list is evaluated left to right, so the problem reported is the first bad
            // field in this order.
            NotificationChannel channel{read.Text("id"), read.Text("name"),
                                        read.Importance("importance"), read.Text("description")};
            if (!read.Problem().empty()) {
                problems.push_back(read.Problem());
            } else if (channel.id.empty()) {
                problems.push_back("channels[" + std::to_string(i) + "] has no field 'id'");
            } else {
                channels_.push_back(std::move(channel));
            }
        }
        for (size_t i = 0; doc.contains("pending") && i < doc["pending"].size(); ++i) {
            EntryReader read(doc["pending"][i], "pending[" + std::to_string(i) + "]");
            PendingNotification p;
            const std::optional<int64_t> id = read.Integer("id", true);
            p.channelId = read.Text("channel");
            p.notification.title = read.Text("title");
            p.notification.text = read.Text("text");
            p.notification.smallIcon = read.Text("smallIcon");
            p.notification.largeIcon = read.Text("largeIcon");
            const std::optional<int64_t> fireTime = read.Integer("fireTime", true);
            p.notification.repeatIntervalSeconds = read.Integer("repeatSeconds", false);
            // Past this check both id and fireTime hold a value, since a required integer that is
            // missing or mistyped always leaves a problem. The dereferences below depend on that.
            if (!read.Problem().empty()) {
                problems.push_back(read.Problem());
                continue;
            }
            // Checked as 64 bits before the cast; with a 32-bit int, 4294967297 would otherwise
            // narrow to 1. Zero is refused because Send returns it to mean no notification.
            if (*id < 1 || *id > std::numeric_limits<int>::max()) {
                problems.push_back("pending[" + std::to_string(i) + "] field 'id' is " +
                                   std::to_string(*id) + ", not a positive id");
                continue;
            }
            p.id = static_cast<int>(*id);
            p.notification.fireTimeUtcSeconds = *fireTime;
            nextId_ = std::max(nextId_, p.id + 1);
            pending_.push_back(std::move(p));
        }
        // The stored counter may only raise nextId_. With pending ids 3 and 7 it is already 8, so
        // a stored 5 is ignored and a stored 12 is taken. After CancelAll the list is empty and
        // only this value keeps old ids from being handed out again.
        if (doc.contains("nextId") && doc["nextId"].is_number_integer()) {
            const int64_t stored = doc["nextId"].get<int64_t>();
            if (stored > nextId_ && stored <= std::numeric_limits<int>::max()) {
                nextId_ = static_cast<int>(stored);
            }
        }
    }
    if (problems.empty()) return;

    // The next save replaces the file, so whatever could not be read is kept beside it.
    std::error_code copyError;
    // One copy serves all problems, and its outcome is appended to each warning. A failed copy is
    // reported but does not stop the service.
    const std::filesystem::path copy = CopyAside(file_, copyError);
    const std::string kept = copy.empty() ? "; could not keep a copy: " + copyError.message()
                                          : "; a copy is kept as " + QuotedPath(copy);
    for (const std::string& problem : problems) {
        Log::Warning(
            "notifications: " + QuotedPath(file_) + " " + problem +
            (wholeFileBad ? "; starting with no pending notifications" : "; entry skipped") + kept);
    }
}

// Writes the full state, so a failed save is only logged and the next successful one catches up.
void DesktopNotifications::Save() const {
    if (file_.empty()) return;
    json::Writer doc(2);
    doc.BeginObject().Key("nextId").Integer(nextId_).Key("channels").BeginList();
    for (const NotificationChannel& c : channels_) {
        doc.BeginObject().Key("id").Text(c.id).Key("name").Text(c.name);
        doc.Key("importance").Text(ImportanceName(c.importance));
        doc.Key("description").Text(c.description).EndObject();
    }
    doc.EndList().Key("pending").BeginList();
    for (const PendingNotification& p : pending_) {
        doc.BeginObject().Key("id").Integer(p.id).Key("channel").Text(p.channelId);
        doc.Key("title").Text(p.notification.title).Key("text").Text(p.notification.text);
        doc.Key("smallIcon").Text(p.notification.smallIcon);
        doc.Key("largeIcon").Text(p.notification.largeIcon);
        doc.Key("fireTime").Integer(p.notification.fireTimeUtcSeconds);
        // Left out when there is no repeat; Load reads the absent field back as nullopt.
        if (p.notification.repeatIntervalSeconds) {
            doc.Key("repeatSeconds").Integer(*p.notification.repeatIntervalSeconds);
        }
        doc.EndObject();
    }
    doc.EndList().EndObject();
    std::string failedStep;
    const std::string bytes = doc.Result() + "\n";
    if (std::error_code error = WriteFileAtomically(file_, bytes, failedStep)) {
        Log::Warning("notifications: cannot save " + QuotedPath(file_) + ": " +
                     EscapeForLog(failedStep, 300) + ": " + error.message());
    }
}

// The pointer goes into channels_, so adding a channel can invalidate it; use it at once and do
// not keep it.
NotificationChannel* DesktopNotifications::FindChannel(const std::string& id) {
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const NotificationChannel& c) { return c.id == id; });
    return it == channels_.end() ? nullptr : &*it;
}

// nextId_ is not reset, so ids given out earlier stay unique.
void DesktopNotifications::CancelAll() {
    pending_.clear();
    Log::Info("notifications: all cancelled");
    Save();
}

void DesktopNotifications::RegisterChannel(NotificationChannel channel) {
    if (channel.id.empty()) {
        Log::Warning("notifications: RegisterChannel needs a channel id (channel name \"" +
                     EscapeForLog(channel.name) + "\")");
        return;
    }
    if (NotificationChannel* known = FindChannel(channel.id)) {
        // Registering an identical channel again, as happens at every start, costs no file write.
        if (*known == channel) return;
        *known = std::move(channel);
    } else {
        Log::Info("notifications: channel " + EscapeForLog(channel.id) + " registered");
        channels_.push_back(std::move(channel));
    }
    Save();
}

int DesktopNotifications::Send(Notification notification, std::string channelId) {
    if (!FindChannel(channelId)) {
        Log::Warning("notifications: Send \"" + EscapeForLog(notification.title) +
                     "\" to channel '" + EscapeForLog(channelId) +
                     "', which is not registered; notification dropped");
        return 0;
    }
    // A zero or negative interval costs the notification its repeat, not its place in the list.
    if (notification.repeatIntervalSeconds && *notification.repeatIntervalSeconds <= 0) {
        Log::Warning("notifications: Send \"" + EscapeForLog(notification.title) +
                     "\": repeat interval " + std::to_string(*notification.repeatIntervalSeconds) +
                     " s is not positive; sent without repeat");
        notification.repeatIntervalSeconds.reset();
    }
    // Taken only after the checks, so a refused call uses up no id.
    const int id = nextId_++;
    // Logged before the push below, which moves the title and channel id away.
    Log::Info("notifications: " + std::to_string(id) + " \"" + EscapeForLog(notification.title) +
              "\" scheduled on " + EscapeForLog(channelId) + " for " +
              std::to_string(notification.fireTimeUtcSeconds));
    pending_.push_back({id, std::move(channelId), std::move(notification)});
    Save();
    return id;
}

}  // namespace engine

/*
 * Loads the installation's device id from its file or makes a new one, and gives file-based
 * devices their shared answers. LoadOrMakeDeviceId reads first; a missing, oversized, malformed or
 * unreadable file leads to a fresh id, which it then tries to save. Failures along the way are
 * logged and not passed on, so the caller gets an id even when nothing could be stored.
 * DeviceWithIdFile caches that id, so the file work is done once per object.
 */
#include "engine/platform/device_id_file.hpp"

#include <unistd.h>

#include <random>
#include <system_error>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/platform/device.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

// 32 hex digits and a newline, with room to spare for the corruption we want to recognise.
constexpr size_t kMaxIdFileBytes = 64;

std::string NewDeviceId() {
    unsigned char bytes[16];
    // getentropy: the kernel's random bytes, or the browser's crypto.getRandomValues.
    const bool filled = getentropy(bytes, sizeof bytes) == 0;
    // When getentropy fails, every byte is drawn again from std::random_device, so a partly filled
    // buffer is not used.
    if (!filled) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3a becomes "3a". Sixteen bytes give the 32 digits that
        // IsDeviceId demands when the file is read back.
        id += kHex[b >> 4];
        id += kHex[b & 0x0f];
    }
    return id;
}

// The id identifies this installation to the publisher, so only its owner may read it. A new
// file is written 0600; one that an older build or a copy left readable by others is tightened.
void KeepPrivate(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
    std::error_code error;
    const fs::perms mode = fs::status(file, error).permissions();
    // Without a readable mode there is nothing to compare, and a file that is already 0600 needs
    // no change.
    if (error || mode == kPrivate) return;
    // `replace` sets exactly these bits, so group and other access is removed, not merely left
    // alone.
    fs::permissions(file, kPrivate, fs::perm_options::replace, error);
    if (error) {
        Log::Warning("cannot make device id file " + QuotedPath(file) +
                     " private (mode 0600): " + error.message());
    }
}

}  // namespace

std::string LoadOrMakeDeviceId(std::filesystem::path directory) {
    try {
        // Only an empty argument asks for the data directory. An exception from that lookup is
        // caught here and leaves an unsaved id.
        if (directory.empty()) directory = EnsureDataDirectory();
    } catch (const std::exception& failure) {
        Log::Warning("no data directory for the device id (" + EscapeForLog(failure.what(), 300) +
                     "); the id lasts for this run only");
        return NewDeviceId();
    }
    const std::filesystem::path file = directory / kDeviceIdFileName;
    RemoveStaleTemporaries(file);

    std::string bytes;
    const std::error_code readError = ReadWholeFile(file, kMaxIdFileBytes, bytes);
    if (!readError) {
        std::string_view text = bytes;
        // The file is written with one trailing newline, which is not part of the id. Only one is
        // removed, so a second newline or a carriage return makes the text fail the check below.
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (IsDeviceId(text)) {
            KeepPrivate(file);
            return std::string(text);
        }
        Log::Warning("device id file " + QuotedPath(file) +
                     " does not hold 32 lower-case hex digits; replacing it with a new id");
    } else if (readError == std::errc::file_too_large) {
        Log::Warning("device id file " + QuotedPath(file) + " is larger than " +
                     std::to_string(kMaxIdFileBytes) +
                     " bytes, the cap for a device id file; replacing it with a new id");
    } else if (readError != std::errc::no_such_file_or_directory &&
               readError != std::errc::not_a_directory) {
        Log::Warning("cannot read device id file " + QuotedPath(file) + ": " + readError.message() +
                     "; making a new id");
    }

    std::string id = NewDeviceId();
    std::string failedStep;
    std::error_code writeError = CreatePrivateDirectories(directory);
    // The write is tried only once the directory exists. If creating the directory failed,
    // `failedStep` is still empty and the warning leaves that part out.
    if (!writeError) writeError = WriteFileAtomically(file, id + "\n", failedStep);
    if (writeError) {
        Log::Warning("cannot save the device id in " + QuotedPath(file) + ": " +
                     (failedStep.empty() ? "" : EscapeForLog(failedStep, 300) + ": ") +
                     writeError.message() + "; the id lasts for this run only");
    }
    return id;
}

DeviceWithIdFile::DeviceWithIdFile(Engine& engine, std::filesystem::path idDirectory)
    : engine_(engine), idDirectory_(std::move(idDirectory)) {}

std::string DeviceWithIdFile::UniqueDeviceId() {
    // The cached id also keeps the answer stable when saving failed; another load would then make
    // a different one.
    if (id_.empty()) id_ = LoadOrMakeDeviceId(idDirectory_);
    return id_;
}

void DeviceWithIdFile::QueryAdvertisingId(AdvertisingIdCallback done) {
    if (done) done("", false, "unsupported");
}

std::string DeviceWithIdFile::PackageIdentifier() {
    return engine_.GetService<Config>().GetString(ConfigKey::kPackageIdentifier);
}

}  // namespace engine

#pragma once
// A disk for tests that fails on cue: the engine's file calls (engine/settings/file_calls.hpp)
// go through it to the real files of one directory, and it can
//   - cut the power before a chosen call: that call and every later one do nothing, and
//     RestoreDurableState() then leaves on the real disk only what a machine that lost power
//     there would find after a reboot;
//   - fail a chosen call with an errno (ENOSPC, EIO, EACCES, ...), once or from then on;
//   - cut a write short at a chosen call (half the bytes reach the file).
// Every call is recorded as a step ("open", "write", "fsync", "rename", ...), so a first run
// without faults shows the steps a save takes and later runs can stop at each in turn.
//
// What "durable" means here is the worst POSIX allows: a file's bytes survive only once it was
// fsynced, and a directory entry (a new name, a rename, an unlink) only once its directory was
// fsynced (or, with NameDurability::AtOnce, as soon as it is made, as ext4 and others often do:
// the second model catches a rename made before the bytes were synced). Unsynced bytes of a file
// whose name survives are lost: the file is there, empty or with its last synced bytes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings/file_calls.hpp"

namespace engine::testing {

enum class NameDurability { AtDirectorySync, AtOnce };

struct DiskStep {
    std::string
        call;  // "open", "write", "fsync", "close", "rename", "unlink", "fchmod", "ftruncate"
    std::string path;  // the file the call is about (for a rename, "from -> to")

    std::string Text() const { return call + " " + path; }
};

class FaultDisk : public FileCalls {
  public:
    explicit FaultDisk(std::filesystem::path directory,
                       NameDurability names = NameDurability::AtDirectorySync)
        : directory_(std::move(directory)), names_(names) {
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            if (!entry.is_regular_file()) continue;
            const int object = NewObject(Ino(entry.path()));
            objects_[object].durable = ReadAll(entry.path());
            durableNames_[entry.path().filename().string()] = object;
        }
    }

    // Step numbers count from 1, in the order of Steps().
    void CutPowerAt(int step) { cutAt_ = step; }
    void FailAt(int step, int error, bool fromThenOn = false) {
        failAt_ = step;
        failError_ = error;
        failSticky_ = fromThenOn;
    }
    void ShortWriteAt(int step) { shortAt_ = step; }

    const std::vector<DiskStep>& Steps() const { return steps_; }
    bool PowerIsOff() const { return powerOff_; }

    // Leaves in the directory exactly what survives the power cut: each durable name with its
    // file's durable bytes, nothing else.
    void RestoreDurableState() const {
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            if (entry.is_regular_file()) std::filesystem::remove(entry.path());
        }
        for (const auto& [name, object] : durableNames_) {
            std::ofstream out(directory_ / name, std::ios::binary);
            out << objects_.at(object).durable;
        }
    }

    int Open(const char* path, int flags, mode_t mode) override {
        if (int refused = Begin("open", path); refused) return refused;
        const bool existed = ::access(path, F_OK) == 0;
        const int fd = FileCalls::Open(path, flags, mode);
        if (fd < 0) return fd;
        struct stat info {};
        ::fstat(fd, &info);
        if (S_ISDIR(info.st_mode)) {
            fds_[fd] = {path, -1, true};
        } else {
            auto known = live_.find(info.st_ino);
            const int object =
                (!existed || known == live_.end()) ? NewObject(info.st_ino) : known->second;
            fds_[fd] = {path, object, false};
            if (!existed) NameChanged();
        }
        return fd;
    }

    ssize_t Write(int fd, const void* data, size_t size) override {
        const int step = static_cast<int>(steps_.size()) + 1;
        if (int refused = Begin("write", PathOf(fd)); refused) return refused;
        if (step == shortAt_ && size > 1) size /= 2;
        return FileCalls::Write(fd, data, size);
    }

    int Fsync(int fd) override {
        if (int refused = Begin("fsync", PathOf(fd)); refused) return refused;
        const int result = FileCalls::Fsync(fd);
        if (result != 0) return result;
        struct stat info {};
        ::fstat(fd, &info);
        if (S_ISDIR(info.st_mode)) {
            SnapshotNames();
            return result;
        }
        // A file opened before the disk was put in place is known by its inode.
        const auto open = fds_.find(fd);
        const auto known = live_.find(info.st_ino);
        const int object = open != fds_.end()     ? open->second.object
                           : known != live_.end() ? known->second
                                                  : NewObject(info.st_ino);
        objects_[object].durable = ReadAll("/proc/self/fd/" + std::to_string(fd));
        return result;
    }

    int Close(int fd) override {
        const std::string path = PathOf(fd);
        fds_.erase(fd);
        // The descriptor is released whatever happens, so a faulty run leaks nothing.
        if (int refused = Begin("close", path); refused) {
            FileCalls::Close(fd);
            return refused;
        }
        return FileCalls::Close(fd);
    }

    int Rename(const char* from, const char* to) override {
        if (int refused = Begin("rename", std::string(from) + " -> " + to); refused) return refused;
        const int result = FileCalls::Rename(from, to);
        if (result == 0) NameChanged();
        return result;
    }

    int Unlink(const char* path) override {
        if (int refused = Begin("unlink", path); refused) return refused;
        const int result = FileCalls::Unlink(path);
        if (result == 0) NameChanged();
        return result;
    }

    int Fchmod(int fd, mode_t mode) override {
        if (int refused = Begin("fchmod", PathOf(fd)); refused) return refused;
        return FileCalls::Fchmod(fd, mode);
    }

    int Ftruncate(int fd, off_t size) override {
        if (int refused = Begin("ftruncate", PathOf(fd)); refused) return refused;
        return FileCalls::Ftruncate(fd, size);
    }

  private:
    struct Object {
        std::string durable;
    };
    struct OpenFile {
        std::string path;
        int object;
        bool isDirectory;
    };

    // Records the step; 0 to make the call, else -1 with errno set.
    int Begin(const std::string& call, const std::string& path) {
        steps_.push_back({call, path});
        const int step = static_cast<int>(steps_.size());
        if (step == cutAt_) powerOff_ = true;
        if (powerOff_) return Refuse(EIO);
        if (step == failAt_ || (failSticky_ && failAt_ > 0 && step > failAt_)) {
            return Refuse(failError_);
        }
        return 0;
    }

    static int Refuse(int error) {
        errno = error;
        return -1;
    }

    std::string PathOf(int fd) const {
        const auto open = fds_.find(fd);
        return open == fds_.end() ? "fd " + std::to_string(fd) : open->second.path;
    }

    int NewObject(ino_t ino) {
        const int object = static_cast<int>(objects_.size());
        objects_.emplace_back();
        live_[ino] = object;
        return object;
    }

    void NameChanged() {
        if (names_ == NameDurability::AtOnce) SnapshotNames();
    }

    // The directory as it stands becomes what survives a cut.
    void SnapshotNames() {
        durableNames_.clear();
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            if (!entry.is_regular_file()) continue;
            const auto known = live_.find(Ino(entry.path()));
            if (known != live_.end())
                durableNames_[entry.path().filename().string()] = known->second;
        }
    }

    static ino_t Ino(const std::filesystem::path& file) {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    }

    static std::string ReadAll(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path directory_;
    NameDurability names_;
    std::vector<Object> objects_;
    std::map<ino_t, int> live_;  // the object each inode of the directory holds now
    std::map<std::string, int> durableNames_;
    std::map<int, OpenFile> fds_;
    std::vector<DiskStep> steps_;
    int cutAt_ = 0;
    int failAt_ = 0;
    int failError_ = 0;
    bool failSticky_ = false;
    int shortAt_ = 0;
    bool powerOff_ = false;
};

}  // namespace engine::testing

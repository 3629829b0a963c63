#pragma once
// A fresh directory per test, removed with everything in it afterwards.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace engine::testing {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brovik-test-XXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself, so path_ can be taken from `pattern`
        // only afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Tests may take permissions away; give them back so removal can get in.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes `bytes` to `relative` (creating directories) and returns the full path.
    std::filesystem::path Write(const std::filesystem::path& relative,
                                const std::string& bytes) const {
        // `relative` must not be absolute: operator/ drops path_ when its right side is an
        // absolute path.
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) throw std::runtime_error("cannot write " + file.string());
        return file;
    }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path.string());
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100600 for a regular file becomes 0600.
    return info.st_mode & 07777;
}

// One fresh directory for the whole test process, removed when it ends: a scratch place for
// tests without a fixture of their own. Unlike gtest's TempDir(), two runs of the suite side
// by side never share it.
inline const std::filesystem::path& ProcessTempDir() {
    static const TempDir dir;
    return dir.Path();
}

}  // namespace engine::testing

#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// A fresh directory of its own under the system's temporary folder (mkdtemp), removed with
// everything in it at the end: two runs on one machine, or two tests, never share one.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "garrison-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& relative) const { return path / relative; }

private:
    std::filesystem::path path;
};

}  // namespace testsupport

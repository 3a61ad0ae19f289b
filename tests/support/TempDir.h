#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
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

    // Copies a folder of the real assets in under the same name, for content the test keeps.
    void CopyAssets(const std::string& folder) const {
        std::filesystem::copy(std::filesystem::path(GARRISON_ASSET_DIR) / folder, path / folder,
                              std::filesystem::copy_options::recursive);
    }

private:
    std::filesystem::path path;
};

// Writes a file of fixture content under `root`, making its folders; bytes as given.
inline void WriteFile(const std::filesystem::path& root, const std::string& relative, const std::string& text) {
    const std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace testsupport

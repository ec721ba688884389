#pragma once

// The trees of bench_search: DIR/tree (about 1,000,000 entries), DIR/target (5,000 files) and
// DIR/rows (100,000 newer namesakes of target files).
#include <QFile>
#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SearchBenchTree {

constexpr int kFolders = 100'000;
constexpr int kFiles = 900'000;
constexpr int kTargets = 5'000;
constexpr int kRowsFiles = 100'000;
constexpr time_t kTargetTime = 1'700'000'000; // every target file's modification time

inline std::string targetName(int i) {
    static const char* const kinds[] = {"report%04d.docx", "data%04d.csv",  "photo%04d.jpg",
                                        "notes%04d.txt",   "資料%04d.xlsx", "Build%04d.log"};
    char name[64];
    std::snprintf(name, sizeof name, kinds[i % 6], i);
    return name;
}

// The same name with its ASCII letters' case shuffled.
inline std::string mixedCase(std::string name, std::mt19937& rng) {
    for (char& c : name) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && (rng() & 1))
            c ^= 0x20;
    }
    return name;
}

inline void makeFile(const std::string& path, time_t modified = 0) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
    if (modified != 0) {
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

inline void makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// Makes a tree of `folders` folders below `root` (itself made here) and `files` files in them.
// Folders: each new one goes below a folder of depth 5 or less, picked half the time in
// proportion to the children it already has (a few folders get very many) and half the time
// uniformly; the depth is then 1 to 6 below the root. Files: spread with a heavy tail (a few
// folders hold thousands, most a handful); 1% of them namesakes of target files in mixed case, a
// third each newer, equal and older. Counts those namesakes in `namesakes`.
inline void makeTree(const std::string& root, int folderCount, int fileCount, std::mt19937& rng,
                     int (&namesakes)[3]) {
    struct Folder {
        std::string path;
        int depth;
        int children = 0;
    };
    std::vector<Folder> folders;
    folders.reserve(size_t(folderCount) + 1);
    folders.push_back({root, 0});
    makeDir(folders[0].path);
    std::vector<int> byChild; // one slot per child plus one per folder: preferential picks
    std::vector<int> open = {0};
    byChild.push_back(0);
    while (int(folders.size()) <= folderCount) {
        int parent = 0;
        do {
            parent = (rng() & 1) ? byChild[rng() % byChild.size()] : open[rng() % open.size()];
        } while (folders[size_t(parent)].depth >= 6);
        Folder& p = folders[size_t(parent)];
        Folder child{p.path + "/d" + std::to_string(p.children++), p.depth + 1};
        makeDir(child.path);
        byChild.push_back(parent);
        const int index = int(folders.size());
        if (child.depth < 6) {
            open.push_back(index);
            byChild.push_back(index);
        }
        folders.push_back(std::move(child));
    }

    std::vector<double> weight(folders.size());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& w : weight)
        w = 1.0 / std::pow(1.0 - unit(rng) * 0.999, 1.0 / 1.1); // Pareto, alpha 1.1
    std::discrete_distribution<size_t> pickFolder(weight.begin(), weight.end());
    std::vector<int> filesIn(folders.size(), 0);
    for (int i = 0; i < fileCount; ++i) {
        const size_t f = pickFolder(rng);
        const int n = filesIn[f]++;
        std::string name;
        time_t modified = 0;
        if (i % 100 == 0) {
            const int kind = (i / 100) % 3;
            name = mixedCase(targetName(int(rng() % kTargets)), rng);
            modified = kTargetTime + (kind == 0 ? 10 : kind == 1 ? 0 : -10);
            ++namesakes[kind];
        } else if (i % 50 == 1) {
            name = "メモ" + std::to_string(n) + ".txt";
        } else {
            static const char* const ext[] = {".c", ".h", ".txt", ".png", ".json", ".o", ""};
            name = "file" + std::to_string(n) + ext[rng() % 7];
        }
        makeFile(folders[f].path + "/" + name, modified);
    }
}

inline void makeTargets(const std::string& base) {
    makeDir(base + "/target");
    for (int i = 0; i < kTargets; ++i)
        makeFile(base + "/target/" + targetName(i), kTargetTime);
}

// DIR/share: a tenth of DIR/tree (10,000 folders, 90,000 files), for storage that answers slowly.
inline void generateShare(const QString& dir) {
    std::mt19937 rng(20240502);
    const std::string base = QFile::encodeName(dir).toStdString();
    makeDir(base);
    makeTargets(base);
    int namesakes[3] = {0, 0, 0};
    makeTree(base + "/share", kFolders / 10, kFiles / 10, rng, namesakes);
}

inline int generate(const QString& dir) {
    std::mt19937 rng(20240501);
    const std::string base = QFile::encodeName(dir).toStdString();
    makeDir(base);
    makeTargets(base);
    int namesakes[3] = {0, 0, 0};
    makeTree(base + "/tree", kFolders, kFiles, rng, namesakes);

    // The memory variant: 100,000 files that are all newer namesakes, 100 to a folder.
    makeDir(base + "/rows");
    for (int i = 0; i < kRowsFiles; ++i) {
        const std::string folder = base + "/rows/r" + std::to_string(i / 100);
        if (i % 100 == 0)
            makeDir(folder);
        makeFile(folder + "/" + mixedCase(targetName(i % kTargets), rng), kTargetTime + 60);
    }

    std::printf("made %s: tree %d folders, %d files (namesakes: %d newer, %d equal, %d older,"
                " some may share a path); target %d files; rows %d files\n",
                base.c_str(), kFolders, kFiles, namesakes[0], namesakes[1], namesakes[2], kTargets,
                kRowsFiles);
    return 0;
}

} // namespace SearchBenchTree

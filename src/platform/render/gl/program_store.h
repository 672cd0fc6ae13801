#pragma once
// Linked shader programs, kept between runs in the driver's own binary form.
//
// A start that finds every program it needs in the file never wakes the GLSL
// compiler: on Mesa the first compile of a run builds the compiler's library of
// built-in functions (about 12 ms on the main thread before the first frame, and
// 6 to 8 MB that stay for the whole run), even when the driver's own cache then
// skips the compile itself.
//
// The file is a cache and nothing more. Entries are keyed by a program's whole
// source; the whole file is passed over when the driver (its vendor, renderer or
// version) is not the one that wrote it; a binary the driver refuses is built
// from source again, and the new build is tried first from then on (the refused
// one is kept behind it: a driver may name its code by the machine it runs on).
// A damaged file is passed over with one line on stderr and written anew. The
// file is replaced whole (as the records are), so two games at once each leave a
// complete file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/data/checked_json.h"

namespace sky::render {

struct ProgramCounts {
    int fromFile = 0;  // programs the driver took back from the file
    int compiled = 0;  // programs built from source
};

struct ProgramSource {
    const char* vertex = "";
    const char* fragment = "";
    std::string defines;  // both stages', after the version line
};

class ProgramStore {
public:
    // Needs a current context for its whole life. With `file` empty, or a driver
    // that has no binary form for programs (WebGL), nothing is read or kept.
    explicit ProgramStore(std::filesystem::path file);
    ~ProgramStore();  // saveChanges()
    ProgramStore(const ProgramStore&) = delete;
    ProgramStore& operator=(const ProgramStore&) = delete;

    // The linked program of `source`, or 0 with `error` set when it does not
    // compile ("shader does not compile: ...") or link ("shaders do not link: ...").
    unsigned build(const ProgramSource& source, std::string& error);

    // Writes the programs built from source since the file was read; false with
    // `error` when the file cannot be written. Nothing to write is success.
    bool save(std::string& error);
    // save(), with a failure said once on stderr, after which nothing more is
    // written this run.
    void saveChanges();

    bool keeps() const { return !file_.empty(); }
    const ProgramCounts& counts() const { return counts_; }
    // Why the file was passed over when it was read ("" when it was fine, absent
    // or another driver's).
    const std::string& readError() const { return readError_; }

private:
    struct Entry {
        uint32_t format = 0;
        const unsigned char* bytes = nullptr;  // into the mapped file, or into `own`
        size_t size = 0;
        std::vector<unsigned char> own;
    };
    void read();
    unsigned fromFile(uint64_t key);
    void keep(uint64_t key, unsigned program);
    std::string serialized() const;

    std::filesystem::path file_;
    std::string driver_;  // who built the binaries: vendor, renderer and version
    std::vector<int> formats_;
    data::MappedFile mapped_;
    std::map<uint64_t, std::vector<Entry>> entries_;  // by source, newest build first
    std::set<uint64_t> used_;                          // the sources asked for this run
    bool changed_ = false;
    bool gaveUp_ = false;
    ProgramCounts counts_;
    std::string readError_;
};

}  // namespace sky::render

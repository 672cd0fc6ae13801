#pragma once
// The first look at every file the game reads from outside (records, scene data,
// templates, sound recipes): a size cap, then one pass over the JSON text that
// counts nesting and names before anything deep is built. A file that passes can
// be handed to the JSON library without risking the stack, the memory or a value
// silently replaced by a later one of the same name.
//
// No JSON type appears here, so callers that do not parse JSON themselves need
// not see the library.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sky::data {

// Reads a whole regular file of at most `maxBytes`. Refuses (false, with a short
// reason in `error` that does not repeat the file name) a path that is missing,
// not a regular file (a FIFO or device is opened without blocking and refused),
// unreadable or too large; no more than `maxBytes` + 1 bytes are ever read.
bool readFileLimited(const std::filesystem::path& file, size_t maxBytes, std::string& text, std::string& error);

// A regular file of at most `maxBytes` mapped read-only, refused as
// readFileLimited refuses one. For large files read here and there for as long
// as the game runs (the font): only the pages read take memory.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool open(const std::filesystem::path& file, size_t maxBytes, std::string& error);
    const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }
    size_t size() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

// "" when `text` is one JSON value nested at most `maxDepth` arrays and objects
// deep, with no object naming a key twice. Otherwise one line saying what and
// where: "not valid JSON at line L, column C: ...", "nested deeper than N levels
// at objects[0].children[0]...", "key \"speed\" given twice in objects[2]".
std::string checkJson(std::string_view text, int maxDepth);

// "line L, column C" of a byte offset; CR, LF and CRLF each end one line.
std::string textPosition(std::string_view text, size_t byte);

// A short, printable excerpt of untrusted text for an error message: at most
// `maxChars` bytes, control bytes shown as '?', "..." when cut.
std::string excerpt(std::string_view text, size_t maxChars = 60);

}  // namespace sky::data

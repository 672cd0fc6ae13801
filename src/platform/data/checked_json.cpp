// The shape check runs the JSON library's event parser (no document is built) and
// keeps only a stack of the open arrays and objects: what is open is bounded by
// the depth cap, and every key seen in an open object, by the file's size.
#include "platform/data/checked_json.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

namespace sky::data {

namespace {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

class ShapeCheck {
public:
    ShapeCheck(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

    std::string problem;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(nlohmann::json::number_integer_t) { return value(); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return value(); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(nlohmann::json::binary_t&) { return value(); }

    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        Level& l = open_.back();
        if (!l.keys.insert(k).second) {
            problem = "key \"" + excerpt(k, 40) + "\" given twice in " + where();
            return false;
        }
        l.key = k;
        return true;
    }

    bool parse_error(std::size_t byte, const std::string& token, const nlohmann::detail::exception& ex) {
        // The library's message starts with its own tag and position; keep the reason.
        std::string what = ex.what();
        if (auto at = what.find("] "); what.rfind("[json.exception", 0) == 0 && at != std::string::npos)
            what = what.substr(at + 2);
        if (auto colon = what.find(": "); what.rfind("parse error", 0) == 0 && colon != std::string::npos)
            what = what.substr(colon + 2);
        // `byte` counts what was read up to the end of the offending token: point at its start.
        size_t start = byte >= token.size() ? byte - token.size() : 0;
        problem = "not valid JSON at " + textPosition(text_, start) + ": " + excerpt(what, 120);
        return false;
    }

private:
    struct Level {
        bool object = false;
        size_t index = 0;  // arrays: the element being read
        std::string key;   // objects: the member being read
        std::set<std::string> keys;
    };

    // Called before each element is read: arrays count their elements.
    bool value() {
        if (!open_.empty() && !open_.back().object) ++open_.back().index;
        return true;
    }
    bool open(bool object) {
        value();
        if (int(open_.size()) >= maxDepth_) {
            problem = "nested deeper than " + std::to_string(maxDepth_) + " levels at " + where();
            return false;
        }
        open_.push_back(Level{object, 0, {}, {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    // The path of the element being read, e.g. objects[2].components[0]; long
    // paths keep their start and end.
    std::string where() const {
        std::string p;
        for (const Level& l : open_) {
            if (l.object) {
                if (!l.key.empty()) p += (p.empty() ? "" : ".") + excerpt(l.key, 40);
            } else if (l.index > 0) {
                p += "[" + std::to_string(l.index - 1) + "]";
            }
        }
        if (p.empty()) return "(top)";
        if (p.size() > 160) p = p.substr(0, 70) + " ... " + p.substr(p.size() - 70);
        return p;
    }

    std::string_view text_;
    int maxDepth_;
    std::vector<Level> open_;
};

// The file open for reading when it is a regular one; -1 with the reason if not.
// A FIFO or device is opened without blocking, then refused.
int openRegularFile(const std::filesystem::path& file, struct stat& st, std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be read: " + errnoText(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "is not a regular file";
        return -1;
    }
    return fd;
}

}  // namespace

bool readFileLimited(const std::filesystem::path& file, size_t maxBytes, std::string& text, std::string& error) {
    struct stat st{};
    const int fd = openRegularFile(file, st, error);
    if (fd < 0) return false;
    text.clear();
    // The whole file in one block: grown by doubling, the text of a large file
    // would keep up to twice its size for as long as it is held.
    if (st.st_size > 0 && size_t(st.st_size) <= maxBytes) text.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot be read: " + errnoText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
        if (text.size() > maxBytes) {
            error = "is larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            text.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

bool MappedFile::open(const std::filesystem::path& file, size_t maxBytes, std::string& error) {
    struct stat st{};
    const int fd = openRegularFile(file, st, error);
    if (fd < 0) return false;
    if (size_t(st.st_size) > maxBytes) {
        ::close(fd);
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    void* at = st.st_size > 0 ? ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    const int err = errno;
    ::close(fd);
    if (at == MAP_FAILED) {
        error = "cannot be read: " + errnoText(err);
        return false;
    }
    if (data_) ::munmap(data_, size_);
    data_ = at;
    size_ = at ? size_t(st.st_size) : 0;
    return true;
}

std::string checkJson(std::string_view text, int maxDepth) {
    ShapeCheck check(text, maxDepth);
    try {
        nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, true);
    } catch (const nlohmann::json::exception& e) {
        // The event parser reports through parse_error; this is for anything else.
        if (check.problem.empty()) check.problem = "not readable JSON: " + excerpt(e.what(), 120);
    }
    return check.problem;
}

std::string textPosition(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            col = 1;
        } else if (c != '\r') {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

std::string excerpt(std::string_view text, size_t maxChars) {
    bool cut = text.size() > maxChars;
    std::string out(text.substr(0, cut ? (maxChars > 3 ? maxChars - 3 : 0) : text.size()));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return cut ? out + "..." : out;
}

}  // namespace sky::data

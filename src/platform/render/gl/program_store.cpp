#include "platform/render/gl/program_store.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/prefs/prefs.h"

namespace sky::render {
namespace {

// The file: this tag, the driver's name (length first), the number of entries,
// then each entry's key, binary format, length and checksum, and its bytes. All
// numbers little-endian, as every machine the game runs on stores them.
constexpr char kTag[8] = {'S', 'K', 'Y', 'P', 'R', 'O', 'G', '1'};
// Far more than the game's few dozen programs of a few kilobytes each: a larger
// file is not ours.
constexpr size_t kMaxFileBytes = 16 << 20;
// Binaries kept for one program, newest first: enough for a driver that names
// its code differently by the window or the processors it is given.
constexpr size_t kMaxBuildsPerProgram = 4;
// The game builds a few dozen programs at both graphics settings; a file that
// holds far more keeps the programs of older versions of the game, which are
// dropped when it is written next (those this run used stay).
constexpr size_t kMaxPrograms = 96;

uint64_t fnv1a(const void* data, size_t size, uint64_t h = 14695981039346656037ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t keyOf(const ProgramSource& s) {
    // A zero byte between the parts: no two different sources run together alike.
    uint64_t h = fnv1a(s.defines.data(), s.defines.size() + 1);
    h = fnv1a(s.vertex, std::strlen(s.vertex) + 1, h);
    return fnv1a(s.fragment, std::strlen(s.fragment) + 1, h);
}

std::string glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

GLuint compile(GLenum type, const std::string& defines, const char* body, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {"#version 300 es\n", defines.c_str(), body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool linked(GLuint p) {
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok != 0;
}

// Reads the file's numbers in order; any read past the end leaves it failed.
struct Reader {
    const unsigned char* at;
    size_t left;
    bool failed = false;
    template <typename T>
    T take() {
        T v{};
        if (left < sizeof v) {
            failed = true;
            return v;
        }
        std::memcpy(&v, at, sizeof v);
        at += sizeof v;
        left -= sizeof v;
        return v;
    }
    const unsigned char* skip(size_t n) {
        if (left < n) {
            failed = true;
            return nullptr;
        }
        const unsigned char* p = at;
        at += n;
        left -= n;
        return p;
    }
};

template <typename T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

ProgramStore::ProgramStore(std::filesystem::path file) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
    if (file.empty() || count <= 0) return;
    formats_.resize(size_t(count));
    glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats_.data());
    file_ = std::move(file);
    driver_ = glString(GL_VENDOR) + "\n" + glString(GL_RENDERER) + "\n" + glString(GL_VERSION);
    read();
}

ProgramStore::~ProgramStore() { saveChanges(); }

void ProgramStore::saveChanges() {
    std::string error;
    if (gaveUp_ || save(error)) return;
    // Said once: the programs are built from source on every start until it is mended.
    std::fprintf(stderr, "skyshaft: cannot keep the built shaders: %s\n", error.c_str());
    gaveUp_ = true;
}

void ProgramStore::read() {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return;
    std::string error;
    if (!mapped_.open(file_, kMaxFileBytes, error)) {
        readError_ = file_.string() + " " + error;
    } else {
        Reader in{mapped_.data(), mapped_.size()};
        const unsigned char* tag = in.skip(sizeof kTag);
        const auto driverSize = in.take<uint32_t>();
        const unsigned char* driver = in.skip(driverSize);
        if (in.failed || std::memcmp(tag, kTag, sizeof kTag) != 0) {
            readError_ = file_.string() + " is not a file of built shaders";
        } else if (std::string_view(reinterpret_cast<const char*>(driver), driverSize) != driver_) {
            return;  // another driver's (or an updated one's): its programs are built anew
        } else {
            const auto count = in.take<uint32_t>();
            for (uint32_t i = 0; i < count && !in.failed; ++i) {
                const size_t offset = mapped_.size() - in.left;
                const auto key = in.take<uint64_t>();
                Entry e;
                e.format = in.take<uint32_t>();
                e.size = in.take<uint32_t>();
                const auto check = in.take<uint64_t>();
                e.bytes = in.skip(e.size);
                if (in.failed) {
                    readError_ = file_.string() + " ends inside its entry " + std::to_string(i + 1) +
                                 " (at byte " + std::to_string(offset) + ")";
                } else if (fnv1a(e.bytes, e.size) != check) {
                    readError_ = file_.string() + " has a damaged entry " + std::to_string(i + 1) + " (at byte " +
                                 std::to_string(offset) + ")";
                    in.failed = true;
                } else {
                    entries_[key].push_back(std::move(e));
                }
            }
        }
    }
    if (readError_.empty()) return;
    // What came before the damage may be fine, but the file is only a cache: the
    // next save writes a whole new one.
    entries_.clear();
    changed_ = true;
    std::fprintf(stderr, "skyshaft: %s; building its shaders anew\n", readError_.c_str());
}

unsigned ProgramStore::fromFile(uint64_t key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    for (const Entry& e : it->second) {
        // A format this driver does not name would be a GL error, not a refusal.
        if (std::find(formats_.begin(), formats_.end(), GLint(e.format)) == formats_.end()) continue;
        GLuint p = glCreateProgram();
        glProgramBinary(p, e.format, e.bytes, GLsizei(e.size));
        if (linked(p)) return p;
        glDeleteProgram(p);
    }
    // All refused: built from source, and that build is kept first.
    return 0;
}

void ProgramStore::keep(uint64_t key, unsigned program) {
    GLint size = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &size);
    if (size <= 0) return;
    Entry e;
    e.own.resize(size_t(size));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, size, &written, &format, e.own.data());
    if (written <= 0) return;
    e.own.resize(size_t(written));
    e.format = format;
    e.bytes = e.own.data();
    e.size = e.own.size();
    // The binaries the driver refused stay behind it: the same driver under
    // another name for its machine (Mesa's software rasteriser names its code by
    // the number of processors it may use, and a window of one kind or another)
    // takes them back when the game starts that way again.
    std::vector<Entry>& kept = entries_[key];
    kept.insert(kept.begin(), std::move(e));
    if (kept.size() > kMaxBuildsPerProgram) kept.resize(kMaxBuildsPerProgram);
    changed_ = true;
}

unsigned ProgramStore::build(const ProgramSource& source, std::string& error) {
    const uint64_t key = keeps() ? keyOf(source) : 0;
    if (keeps()) {
        used_.insert(key);
        if (GLuint p = fromFile(key)) {
            ++counts_.fromFile;
            return p;
        }
    }
    GLuint v = compile(GL_VERTEX_SHADER, source.defines, source.vertex, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, source.defines, source.fragment, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    if (keeps()) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Detached, the stages go with glDeleteShader; attached, the driver would
    // keep their compiled form for as long as the program lives.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    if (!linked(p)) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    ++counts_.compiled;
    if (keeps()) keep(key, p);
    return p;
}

std::string ProgramStore::serialized() const {
    std::string out(kTag, sizeof kTag);
    put(out, uint32_t(driver_.size()));
    out += driver_;
    const bool prune = entries_.size() > kMaxPrograms;
    auto kept = [&](uint64_t key) { return !prune || used_.count(key) > 0; };
    uint32_t count = 0;
    for (const auto& [key, builds] : entries_)
        if (kept(key)) count += uint32_t(builds.size());
    put(out, count);
    for (const auto& [key, builds] : entries_) {
        if (!kept(key)) continue;
        for (const Entry& e : builds) {
            put(out, key);
            put(out, e.format);
            put(out, uint32_t(e.size));
            put(out, fnv1a(e.bytes, e.size));
            out.append(reinterpret_cast<const char*>(e.bytes), e.size);
        }
    }
    return out;
}

bool ProgramStore::save(std::string& error) {
    if (!keeps() || !changed_) return true;
    // Not synced: a file cut short by a power cut is told by its checksums.
    if (!replaceFile(file_, serialized(), error, false)) return false;
    changed_ = false;
    return true;
}

}  // namespace sky::render

// Linked programs kept between runs: a second start takes them back from the file
// without compiling and draws the same, and a file that is damaged, another
// driver's, refused by the driver or impossible to write costs a rebuild, never
// a program or a start.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "../support/files.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/program_store.h"
#include "platform/render/showcase.h"
#include "platform/sdl/gl_window.h"

using namespace sky;
using namespace sky::render;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr const char* kFragment = R"(
precision highp float;
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(SHADE, 0.25, 1.0 - SHADE, 1.0); }
)";

// A program that paints the window in a colour of its own, by its defines.
ProgramSource shade(const char* value) { return {kVertex, kFragment, std::string("#define SHADE ") + value + "\n"}; }

struct Window {
    std::unique_ptr<sdl::GlWindow> window;
    GLuint vao = 0;
    std::string error;
    Window() {
        sdl::useOffscreenSoftwareGl();
        window = sdl::GlWindow::open({.width = 64, .height = 64, .vsync = false, .hidden = true}, error);
        if (window) glGenVertexArrays(1, &vao);
    }
    // The colour `program` paints, red and blue.
    std::array<int, 2> paint(GLuint program) const {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 64, 64);
        glUseProgram(program);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        uint8_t px[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glUseProgram(0);
        glDeleteProgram(program);
        return {px[0], px[2]};
    }
};

Window& gl() {
    static Window w;
    return w;
}

struct ProgramFile : ::testing::Test {
    fs::path dir, file;
    void SetUp() override {
        ASSERT_TRUE(gl().window) << gl().error;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::path(::testing::TempDir()) / ("programs-" + test);
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "programs.bin";
    }
    // A store that builds `values`' programs and saves; checks each paints its colour.
    ProgramCounts buildAll(std::initializer_list<const char*> values, std::string* readError = nullptr) {
        ProgramStore store(file);
        if (readError) *readError = store.readError();
        for (const char* v : values) {
            std::string error;
            GLuint p = store.build(shade(v), error);
            EXPECT_NE(p, 0u) << error;
            const int red = int(std::stof(v) * 255 + 0.5f);
            const auto px = gl().paint(p);
            EXPECT_NEAR(px[0], red, 1) << v;
            EXPECT_NEAR(px[1], 255 - red, 1) << v;
        }
        std::string error;
        EXPECT_TRUE(store.save(error)) << error;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return store.counts();
    }
    std::string bytes() const { return test::slurp(file.string()); }
    void write(const std::string& b) const { std::ofstream(file, std::ios::binary | std::ios::trunc) << b; }
};

TEST_F(ProgramFile, ASecondStartTakesItsProgramsBackWithoutCompilingAndKeepsNewOnes) {
    ProgramCounts first = buildAll({"0.2", "0.8"});
    EXPECT_EQ(first.compiled, 2);
    EXPECT_EQ(first.fromFile, 0);
    ASSERT_TRUE(fs::is_regular_file(file));

    // The same two come back; a third is built and joins them.
    ProgramCounts second = buildAll({"0.8", "0.2", "0.6"});
    EXPECT_EQ(second.fromFile, 2);
    EXPECT_EQ(second.compiled, 1);
    ProgramCounts third = buildAll({"0.6", "0.2", "0.8"});
    EXPECT_EQ(third.fromFile, 3);
    EXPECT_EQ(third.compiled, 0);

    // A store with nothing new to keep leaves the file as it was.
    const auto written = fs::last_write_time(file);
    const std::string before = bytes();
    buildAll({"0.2"});
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(fs::last_write_time(file), written);
}

// What the file holds after `damage`, and what the next two starts make of it.
struct Damage {
    const char* what;
    std::function<std::string(std::string)> damage;
    const char* message;  // part of the one line said about it; "" for none
};

TEST_F(ProgramFile, ADamagedOrForeignFileIsPassedOverAndWrittenAnew) {
    const Damage cases[] = {
        {"not ours", [](std::string) { return std::string("{\"values\":{}}\n"); }, "is not a file of built shaders"},
        {"empty", [](std::string) { return std::string(); }, "is not a file of built shaders"},
        {"cut short", [](std::string b) { return b.substr(0, b.size() - 7); }, "ends inside its entry 2"},
        {"a byte of a program changed",
         [](std::string b) {
             b[b.size() - 100] ^= 0x5a;
             return b;
         },
         "has a damaged entry 2"},
        // A driver updated since, or another machine's: nothing to say, the
        // programs are built for this one.
        {"another driver's",
         [](std::string b) {
             b[12] ^= 0x20;
             return b;
         },
         ""},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        buildAll({"0.2", "0.8"});
        write(c.damage(bytes()));
        std::string readError;
        ProgramCounts counts = buildAll({"0.2", "0.8"}, &readError);
        EXPECT_EQ(counts.compiled, 2);
        EXPECT_EQ(counts.fromFile, 0);
        if (*c.message) {
            EXPECT_NE(readError.find(c.message), std::string::npos) << readError;
            EXPECT_NE(readError.find(file.string()), std::string::npos) << readError;
        } else {
            EXPECT_EQ(readError, "");
        }
        // Written anew: the next start takes both back.
        counts = buildAll({"0.2", "0.8"}, &readError);
        EXPECT_EQ(readError, "");
        EXPECT_EQ(counts.fromFile, 2);
    }
}

// The file taken apart: its head (tag, driver, count), then each entry whole
// (key, format, length and checksum, then the program's bytes).
struct Layout {
    std::string head;
    std::vector<std::string> entries;
    explicit Layout(const std::string& b) {
        uint32_t driverSize = 0;
        std::memcpy(&driverSize, &b[8], 4);
        size_t at = 8 + 4 + driverSize + 4;
        head = b.substr(0, at);
        while (at + kHead <= b.size()) {
            uint32_t size = 0;
            std::memcpy(&size, &b[at + 12], 4);
            entries.push_back(b.substr(at, kHead + size));
            at += kHead + size;
        }
    }
    std::string joined() const {
        std::string b = head;
        for (const std::string& e : entries) b += e;
        return b;
    }
    static constexpr size_t kHead = 8 + 4 + 4 + 8;
};

uint64_t fnv1a(const std::string& b) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST_F(ProgramFile, AProgramTheDriverRefusesIsBuiltAnewAndTriedFirstFromThenOn) {
    buildAll({"0.4"});
    Layout file1(bytes());
    ASSERT_EQ(file1.entries.size(), 1u);
    // The program scrambled and its checksum made right again: only the driver
    // can tell.
    std::string& e = file1.entries[0];
    for (size_t i = Layout::kHead; i < e.size(); i += 3) e[i] = char(e[i] * 7 + 1);
    const uint64_t check = fnv1a(e.substr(Layout::kHead));
    std::memcpy(&e[16], &check, 8);
    write(file1.joined());

    std::string readError;
    ProgramCounts counts = buildAll({"0.4"}, &readError);
    EXPECT_EQ(readError, "");
    EXPECT_EQ(counts.compiled, 1);
    EXPECT_EQ(counts.fromFile, 0);

    // The new build went in front of the refused one, which stays (the same
    // driver may take it when started another way)...
    Layout file2(bytes());
    ASSERT_EQ(file2.entries.size(), 2u);
    EXPECT_EQ(file2.entries[1], file1.entries[0]);
    EXPECT_EQ(file2.entries[0].substr(0, 8), file1.entries[0].substr(0, 8)) << "the same program's key";
    EXPECT_EQ(buildAll({"0.4"}).fromFile, 1);
    // ...and whichever comes first, the one the driver takes is found.
    std::swap(file2.entries[0], file2.entries[1]);
    write(file2.joined());
    counts = buildAll({"0.4"});
    EXPECT_EQ(counts.fromFile, 1);
    EXPECT_EQ(counts.compiled, 0);
}

// Programs of older versions of the game pile up in the file until it holds far
// more than the game builds; the next write keeps only those that run asked for.
TEST_F(ProgramFile, AFileFullOfProgramsNoLongerAskedForKeepsOnlyThoseInUse) {
    std::vector<std::string> shades;
    for (int i = 0; i < 100; ++i) shades.push_back("0." + std::to_string(100 + i).substr(1));
    {
        ProgramStore store(file);
        std::string error;
        for (const std::string& v : shades) glDeleteProgram(store.build(shade(v.c_str()), error));
        EXPECT_EQ(store.counts().compiled, 100) << error;
    }
    EXPECT_EQ(Layout(bytes()).entries.size(), 100u) << "all asked for in that run";
    // A run that asks for two of them and one new one.
    EXPECT_EQ(buildAll({"0.07", "0.93", "0.555"}).fromFile, 2);
    EXPECT_EQ(Layout(bytes()).entries.size(), 3u);
    ProgramCounts counts = buildAll({"0.07", "0.93", "0.555", "0.50"});
    EXPECT_EQ(counts.fromFile, 3);
    EXPECT_EQ(counts.compiled, 1);
}

TEST_F(ProgramFile, WithNoFileOrAnUnwritableOneEveryProgramStillBuilds) {
    {
        ProgramStore none{fs::path()};
        EXPECT_FALSE(none.keeps());
        std::string error;
        EXPECT_EQ(gl().paint(none.build(shade("1.0"), error))[0], 255) << error;
        EXPECT_TRUE(none.save(error)) << error;
    }
    EXPECT_TRUE(fs::is_empty(dir));

    // The folder it would go in is a file.
    write("not a folder");
    file = file / "programs.bin";
    ProgramStore store(file);
    std::string error;
    EXPECT_EQ(gl().paint(store.build(shade("1.0"), error))[0], 255) << error;
    EXPECT_FALSE(store.save(error));
    EXPECT_NE(error, "");
    // The renderer saves after every frame that built a program: said once only.
    ::testing::internal::CaptureStderr();
    for (const char* v : {"0.0", "0.5"}) {
        const int red = gl().paint(store.build(shade(v), error))[0];
        EXPECT_NEAR(red, std::stof(v) * 255, 1) << error;
        store.saveChanges();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("cannot keep the built shaders"), said.rfind("cannot keep the built shaders")) << said;
    EXPECT_NE(said.find("cannot keep the built shaders"), std::string::npos) << said;
}

TEST_F(ProgramFile, TheRendererDrawsTheSameFromKeptPrograms) {
    for (bool post : {true, false}) {
        SCOPED_TRACE(post ? "good graphics" : "low graphics");
        std::vector<uint8_t> pictures[2];
        ProgramCounts counts[2];
        for (int run = 0; run < 2; ++run) {
            std::string error;
            auto renderer = GlRenderer::create(error, file);
            ASSERT_TRUE(renderer) << error;
            renderer->setWindowSize(64, 64);
            renderer->draw(makeShowcaseFrame({}, post));
            pictures[run] = renderer->readWindow();
            counts[run] = renderer->programCounts();
        }
        EXPECT_GT(counts[0].compiled, 0);
        EXPECT_EQ(counts[1].compiled, 0);
        EXPECT_EQ(counts[1].fromFile, counts[0].compiled + counts[0].fromFile);
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

}  // namespace

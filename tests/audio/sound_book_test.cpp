// A broken recipe is refused with a message that says where, and the book that
// was there before stays as it was.
#include <gtest/gtest.h>

#include "platform/audio/sound_book.h"

using namespace sky::audio;

namespace {

// Reads recipe texts with parseSoundBook and checks either the fields of the book it fills or the
// wording of the error it gives back. The first good text has one clip and one plain looped piece,
// the second a piece in sections. The first also fills the book that each refused text is then
// read over, so a read that emptied its target before failing would show. Each test and each
// refused text gets its own SoundBook, so none depends on what another left behind. The last test
// goes through loadSoundBook, which takes a path instead of a text.
const char* kGood = R"({"version": 1, "clips": {"beep": {"layers": [{"wave": "square", "freq": "A4"}]}},
  "music": {"tune": {"bpm": 120, "tracks": [{"instrument": {"wave": "triangle"}, "pattern": ["A3 - . C4"]}]}}})";

TEST(SoundBook, ReadsClipsAndMusic) {
    SoundBook b;
    std::string error;
    // An assertion that stops the test, with the parser's message as its output: after a failed
    // read, the lookups below would work on entries that were never filled.
    ASSERT_TRUE(parseSoundBook(kGood, "test.json", b, error)) << error;
    ASSERT_EQ(b.clips.count("beep"), 1u);
    // The note name has become a frequency by now: A4 is 440 Hz. The tolerance leaves room for
    // float rounding.
    EXPECT_NEAR(b.clips["beep"].layers[0].freq, 440.f, 0.01f);
    ASSERT_EQ(b.music.count("tune"), 1u);
    // A piece without sections is one section of its tracks' patterns, looped.
    ASSERT_EQ(b.music["tune"].sections.size(), 1u);
    // A pattern line is split at its spaces into one string per step, so "A3 - . C4" gives four.
    // The marks "-" and "." stay as steps of their own, which keeps the later notes at their
    // places.
    EXPECT_EQ(b.music["tune"].sections[0].patterns[0], (std::vector<std::string>{"A3", "-", ".", "C4"}));
    // The order holds indexes into sections, not names, so a piece with one section has the single
    // entry 0.
    EXPECT_EQ(b.music["tune"].order, std::vector<size_t>{0});
}

// A long piece: tracks name their sound, sections what each plays, the order how
// the sections follow one another.
const char* kPiece = R"({"version": 1, "music": {"piece": {"bpm": 120,
  "tracks": [{"name": "bass", "instrument": {"wave": "triangle"}}, {"name": "drums", "kit": {"k": {"layers": [{"wave": "noise"}]}}}],
  "sections": {"calm": {"bass": ["A2 - . ."]}, "busy": {"bass": ["A2 C3 E3 A3"], "drums": ["k ."]}},
  "order": ["calm", "busy", "busy", "calm"]}}})";

TEST(SoundBook, ReadsMusicInSections) {
    SoundBook b;
    std::string error;
    ASSERT_TRUE(parseSoundBook(kPiece, "piece.json", b, error)) << error;
    const MusicRecipe& m = b.music["piece"];
    ASSERT_EQ(m.sections.size(), 2u);
    // The test does not rely on which section is stored first. It finds busy by its name and gives
    // calm the other index: if busy is 0, calm is 1 - 0 = 1. The count of two asserted above is
    // what makes this sum valid.
    const size_t busy = m.sections[0].name == "busy" ? 0 : 1, calm = 1 - busy;
    // The order in the text, calm, busy, busy, calm, must come back as the matching indexes. With
    // busy at 0 and calm at 1 that is 1, 0, 0, 1, so a section played twice in a row is listed
    // twice but stored once.
    EXPECT_EQ(m.order, (std::vector<size_t>{calm, busy, busy, calm}));
    // Patterns in a section are indexed by track, in the order the tracks are listed: bass is 0
    // and drums 1. A track the section does not name still has its place, with an empty pattern,
    // so the indexes mean the same in every section.
    EXPECT_TRUE(m.sections[calm].patterns[1].empty()) << "the drums rest in the calm section";
    EXPECT_EQ(m.sections[busy].patterns[1], (std::vector<std::string>{"k", "."}));
}

// Each row differs from a valid recipe in one chosen way, so the message can be tied to that
// mistake.
TEST(SoundBook, RefusesBadRecipesSayingWhere) {
    // The text is a std::string because some rows are put together at run time. The other member
    // is only a fragment the message must contain, so a row can pin the path or the reason without
    // fixing the whole sentence.
    struct Case { std::string text; const char* mentions; };
    // Several rows sit just past a limit. The padded one adds 1 << 20 = 1048576 spaces to a short
    // valid text, so its total is over the byte limit. The long loop has 201 steps at 20 beats a
    // minute and one step a beat: 60 / 20 = 3 s a step, 603 s in all against 600. A row that
    // changes a limit in the parser has to change its numbers here too.
    const Case cases[] = {
        {"{", "not valid JSON"},
        // Beyond double range: refused like any bad number, never thrown at the game.
        {R"({"version": 1, "effectsVolume": 1e400})", "not valid JSON at line 1, column 33: number overflow"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": -2e308}]}}})", "number overflow"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": 1}]}, "a": {"layers": []}}})",
         "key \"a\" given twice in clips"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": 1, "freq": 2}]}}})",
         "key \"freq\" given twice in clips.a.layers[0]"},
        {R"({"version": 1, "clips": )" + std::string(200000, '['), "nested deeper than 16 levels at clips"},
        {R"({"version": 1, "clips": {}})" + std::string(1 << 20, ' '), "larger than 1048576 bytes"},
        // Octaves far beyond hearing, and beyond what an int holds.
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": "A22222222222222222224"}]}}})",
         "'A22222222222222222224' is not a note name"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": "C12"}]}}})",
         "'C12' is above the 20000 Hz"},
        // A name with a line break in it is quoted on one line.
        {R"({"version": 1, "clips": {"a\nb": {"layers": []}}})", "clips.a?b.layers must be a non-empty array"},
        // Recipes whose synthesis alone would take minutes and gigabytes.
        {[] {
             std::string layers;
             // The comma goes before every layer but the first, so the list stays valid JSON and
             // only its length, 65 against a limit of 64, can be refused.
             for (int i = 0; i < 65; ++i) layers += std::string(i ? "," : "") + R"({"wave": "sine", "freq": 1})";
             return R"({"version": 1, "clips": {"a": {"layers": [)" + layers + "]}}}";
         }(),
         "clips.a.layers has more than 64 layers"},
        {R"({"version": 1, "music": {"m": {"bpm": 20, "stepsPerBeat": 1, "tracks": [{"instrument": {"wave": "sine"},
             "pattern": [")" + [] { std::string p; for (int i = 0; i < 201; ++i) p += "A4 "; return p; }() + R"("]}]}}})",
         "music.m.tracks make a loop of 603 s, longer than the 600 s"},
        {R"({"clips": {}})", "version"},
        {R"({"version": 1, "clip": {}})", "(top).clip is not a known field"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "sqare", "freq": 1}]}}})", "clips.a.layers[0].wave"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square"}]}}})", "clips.a.layers[0].freq is missing"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": "Q4"}]}}})", "'Q4' is not a note"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": 1, "duty": 2}]}}})", "duty must be between"},
        {R"({"version": 1, "clips": {"a": {"layers": [{"wave": "square", "freq": 1, "volum": 1}]}}})", "volum is not a known field"},
        {R"({"version": 1, "clips": {"a": {"layers": []}}})", "clips.a.layers must be a non-empty array"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"instrument": {"wave": "sine"}, "pattern": ["A4 X4"]}]}}})",
         "music.m.tracks[0].pattern[0] step 'X4'"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"kit": {"k": {"layers": [{"wave": "noise"}]}}, "pattern": ["k s"]}]}}})",
         "step 's' is not in the kit"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"instrument": {"wave": "sine"}, "pattern": ["A4 B4 C4"]},
                                                     {"instrument": {"wave": "sine"}, "pattern": ["A4 B4"]}]}}})",
         "does not divide"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"instrument": {"wave": "sine"}, "kit": {}, "pattern": ["A4"]}]}}})",
         "exactly one of"},
        // Pieces in sections: every name must lead somewhere, and nothing is synthesized for naught.
        {R"({"version": 1, "music": {"m": {"tracks": [{"instrument": {"wave": "sine"}}], "sections": {"a": {}}, "order": ["a"]}}})",
         "music.m.tracks[0].name is missing"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}, "pattern": ["A4"]}],
             "sections": {"a": {"t": ["A4"]}}, "order": ["a"]}}})", "music.m.tracks[0].pattern is given by the sections"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}},
             {"name": "t", "instrument": {"wave": "sine"}}], "sections": {"a": {"t": ["A4"]}}, "order": ["a"]}}})",
         "'t' names two tracks"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}}],
             "sections": {"a": {"u": ["A4"]}}, "order": ["a"]}}})", "music.m.sections.a.u is not the name of a track"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}}],
             "sections": {"a": {}}, "order": ["a"]}}})", "music.m.sections.a has no track playing"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}}, {"name": "u", "instrument": {"wave": "sine"}}],
             "sections": {"a": {"t": ["A4 B4 C4"], "u": ["A4 B4"]}}, "order": ["a"]}}})",
         "music.m.sections.a.u has 2 steps, which does not divide the section's 3"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}}],
             "sections": {"a": {"t": ["A4"]}}, "order": ["a", "b"]}}})", "music.m.order[1] 'b' is not a section"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}}],
             "sections": {"a": {"t": ["A4"]}, "b": {"t": ["B4"]}}, "order": ["a"]}}})",
         "music.m.sections.b is never played"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"name": "t", "instrument": {"wave": "sine"}}],
             "sections": {"a": {"t": ["A4"]}}}}})", "music.m.order must be a non-empty array"},
        {R"({"version": 1, "music": {"m": {"tracks": [{"instrument": {"wave": "sine"}, "pattern": ["A4"]}], "order": []}}})",
         "music.m.order needs sections"},
    };
    for (const Case& c : cases) {
        SoundBook b;
        // The error argument needs a string that can be written to; this temporary one lives until
        // the call is over and its text is dropped.
        ASSERT_TRUE(parseSoundBook(kGood, "ok.json", b, *std::make_unique<std::string>()));
        // A fresh string for the refused read, so what is found in it below came from that read
        // alone.
        std::string error;
        // Only the first 100 characters are shown on failure, since some texts run to hundreds of
        // thousands.
        EXPECT_FALSE(parseSoundBook(c.text, "bad.json", b, error)) << c.text.substr(0, 100);
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // The row whose clip name holds a line break is the one that tests this: the JSON escape
        // becomes a real newline in the key, and the message shows it as "?".
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(b.clips.count("beep"), 1u) << "the old book must survive a failed read";
    }
}

TEST(SoundBook, MissingFileIsAClearError) {
    SoundBook b;
    std::string error;
    EXPECT_FALSE(loadSoundBook("/nonexistent/sounds.json", b, error));
    // Compared whole, unlike the fragments above: path, what failed, then the system's own text
    // for a file that does not exist.
    EXPECT_EQ(error, "/nonexistent/sounds.json: cannot be read: No such file or directory");
}

}  // namespace

/*
 * Turns the JSON text of a recipe book into checked recipes, and those into clips. The text is
 * tested as a whole, parsed, then walked from the top: parseSoundBook calls the readers for clips
 * and music, which call those for tracks, patterns and layers. Each reader is handed the path of
 * its value in `where`; a broken rule throws BadRecipe with that path, and parseSoundBook turns it
 * into the error line. Some reads depend on earlier ones, so clips come before music and a track's
 * kit before its pattern. synthesizeAll renders a finished book into one bank.
 */
#include "platform/audio/sound_book.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/data/checked_json.h"

namespace sky::audio {
namespace {

using nlohmann::json;

// Ours is a few kilobytes and six levels deep (music, a loop, its tracks, a
// kit, a hit, its layers); the caps leave room and keep the stack safe.
constexpr size_t kMaxBookBytes = 1u << 20;
constexpr int kMaxBookDepth = 16;
// Every clip is synthesized before it can play: these bound the work and the
// memory a recipe can ask for.
constexpr size_t kMaxLayers = 64;     // per clip
constexpr size_t kMaxTracks = 32;     // per loop
constexpr size_t kMaxKitHits = 64;    // per drum kit
constexpr double kMaxLoopSeconds = 600;    // the distinct sections, which are synthesized
constexpr double kMaxPieceSeconds = 3600;  // the order they play in, which costs nothing
constexpr size_t kMaxSections = 64;
constexpr size_t kMaxOrder = 1024;

// Thrown with the place in the file where reading stopped; caught at the top.
struct BadRecipe {
    // `where` is a path such as music.theme.tracks[0].pattern and `what` the rest of the sentence,
    // so the two read as one when joined by a space.
    std::string where, what;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw BadRecipe{where, what}; }

const json& objectAt(const json& j, const std::string& where) {
    if (!j.is_object()) fail(where, "must be an object");
    return j;
}

// `j` has to be an object by now, as the items of an array have no key. A misspelt field is
// refused here, where it would otherwise leave a default in place unnoticed; a new field must be
// added to its reader's list.
void onlyKnownKeys(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) fail(where + "." + it.key(), "is not a known field");
    }
}

// The range is tested in double, before narrowing, so a value such as 1e300 is refused and never
// cast to a float that cannot hold it.
float number(const json& j, const std::string& where, float lo, float hi) {
    if (!j.is_number()) fail(where, "must be a number");
    double v = j.get<double>();
    if (v < lo || v > hi) {
        std::ostringstream s;
        s << "must be between " << lo << " and " << hi << " (is " << v << ")";
        fail(where, s.str());
    }
    return float(v);
}

// A frequency is a number of Hz or a note name such as "A4".
float frequency(const json& j, const std::string& where) {
    if (j.is_string()) {
        float f = noteFrequency(j.get<std::string>());
        if (f <= 0) fail(where, "'" + j.get<std::string>() + "' is not a note name (like A4, C#5, Bb3)");
        // A valid name can still be too high: D#10 is about 19912 Hz and passes, E10 about 21096
        // Hz and does not.
        if (f > 20000) fail(where, "'" + j.get<std::string>() + "' is above the 20000 Hz a sound may have");
        return f;
    }
    // 0 is let through, since a `freqEnd` of 0 means no slide; readLayer refuses a `freq` of 0
    // where a pitch is needed.
    return number(j, where, 0, 20000);
}

// `pitched` is false for a track's instrument: each note of the pattern replaces its `freq` when
// the music is rendered, so it may be left out. Fields absent from the JSON keep the defaults of
// Layer.
Layer readLayer(const json& j, const std::string& where, bool pitched = true) {
    objectAt(j, where);
    onlyKnownKeys(j, where, {"wave", "duty", "freq", "freqEnd", "sweepTime", "start", "gate", "attack", "decay",
                             "sustain", "release", "volume", "vibratoHz", "vibratoSemitones", "arpeggio", "arpeggioHz",
                             "lowpass", "lowpassEnd", "resonance", "highpass", "seed"});
    Layer l;
    if (!j.contains("wave")) fail(where + ".wave", "is missing");
    const json& w = j["wave"];
    static const std::pair<const char*, Wave> waves[] = {{"square", Wave::Square}, {"triangle", Wave::Triangle},
                                                         {"saw", Wave::Saw}, {"sine", Wave::Sine}, {"noise", Wave::Noise}};
    bool found = false;
    for (auto& [name, wave] : waves) {
        // The type is tested first because get<std::string> throws on other types, and that error
        // would not carry the place in the file.
        if (w.is_string() && w.get<std::string>() == name) {
            l.wave = wave;
            found = true;
        }
    }
    if (!found) fail(where + ".wave", "must be one of square, triangle, saw, sine, noise");
    // Looks for the key before indexing: on a const json, operator[] with a missing key is
    // undefined.
    auto opt = [&](const char* key, float& field, float lo, float hi) {
        if (j.contains(key)) field = number(j[key], where + "." + key, lo, hi);
    };
    if (j.contains("freq")) l.freq = frequency(j["freq"], where + ".freq");
    else if (pitched && l.wave != Wave::Noise) fail(where + ".freq", "is missing");
    if (j.contains("freqEnd")) l.freqEnd = frequency(j["freqEnd"], where + ".freqEnd");
    if (l.wave != Wave::Noise && pitched && l.freq <= 0) fail(where + ".freq", "must be above 0");
    // 0 makes renderLayer draw a new noise value at every sample; above 0, each value is held for
    // about 1/freq seconds, which gives a coarser noise.
    if (l.wave == Wave::Noise && !j.contains("freq")) l.freq = 0;
    opt("duty", l.duty, 0.01f, 0.99f);
    opt("sweepTime", l.sweepTime, 0, 30);
    opt("start", l.start, 0, 30);
    opt("gate", l.gate, 0.001f, 30);
    opt("attack", l.attack, 0, 30);
    opt("decay", l.decay, 0, 30);
    opt("sustain", l.sustain, 0, 1);
    opt("release", l.release, 0, 30);
    opt("volume", l.volume, 0, 4);
    opt("vibratoHz", l.vibratoHz, 0, 100);
    opt("vibratoSemitones", l.vibratoSemitones, -24, 24);
    opt("arpeggioHz", l.arpeggioHz, 0, 200);
    opt("lowpass", l.lowpass, 0, 24000);
    opt("lowpassEnd", l.lowpassEnd, 0, 24000);
    opt("resonance", l.resonance, 0, 0.95f);
    opt("highpass", l.highpass, 0, 24000);
    // Starts at 1 because the noise generator, fed a zero, would stay at zero; renderLayer swaps a
    // 0 for 1, so 0 would be no seed of its own.
    if (j.contains("seed")) l.seed = uint32_t(number(j["seed"], where + ".seed", 1, 1e9f));
    if (j.contains("arpeggio")) {
        const json& a = j["arpeggio"];
        if (!a.is_array() || a.empty()) fail(where + ".arpeggio", "must be a non-empty array of semitones");
        for (size_t i = 0; i < a.size(); ++i)
            l.arpeggio.push_back(number(a[i], where + ".arpeggio[" + std::to_string(i) + "]", -48, 48));
    }
    return l;
}

ClipRecipe readClip(const json& j, const std::string& where) {
    objectAt(j, where);
    onlyKnownKeys(j, where, {"layers", "peak", "drive"});
    ClipRecipe c;
    if (j.contains("peak")) c.peak = number(j["peak"], where + ".peak", 0.01f, 1);
    if (j.contains("drive")) c.drive = number(j["drive"], where + ".drive", 0, 20);
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        fail(where + ".layers", "must be a non-empty array");
    if (j["layers"].size() > kMaxLayers) fail(where + ".layers", "has more than " + std::to_string(kMaxLayers) + " layers");
    for (size_t i = 0; i < j["layers"].size(); ++i)
        c.layers.push_back(readLayer(j["layers"][i], where + ".layers[" + std::to_string(i) + "]"));
    return c;
}

// A track's steps in a list of bars (strings of tokens).
std::vector<std::string> readPattern(const json& bars, const std::string& where, const Track& t) {
    if (!bars.is_array() || bars.empty()) fail(where, "must be a non-empty array of bars");
    std::vector<std::string> pattern;
    for (size_t b = 0; b < bars.size(); ++b) {
        std::string at = where + "[" + std::to_string(b) + "]";
        if (!bars[b].is_string()) fail(at, "must be a string of steps");
        // Steps are parted by white space and bars run on into one list, so "C4 - ." and "E4" give
        // four steps; a bar's length is not checked.
        std::istringstream in(bars[b].get<std::string>());
        for (std::string tok; in >> tok;) {
            // An empty kit marks a track that plays notes, so `t.kit` must be filled before this
            // runs. A rest is valid in both kinds of track, a hold in a track of notes.
            bool ok = tok == "." || (tok == "-" && t.kit.empty()) ||
                      (t.kit.empty() ? noteFrequency(tok) > 0 : t.kit.count(tok) > 0);
            if (!ok) fail(at, "step '" + tok + "' is " + (t.kit.empty() ? "not a note, '-' or '.'" : "not in the kit nor '.'"));
            pattern.push_back(tok);
        }
    }
    if (pattern.empty()) fail(where, "has no steps");
    // A hold lengthens the note before it, and here there is none. The rule also means that a note
    // at the end of a pattern is not held into the pattern's own repeat.
    if (pattern.front() == "-") fail(where + "[0]", "cannot start by holding a note");
    return pattern;
}

// A track's sound; its pattern, when the music has no sections, goes to `pattern`.
Track readTrack(const json& j, const std::string& where, bool sectioned, std::vector<std::string>& pattern) {
    objectAt(j, where);
    onlyKnownKeys(j, where, {"name", "instrument", "kit", "pattern", "gateSteps", "echoSteps", "echoGain", "volume"});
    Track t;
    if (j.contains("kit") == j.contains("instrument")) fail(where, "needs exactly one of 'instrument' and 'kit'");
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty()) fail(where + ".name", "must be a non-empty string");
        t.name = j["name"].get<std::string>();
    }
    if (j.contains("instrument")) t.instrument = readLayer(j["instrument"], where + ".instrument", false);
    if (j.contains("kit")) {
        const json& kit = objectAt(j["kit"], where + ".kit");
        for (auto it = kit.begin(); it != kit.end(); ++it)
            t.kit[it.key()] = readClip(it.value(), where + ".kit." + it.key());
        // readPattern and the renderer tell drums from notes by whether the kit is empty, so an
        // empty one would pass for an instrument track.
        if (t.kit.empty()) fail(where + ".kit", "must name at least one hit");
        if (t.kit.size() > kMaxKitHits) fail(where + ".kit", "has more than " + std::to_string(kMaxKitHits) + " hits");
    }
    // Share of the held steps that sounds: a note held for 2 steps of 0.125 s at 0.5 has a gate of
    // 0.125 s.
    if (j.contains("gateSteps")) t.gateSteps = number(j["gateSteps"], where + ".gateSteps", 0.05f, 1);
    if (j.contains("echoSteps")) t.echoSteps = int(number(j["echoSteps"], where + ".echoSteps", 0, 64));
    if (j.contains("echoGain")) t.echoGain = number(j["echoGain"], where + ".echoGain", 0, 0.9f);
    if (j.contains("volume")) t.volume = number(j["volume"], where + ".volume", 0, 4);
    // With sections, `pattern` stays empty and the name turns from an option into the key by which
    // sections find the track.
    if (sectioned) {
        if (j.contains("pattern")) fail(where + ".pattern", "is given by the sections when there are sections");
        if (t.name.empty()) fail(where + ".name", "is missing (the sections name their tracks)");
    } else {
        if (!j.contains("pattern")) fail(where + ".pattern", "must be a non-empty array of bars");
        pattern = readPattern(j["pattern"], where + ".pattern", t);
    }
    return t;
}

// Every pattern of a section divides its longest, which the shorter repeat to fill.
void checkSection(const Section& sec, const std::string& where, const std::vector<Track>& tracks) {
    // Patterns of 16, 8 and 4 steps fit together; 16 and 6 fail, as 16 % 6 is 4 and the last
    // repeat would be cut short.
    size_t longest = 0;
    for (const auto& p : sec.patterns) longest = std::max(longest, p.size());
    for (size_t i = 0; i < sec.patterns.size(); ++i) {
        // An empty pattern is a track silent in this section; skipping it also avoids a remainder
        // by zero.
        if (sec.patterns[i].empty() || longest % sec.patterns[i].size() == 0) continue;
        std::string at = tracks[i].name.empty() ? where + ".tracks[" + std::to_string(i) + "].pattern" : where + "." + tracks[i].name;
        fail(at, "has " + std::to_string(sec.patterns[i].size()) + " steps, which does not divide the " +
                     (tracks[i].name.empty() ? "loop's " : "section's ") + std::to_string(longest));
    }
}

// Reads both forms of music into one shape, sections plus an order of indices, so rendering knows
// a single form. In every section `patterns[i]` belongs to `tracks[i]`.
MusicRecipe readMusic(const json& j, const std::string& where) {
    objectAt(j, where);
    onlyKnownKeys(j, where, {"bpm", "stepsPerBeat", "tracks", "sections", "order", "peak"});
    MusicRecipe m;
    if (j.contains("bpm")) m.bpm = number(j["bpm"], where + ".bpm", 20, 400);
    if (j.contains("stepsPerBeat")) m.stepsPerBeat = int(number(j["stepsPerBeat"], where + ".stepsPerBeat", 1, 16));
    if (j.contains("peak")) m.peak = number(j["peak"], where + ".peak", 0.01f, 1);
    if (!j.contains("tracks") || !j["tracks"].is_array() || j["tracks"].empty())
        fail(where + ".tracks", "must be a non-empty array");
    if (j["tracks"].size() > kMaxTracks) fail(where + ".tracks", "has more than " + std::to_string(kMaxTracks) + " tracks");
    const bool sectioned = j.contains("sections");
    if (j.contains("order") && !sectioned) fail(where + ".order", "needs sections to put in order");
    Section only;
    for (size_t i = 0; i < j["tracks"].size(); ++i) {
        std::vector<std::string> pattern;
        const std::string at = where + ".tracks[" + std::to_string(i) + "]";
        m.tracks.push_back(readTrack(j["tracks"][i], at, sectioned, pattern));
        // Sections find a track by the first name that matches, so a second track of that name
        // could not be reached. Unnamed tracks may repeat.
        for (size_t k = 0; k < i; ++k)
            if (!m.tracks[i].name.empty() && m.tracks[k].name == m.tracks[i].name)
                fail(at + ".name", "'" + m.tracks[i].name + "' names two tracks");
        only.patterns.push_back(std::move(pattern));
    }
    // At 120 bpm and 4 steps per beat a step lasts 60 / 480 = 0.125 s, and a longest pattern of 64
    // steps 8 s.
    const double stepSeconds = 60.0 / (double(m.bpm) * m.stepsPerBeat);
    auto secondsOf = [&](const Section& s) {
        size_t longest = 0;
        for (const auto& p : s.patterns) longest = std::max(longest, p.size());
        return double(longest) * stepSeconds;
    };
    if (!sectioned) {
        // The old form: one section of the tracks' own patterns, looped.
        if (double seconds = secondsOf(only); seconds > kMaxLoopSeconds)
            fail(where + ".tracks", "make a loop of " + std::to_string(int(seconds)) + " s, longer than the " +
                                        std::to_string(int(kMaxLoopSeconds)) + " s a loop may last");
        checkSection(only, where, m.tracks);
        m.sections.push_back(std::move(only));
        m.order = {0};
        return m;
    }
    const json& sections = objectAt(j["sections"], where + ".sections");
    if (sections.empty()) fail(where + ".sections", "must name at least one section");
    if (sections.size() > kMaxSections)
        fail(where + ".sections", "has more than " + std::to_string(kMaxSections) + " sections");
    // Each section counts once here, however often it is played: with A and B of 8 s and the order
    // A, A, B this comes to 16 s and `total` below to 24 s.
    double distinct = 0;
    // nlohmann::json keeps object keys sorted, so sections are stored by name and not as written
    // in the file; `order` alone decides what plays when.
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        const std::string at = where + ".sections." + it.key();
        const json& parts = objectAt(it.value(), at);
        Section sec;
        sec.name = it.key();
        sec.patterns.resize(m.tracks.size());
        bool any = false;
        for (auto p = parts.begin(); p != parts.end(); ++p) {
            size_t ti = 0;
            while (ti < m.tracks.size() && m.tracks[ti].name != p.key()) ++ti;
            if (ti == m.tracks.size()) fail(at + "." + p.key(), "is not the name of a track");
            sec.patterns[ti] = readPattern(p.value(), at + "." + p.key(), m.tracks[ti]);
            any = true;
        }
        // readPattern never returns an empty list, so past this check a section has at least one
        // step. renderMusic limits every section's ring-out to the length of the shortest, which a
        // section without steps would bring down to nothing.
        if (!any) fail(at, "has no track playing");
        checkSection(sec, at, m.tracks);
        distinct += secondsOf(sec);
        m.sections.push_back(std::move(sec));
    }
    if (distinct > kMaxLoopSeconds)
        fail(where + ".sections", "last " + std::to_string(int(distinct)) + " s together, longer than the " +
                                      std::to_string(int(kMaxLoopSeconds)) + " s a loop may last");
    if (!j.contains("order") || !j["order"].is_array() || j["order"].empty())
        fail(where + ".order", "must be a non-empty array of section names");
    const json& order = j["order"];
    if (order.size() > kMaxOrder) fail(where + ".order", "has more than " + std::to_string(kMaxOrder) + " entries");
    // Marks the sections the order reaches; one left out would be synthesized and never heard.
    std::vector<bool> played(m.sections.size());
    double total = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string at = where + ".order[" + std::to_string(i) + "]";
        if (!order[i].is_string()) fail(at, "must be a section name");
        size_t si = 0;
        while (si < m.sections.size() && m.sections[si].name != order[i].get<std::string>()) ++si;
        if (si == m.sections.size()) fail(at, "'" + order[i].get<std::string>() + "' is not a section");
        m.order.push_back(si);
        played[si] = true;
        total += secondsOf(m.sections[si]);
    }
    if (total > kMaxPieceSeconds)
        fail(where + ".order", "makes a loop of " + std::to_string(int(total)) + " s, longer than the " +
                                   std::to_string(int(kMaxPieceSeconds)) + " s a loop may last");
    for (size_t si = 0; si < m.sections.size(); ++si)
        if (!played[si]) fail(where + ".sections." + m.sections[si].name, "is never played (not in the order)");
    return m;
}

}  // namespace

bool parseSoundBook(std::string_view text, const std::string& fileName, SoundBook& out, std::string& error) {
    if (text.size() > kMaxBookBytes) {
        error = fileName + ": larger than " + std::to_string(kMaxBookBytes) + " bytes";
        return false;
    }
    // Size, depth, syntax (numbers beyond double range too) and duplicate names,
    // before anything is built.
    if (std::string problem = data::checkJson(text, kMaxBookDepth); !problem.empty()) {
        error = fileName + ": " + problem;
        return false;
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        error = fileName + ": not valid JSON (" + data::excerpt(e.what(), 120) + ")";
        return false;
    }
    try {
        // Filled on the side and moved to `out` after the last check, so a failure halfway leaves
        // the caller's book whole.
        SoundBook book;
        objectAt(root, "(top)");
        onlyKnownKeys(root, "(top)", {"version", "effectsVolume", "musicVolume", "clips", "music"});
        // Needs an integer: 1.0 is parsed as a float and refused. The tests run left to right, so
        // get<int> is not called on another type.
        if (!root.contains("version") || !root["version"].is_number_integer() || root["version"].get<int>() != 1)
            fail("version", "must be 1");
        if (root.contains("effectsVolume")) book.effectsVolume = number(root["effectsVolume"], "effectsVolume", 0, 4);
        if (root.contains("musicVolume")) book.musicVolume = number(root["musicVolume"], "musicVolume", 0, 4);
        if (root.contains("clips")) {
            const json& clips = objectAt(root["clips"], "clips");
            for (auto it = clips.begin(); it != clips.end(); ++it)
                book.clips[it.key()] = readClip(it.value(), "clips." + it.key());
        }
        if (root.contains("music")) {
            const json& music = objectAt(root["music"], "music");
            for (auto it = music.begin(); it != music.end(); ++it) {
                // Clips and music share one ClipBank keyed by name, so a loop of the same name
                // would replace the clip. The test works because the clips were read first.
                if (book.clips.count(it.key())) fail("music." + it.key(), "has the name of an effect clip");
                book.music[it.key()] = readMusic(it.value(), "music." + it.key());
            }
        }
        out = std::move(book);
        return true;
    } catch (const BadRecipe& e) {
        // Names come from the file: keep the message one printable line of sane length.
        error = fileName + ": " + data::excerpt(e.where + " " + e.what, 300);
        return false;
    } catch (const json::exception& e) {
        error = fileName + ": " + data::excerpt(e.what(), 120);
        return false;
    }
}

bool loadSoundBook(const std::string& path, SoundBook& out, std::string& error) {
    std::string text, why;
    // The cap is handed to the reader as well; parseSoundBook tests it again for callers that
    // bring their own text.
    if (!data::readFileLimited(path, kMaxBookBytes, text, why)) {
        error = path + ": " + why;
        return false;
    }
    return parseSoundBook(text, path, out, error);
}

// Each recipe is rendered in full before this returns. The clips are const and shared, so a holder
// may keep one after the bank is gone. A loop that renders to silence still gets its entry, with
// no sections in it.
ClipBank synthesizeAll(const SoundBook& book, int sampleRate) {
    ClipBank bank;
    for (const auto& [name, recipe] : book.clips)
        bank[name] = std::make_shared<const Clip>(Clip::fromFloats(renderClip(recipe, sampleRate)));
    for (const auto& [name, recipe] : book.music)
        bank[name] = std::make_shared<const Clip>(renderMusic(recipe, sampleRate));
    return bank;
}

}  // namespace sky::audio

#include "app/session.h"

#include <iostream>
#include <sstream>

#include "app/extensions.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"

namespace sky::app {

std::unique_ptr<Prefs> openPrefs(const std::string& path, std::ostream& warn) {
    return std::make_unique<FilePrefs>(path.empty() ? defaultPrefsPath() : std::filesystem::path(path), warn);
}

Session::Session(const Options& o) : opts_(o), data_(engine_) {
    engine_.seed(o.seed);
    if (!o.trace.empty()) {
        if (o.trace == "-") {
            engine_.trace().setSink(&std::cout);
        } else {
            traceFile_.open(o.trace, std::ios::binary | std::ios::trunc);
            if (!traceFile_) throw SetupError("cannot write the trace file '" + o.trace + "'");
            engine_.trace().setSink(&traceFile_);
        }
    }
    // A headless run (tests, bots, benchmarks) keeps its records in memory unless
    // told where, so it never touches the player's own.
    if (o.headless && o.prefs.empty()) prefs_ = std::make_unique<MemoryPrefs>();
    else prefs_ = openPrefs(o.prefs, std::cerr);
    engine_.setPrefs(prefs_.get());
    data_.loadFolder(o.data.empty() ? data::defaultDataDir() : std::filesystem::path(o.data));
    engine_.setSceneSource(&data_);

    addCommand("quit", {0, 0, "quit", {}}, [this](const ScriptLine&) { engine_.requestQuit(); });
    addCommand("dump", {0, 0, "dump", {}}, [this](const ScriptLine&) { dump(); });
    addDumpField([](Trace::Line& l) {
        GameManager* gm = GameManager::instance.get();
        l.boolean("paused", gm && gm->Paused()).boolean("gameOver", gm && gm->GameOver());
    });
    addDumpField([this](Trace::Line& l) {
        Prefs& p = engine_.prefs();
        l.integer("best", p.getInt(records::kBest))
            .integer("streak", p.getInt(records::kStreak))
            .integer("games", p.getInt(records::kGames))
            .integer("cubes", p.getInt(records::kCubes));
    });
    // Extensions register from static objects in several files; the order they end
    // up in is the link order, so they must not depend on each other.
    for (auto& ext : sessionExtensions()) ext(*this);
}

Session::~Session() {
    try {
        finish();
    } catch (const std::exception&) {
        // Unwinding already; whoever ends the run normally calls finish() and hears of it.
    }
}

void Session::addCommand(const std::string& verb, CommandSpec spec, Run run) {
    specs_[verb] = std::move(spec);
    runs_[verb] = std::move(run);
}

void Session::loadScript() {
    if (opts_.script.empty()) return;
    // Long games' scripts are a few hundred kilobytes; the cap keeps a wrong file
    // from taking the memory. A pipe is fine (a script may come from one).
    constexpr size_t kMaxScriptBytes = 32u << 20;
    std::ifstream in(opts_.script, std::ios::binary);
    if (!in) throw ScriptError(opts_.script + ": cannot be read");
    std::string text;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        if (text.size() > kMaxScriptBytes)
            throw ScriptError(opts_.script + ": larger than " + std::to_string(kMaxScriptBytes) + " bytes");
    }
    if (in.bad()) throw ScriptError(opts_.script + ": cannot be read");
    script_ = parseScript(text, opts_.script, specs_);
    next_ = 0;
}

void Session::dump() {
    auto line = engine_.trace().line("state");
    for (auto& f : dump_) f(line);
}

std::string Session::state() {
    std::ostringstream out;
    Trace t;
    t.setSink(&out);
    t.setClock([this] { return engine_.time(); });
    {
        auto line = t.line("state");
        for (auto& f : dump_) f(line);
    }
    std::string s = out.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

void Session::begin(int scene) { engine_.loadSceneNow(scene); }

bool Session::step(float dt) {
    // Commands due by now run before the frame, so their effect shows in it.
    while (next_ < script_.size() && script_[next_].t <= engine_.time() + 1e-9) {
        const ScriptLine& l = script_[next_++];
        runs_[l.verb](l);
    }
    if (opts_.until && engine_.time() + 1e-9 >= *opts_.until) return false;
    // A quit ends the run after this frame, so what the same moment asked for (a
    // dump, a screenshot) still happens, however long the frames of a window are.
    engine_.frame(dt);
    return !engine_.quitRequested();
}

void Session::finish() {
    if (finished_) return;
    finished_ = true;
    if (prefs_) prefs_->flush();
    // A trace that did not reach its file in full (disk full, a file that went
    // away, a closed output) fails the run: whoever reads it would take a cut
    // trace for a short game.
    if (traceFile_.is_open()) {
        traceFile_.flush();
        traceFile_.close();
        if (traceFile_.fail()) throw SetupError("cannot write the trace file '" + opts_.trace + "'");
    }
    std::cout.flush();
    if (opts_.trace == "-" && !std::cout) throw SetupError("cannot write the trace to the standard output");
}

}  // namespace sky::app

#pragma once
// One run of the game: the engine with its data, records, trace and script. The
// headless runner and the window backend both drive a session, one frame at a time.
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "platform/core/engine.h"
#include "platform/data/game_data.h"
#include "platform/prefs/prefs.h"

namespace sky::app {

class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Session {
public:
    using Run = std::function<void(const ScriptLine&)>;
    using DumpField = std::function<void(Trace::Line&)>;

    // Reads the data and the records; throws SetupError or data::DataError.
    explicit Session(const Options& o);
    ~Session();

    Engine& engine() { return engine_; }
    const Options& options() const { return opts_; }

    // Script commands; the session knows "quit" and "dump".
    void addCommand(const std::string& verb, CommandSpec spec, Run run);
    const CommandSet& commands() const { return specs_; }
    // Reads and checks the --script file; throws ScriptError.
    void loadScript();
    void addDumpField(DumpField f) { dump_.push_back(std::move(f)); }
    void dump();
    // What a dump holds, as one JSON line, whether or not a trace is written.
    std::string state();

    // Starts the first scene (the endless game unless told otherwise).
    void begin(int scene = 1);
    // Runs the script commands that are due, then one frame. False once the run
    // is over (quit, --until reached).
    bool step(float dt);
    void finish();

private:
    Options opts_;
    Engine engine_;
    std::unique_ptr<Prefs> prefs_;
    data::GameData data_;
    std::ofstream traceFile_;
    CommandSet specs_;
    std::map<std::string, Run> runs_;
    std::vector<ScriptLine> script_;
    size_t next_ = 0;
    std::vector<DumpField> dump_;
    bool finished_ = false;
};

// Opens the records store named by --prefs, or the default one; warnings about
// a damaged file go to `warn`.
std::unique_ptr<Prefs> openPrefs(const std::string& path, std::ostream& warn);

}  // namespace sky::app

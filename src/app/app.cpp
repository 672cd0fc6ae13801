/*
 * Turns the command line into one run of the game and its exit status: 2 for bad options or a bad
 * script, 1 for other failures that are caught, 0 otherwise. run answers help and version before a
 * session exists; then a balance run goes before headless, and headless before the window.
 */
#include "app/app.h"

#include <iostream>

#include "app/balance.h"
#include "app/options.h"
#ifdef SKY_HAVE_REAL_PLATFORM
#include "app/real_mode.h"
#endif
#include "app/session.h"


namespace sky::app {

int runHeadless(const Options& o) {
    try {
        Session s(o);
        s.loadScript();
        // Only the presence of a script is checked, not that it quits. With neither a script nor a
        // time limit the step loop below could run on for good.
        if (!o.until && o.script.empty()) {
            std::cerr << "skyshaft: --headless needs --until SECONDS or a --script that quits\n";
            return 2;
        }
        s.begin(o.scene.value_or(1));
        while (s.step(1.f / 60)) {
        }
        s.finish();
        return 0;
    } catch (const ScriptError& e) {
        std::cerr << "skyshaft: bad script: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "skyshaft: " << e.what() << "\n";
        return 1;
    }
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult p = parseOptions(args);
    if (!p.error.empty()) {
        std::cerr << "skyshaft: " << p.error << "\n" << "try 'skyshaft --help'\n";
        return 2;
    }
    const Options& o = p.options;
    if (o.help) {
        std::cout << usage();
        return 0;
    }
    if (o.version) {
        std::cout << "skyshaft " << SKY_VERSION << "\n";
        return 0;
    }
    if (o.balance > 0) return runBalance(o);
    if (o.headless) return runHeadless(o);
#ifdef SKY_HAVE_REAL_PLATFORM
    if (o.benchRender) return runBenchRender(o);
    return runWindowed(o);
#else
    std::cerr << "skyshaft: built without the window backend; use --headless\n";
    return 1;
#endif
}

}  // namespace sky::app

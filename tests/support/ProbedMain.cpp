// The program as the tests and benchmarks start it: the same Main, with the probes they ask for
// through the environment (the program itself reads no variable of its own).
#include "app/modMain.h"

#include <QByteArray>

#include <cstdlib>

namespace {

bool switchOn(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && QByteArray(value) == "1";
}

} // namespace

int main(int argc, char** argv) {
    StartProbes probes;
    probes.exitAfterPaint = switchOn("ZELVO_EXIT_AFTER_PAINT");
    probes.reportGeometry = switchOn("ZELVO_REPORT_GEOMETRY");
    probes.reportActivation = switchOn("ZELVO_TEST_REPORT_ACTIVATION");
    probes.reportPhases = switchOn("ZELVO_REPORT_PHASES");
    return Main(argc, argv, probes);
}

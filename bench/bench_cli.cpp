// zelvo-cli list as a whole process over the 1,000,000-entry tree of bench_search, against
// `find TREE -printf ''` on the same warm tree, rounds of the two taking turns. Prints the
// medians and the ratio.
//
//   bench_cli DIR [rounds]     (DIR: made by `bench_search generate DIR`; rounds default 5)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds of one run of the program, its output thrown away.
double timed(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || !QFileInfo(QString::fromLocal8Bit(argv[1]) + "/tree").isDir()) {
        std::fprintf(stderr, "usage: bench_cli DIR [rounds]  (DIR from bench_search generate)\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QStringList find{dir + "/tree", "-printf", ""};
    const QStringList list{"list", dir + "/target", dir + "/tree"};
    timed("find", find); // warms the tree
    std::vector<double> reference;
    std::vector<double> ours;
    for (int round = 0; round < rounds; ++round) {
        reference.push_back(timed("find", find));
        ours.push_back(timed(ZELVO_CLI, list));
    }
    constexpr double goal = 0.15;
    const double ratio = median(ours) / median(reference);
    std::printf(
        "find median %.3f s   zelvo-cli list median %.3f s   ratio %.2f (goal <= %.2f: %s)\n",
        median(reference), median(ours), ratio, goal, ratio <= goal ? "met" : "MISSED");
    std::printf("find rounds:");
    for (const double t : reference)
        std::printf(" %.3f", t);
    std::printf("\nzelvo-cli rounds:");
    for (const double t : ours)
        std::printf(" %.3f", t);
    std::printf("\n");
    return ratio <= goal ? 0 : 1;
}

#pragma once

// What the benchmarks that start the application in a process of its own
// share: the process's settings, the clock its answers are read against,
// and the median the rows report.

#include <QDir>
#include <QProcessEnvironment>

#include <algorithm>
#include <ctime>
#include <vector>

class BenchChild {
public:
    BenchChild() = delete;

    // The environment of a child on the offscreen platform with the profile
    // (configuration, state, data, runtime folder) in `home`.
    static QProcessEnvironment environment(const QDir &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return environment;
    }

    // CLOCK_MONOTONIC, the clock the children tell their moments by.
    static qint64 monotonicNanoseconds()
    {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
};

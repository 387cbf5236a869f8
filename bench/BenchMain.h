#pragma once

// The main of a benchmark program: the process set up as the application's,
// the Qt application object its benchmarks need (drawing ones run offscreen
// unless told otherwise), then every benchmark asked for on the command line.

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <type_traits>

#include "platform/foundation/LargePages.h"

namespace benchmain {

// Runs the benchmarks under an `Application`; `Fixture`, when given, is made
// once under the application before them and is gone before it, and
// `fixture` points at it meanwhile.
template <typename Application, typename Fixture = void>
int run(int argc, char **argv, Fixture **fixture = nullptr)
{
    if (!std::is_same_v<Application, QCoreApplication> && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process is set up as the application's: its heap in large pages.
    platform::LargePages::reserveHeap();
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if constexpr (std::is_void_v<Fixture>) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        auto made = std::make_unique<Fixture>();
        *fixture = made.get();
        benchmark::RunSpecifiedBenchmarks();
        *fixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace benchmain

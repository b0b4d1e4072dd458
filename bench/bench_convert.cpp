// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A file as a process: `quarvel-cli convert` of a full table (101 curves of
// 4096 channels), from the spawn to the exit, against `quarvel-cli --version`
// started the same way (what any start of the program costs). Wall and CPU
// time of the child are taken from wait4; the last line gives the medians.
#include "full_table.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Declared by hand because posix_spawn takes the environment explicitly, so each child starts with
// this process's environment.
extern char** environ;

namespace {

// Wall time runs from just before the spawn to the reap, so process creation, start-up and exit
// count; CPU time is the child's user plus system time.
struct Run {
    double wallMs = 0;
    double cpuMs = 0;
};

// Spawns argv[0] with its arguments, waits for it and returns its times; it throws if the spawn
// fails, the child is killed by a signal or it exits nonzero.
Run runOnce(const std::vector<std::string>& argv)
{
    // posix_spawn wants non-const char pointers, but the strings still belong to argv, which
    // outlives the call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // exec-style argument lists end with a null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to /dev/null so that nothing it prints lands in the benchmark
    // report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    rusage usage{};
    // The error message reads argv[1], so every command passed here needs at least one argument
    // after the program.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " " + argv[1] + " failed");
    // Taken after the reap, so the child's exit and teardown are inside the wall time.
    const auto end = std::chrono::steady_clock::now();
    // Converts a timeval to milliseconds, e.g. 1 s and 250000 µs give 1250 ms.
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            ms(usage.ru_utime) + ms(usage.ru_stime)};
}

// Keyed by the benchmark's name; main reads it after the runs to print the medians, as the
// registered function has no other way to hand its runs back.
std::map<std::string, std::vector<Run>> runs;

void BM_Process(benchmark::State& state, const std::vector<std::string>& argv,
                const std::string& name)
{
    for (auto _ : state) {
        const Run r = runOnce(argv);
        runs[name].push_back(r);
        // Manual time: the report shows the child's wall time rather than the time of this loop.
        state.SetIterationTime(r.wallMs / 1000.0);
        // With one iteration per repetition this is the single run's CPU time.
        state.counters["cpu_ms"] = r.cpuMs;
    }
}

// Takes a copy so sorting leaves the caller's data alone; {3,1,2} gives 2, {4,1,3,2} gives (2+3)/2
// = 2.5, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    // The two commands take turns, so that a change in the machine's load
    // falls on both.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Inserted right after the program name, where the benchmark library expects flags.
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    // Initialize removes the flags it knows and lowers count; anything left over is reported as
    // unrecognised.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    QTemporaryDir dir;
    // BENCH_CONVERT_KEEP=1 keeps the file for a profiler.
    if (qEnvironmentVariableIntValue("BENCH_CONVERT_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    const std::string in = (dir.path() + QStringLiteral("/full.mca")).toStdString();
    const std::string out = (dir.path() + QStringLiteral("/copy.mca")).toStdString();
    {
        // The inner scope closes the file before any child reads it.
        QFile file(QString::fromStdString(in));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(quarvel::writeMc2(quarvel::bench::fullTable(0))) < 0) {
            std::fprintf(stderr, "bench_convert: cannot write %s\n", in.c_str());
            return 1;
        }
    }
    const std::vector<std::string> convert{QUARVEL_CLI_PROGRAM, "convert", in, out};
    const std::vector<std::string> version{QUARVEL_CLI_PROGRAM, "--version"};
    try {
        // One run of each first: the files come from the disk once.
        runOnce(convert);
        runOnce(version);
        // Each name is both the benchmark's suffix and its key in runs, so medianOf must be asked
        // for the same strings.
        for (const auto& [name, program] : {std::pair{"convert 101x4096", convert},
                                            std::pair{"--version", version}}) {
            benchmark::RegisterBenchmark(("BM_Process/" + std::string(name)).c_str(), BM_Process,
                                         program, std::string(name))
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_convert: %s\n", error.what());
        return 1;
    }
    // The member pointer picks wallMs or cpuMs from every stored run of that name.
    auto medianOf = [](const std::string& name, double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs[name])
            v.push_back(r.*field);
        return median(v);
    };
    std::printf("medians: convert %.1f ms wall, %.1f ms CPU; --version %.1f ms wall, %.1f ms CPU\n",
                medianOf("convert 101x4096", &Run::wallMs), medianOf("convert 101x4096", &Run::cpuMs),
                medianOf("--version", &Run::wallMs), medianOf("--version", &Run::cpuMs));
    benchmark::Shutdown();
    return 0;
}

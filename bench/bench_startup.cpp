// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start to a mapped window: `quarvel --simulate` against the smallest Qt main
// window with a menu bar, each started the same way on a private Xvfb server
// with a window manager (openbox). The clock runs from the spawn of the
// program to the MapNotify of its top-level window (the window the manager
// has mapped); the window is then closed as a user would close it, so that
// the next start finds the files a real session leaves. Starts of the two
// programs are interleaved; the last line gives the ratio of the medians.
// --starts=N sets how many starts of each are taken (5 by default);
// --program=PATH starts another build of quarvel instead of this one's;
// --reference=PATH adds an earlier build, started in turn with the other two.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Waits up to `ms` for the child to end; kills it when it does not.
void reap(pid_t pid, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A private X server with a window manager for the whole run.
class Desktop {
public:
    Desktop()
    {
        const std::string xvfb = "/usr/bin/Xvfb";
        const std::string openbox = "/usr/bin/openbox";
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        // -displayfd picks a free display and writes its number.
        xvfb_ = spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                       "-nolisten", "tcp"},
                      environment());
        close(fds[1]);
        char number[16] = {};
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0 || read(fds[0], number, sizeof number - 1) <= 0)
            throw std::runtime_error("Xvfb did not start");
        close(fds[0]);
        display_ = ":" + std::to_string(std::atoi(number));
        dpy_ = XOpenDisplay(display_.c_str());
        if (!dpy_)
            throw std::runtime_error("cannot open " + display_);
        std::vector<std::string> env = environment();
        env.push_back("DISPLAY=" + display_);
        openbox_ = spawn({openbox, "--sm-disable"}, env);
        // The manager is up once it announces itself on the root window.
        const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!hasProperty(DefaultRootWindow(dpy_), check)) {
            if (Clock::now() > deadline)
                throw std::runtime_error("openbox did not start");
            usleep(10000);
        }
        home_ = std::filesystem::temp_directory_path() /
                ("quarvel-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_);
    }

    ~Desktop()
    {
        XCloseDisplay(dpy_);
        kill(openbox_, SIGTERM);
        reap(openbox_, 2000);
        kill(xvfb_, SIGTERM);
        reap(xvfb_, 2000);
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts `argv`, returns the milliseconds to its mapped window, and
    // closes the window again.
    double startToMap(const std::vector<std::string>& argv)
    {
        const Window root = DefaultRootWindow(dpy_);
        XSelectInput(dpy_, root, SubstructureNotifyMask);
        XSync(dpy_, True);
        // The session's files live in a folder of this run only.
        const auto replaced = [](const std::string& e) {
            for (const char* name : {"DISPLAY=", "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=",
                                     "XDG_STATE_HOME=", "XDG_CACHE_HOME=", "HOME="}) {
                if (e.rfind(name, 0) == 0)
                    return true;
            }
            return false;
        };
        std::vector<std::string> env;
        for (const std::string& e : environment()) {
            if (!replaced(e))
                env.push_back(e);
        }
        env.push_back("DISPLAY=" + display_);
        env.push_back("HOME=" + home_.string());
        env.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
        env.push_back("XDG_STATE_HOME=" + (home_ / "state").string());
        env.push_back("XDG_CACHE_HOME=" + (home_ / "cache").string());

        const auto start = Clock::now();
        const pid_t pid = spawn(argv, env);
        const Window window = waitForMap(pid, start + std::chrono::seconds(30));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        lastCpuMs_ = mainThreadCpuMs(pid);
        XSelectInput(dpy_, root, NoEventMask);
        if (window == None) {
            kill(pid, SIGKILL);
            reap(pid, 1000);
            throw std::runtime_error(argv[0] + " mapped no window");
        }
        closeWindow(window);
        reap(pid, 10000);
        return ms;
    }

    // The processor time the program's main thread had used when its window
    // was mapped; unlike the clock, it hardly moves with the machine's load.
    double lastCpuMs() const { return lastCpuMs_; }

private:
    static double mainThreadCpuMs(pid_t pid)
    {
        // The first field is the time on a processor, in nanoseconds.
        FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
        if (!f)
            return 0.0;
        unsigned long long ns = 0;
        const int read = std::fscanf(f, "%llu", &ns);
        std::fclose(f);
        return read == 1 ? static_cast<double>(ns) / 1e6 : 0.0;
    }

    static std::vector<std::string> environment()
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        return env;
    }

    bool hasProperty(Window w, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(dpy_, w, property, 0, 1, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        return status == Success && type != None;
    }

    long windowPid(Window w)
    {
        const Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(dpy_, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    // The program's windows appear as children of the root; each is watched
    // for its own MapNotify, which comes once the manager has framed it.
    Window waitForMap(pid_t pid, Clock::time_point deadline)
    {
        const int fd = ConnectionNumber(dpy_);
        while (Clock::now() < deadline) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (ev.type == CreateNotify && !ev.xcreatewindow.override_redirect) {
                    const Window w = ev.xcreatewindow.window;
                    XSelectInput(dpy_, w, StructureNotifyMask);
                    XWindowAttributes a;
                    // It may have been mapped before we listened.
                    if (XGetWindowAttributes(dpy_, w, &a) && a.map_state != IsUnmapped &&
                        windowPid(w) == pid)
                        return w;
                } else if (ev.type == MapNotify && !ev.xmap.override_redirect &&
                           windowPid(ev.xmap.window) == pid) {
                    return ev.xmap.window;
                }
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
        }
        return None;
    }

    void closeWindow(Window w)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, w, False, NoEventMask, &ev);
        XFlush(dpy_);
    }

    pid_t xvfb_ = 0;
    pid_t openbox_ = 0;
    std::string display_;
    Display* dpy_ = nullptr;
    std::filesystem::path home_;
    double lastCpuMs_ = 0.0;
};

Desktop* desktop = nullptr;
std::map<std::string, std::vector<double>> starts;
std::map<std::string, std::vector<double>> cpu;

void BM_StartToMappedWindow(benchmark::State& state, const std::vector<std::string>& argv,
                            const std::string& name)
{
    for (auto _ : state) {
        const double ms = desktop->startToMap(argv);
        starts[name].push_back(ms);
        cpu[name].push_back(desktop->lastCpuMs());
        state.SetIterationTime(ms / 1000.0);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    // --starts=N: starts of each program (5 by default); more starts give
    // steadier medians on a machine that is busy with other work.
    // --program=PATH: another build of quarvel, to compare builds on the
    // same machine.
    // --reference=PATH: an earlier build of quarvel, started in the same run
    // so that both builds meet the same load.
    int startCount = 5;
    std::string program = QUARVEL_PROGRAM;
    std::string reference;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--program=", 0) == 0) {
            program = a.substr(10);
            continue;
        }
        if (a.rfind("--reference=", 0) == 0) {
            reference = a.substr(12);
            continue;
        }
        if (a.rfind("--starts=", 0) == 0) {
            startCount = std::atoi(a.c_str() + 9);
            if (startCount < 1 || startCount > 1000) {
                std::fprintf(stderr, "bench_startup: --starts wants 1 to 1000\n");
                return 1;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    // The two programs take turns, so that a change in the machine's load
    // falls on both.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    const std::vector<std::string> quarvel{program, "--simulate"};
    const std::vector<std::string> empty{EMPTY_WINDOW_PROGRAM};
    try {
        Desktop d;
        desktop = &d;
        // One start of each first: the files come from the disk once.
        d.startToMap(quarvel);
        d.startToMap(empty);
        std::vector<std::pair<std::string, std::vector<std::string>>> programs{
            {"quarvel --simulate", quarvel}, {"empty main window", empty}};
        if (!reference.empty()) {
            programs.emplace_back("reference quarvel --simulate",
                                  std::vector<std::string>{reference, "--simulate"});
            d.startToMap(programs.back().second);
        }
        for (const auto& [name, program] : programs) {
            benchmark::RegisterBenchmark(("BM_StartToMappedWindow/" + std::string(name)).c_str(),
                                         BM_StartToMappedWindow, program, std::string(name))
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(startCount)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
        const double q = median(starts["quarvel --simulate"]);
        const double e = median(starts["empty main window"]);
        if (q > 0 && e > 0)
            std::printf("start to mapped window, medians: quarvel %.1f ms, empty window %.1f ms, "
                        "ratio %.2f\n",
                        q, e, q / e);
        const double qc = median(cpu["quarvel --simulate"]);
        const double ec = median(cpu["empty main window"]);
        if (qc > 0 && ec > 0)
            std::printf("main thread's processor time to the mapped window, medians: quarvel %.1f "
                        "ms, empty window %.1f ms, ratio %.2f\n",
                        qc, ec, qc / ec);
        const double r = median(starts["reference quarvel --simulate"]);
        const double rc = median(cpu["reference quarvel --simulate"]);
        if (r > 0 && rc > 0 && e > 0 && ec > 0)
            std::printf("reference build, medians: %.1f ms (ratio %.2f), processor %.1f ms (ratio "
                        "%.2f); this build against it: %.2f, processor %.2f\n",
                        r, r / e, rc, rc / ec, q / r, qc / rc);
        desktop = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_startup: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

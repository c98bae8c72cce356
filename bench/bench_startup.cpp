// Start-up: the program started as a process of its own, timed from the spawn until its main
// window (found on the X display by the _NET_WM_PID of the started pid, and transient for no
// other window of it) is mapped and viewable; then, after two idle seconds, its resident
// memory (VmRSS, and the anonymous part of it) as idle RSS. Ten starts after one untimed
// warm-up start, with the median of each figure; and five first starts, each in an empty home. Goals:
// idle RSS under 165.7 MiB on a first start as on a warm one (another painting program's idle figure,
// measured the same way on this kind of machine), with the start to the window kept at 0.27-0.40 s.
//
// Needs an X display (DISPLAY; scripts/bench.sh and scripts/test.sh start Xvfb). The starts
// share one settings and data folder made for the run (the warm-up start writes what the
// timed starts read), so no user's settings are read or written; the program opens its blank
// painting and is asked to close (the window manager's delete message, then SIGTERM, then
// SIGKILL).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QString programPath() {
    if (const char* p = std::getenv("VESK_PAINT_BINARY"))
        return QString::fromLocal8Bit(p);
    // The bench binaries live in <build>/bench, the program in <build>.
    const QFileInfo self(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return QDir(self.absolutePath()).absoluteFilePath(QStringLiteral("../vesk-paint"));
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The main window of `pid` (a top-level window transient for none) once it is viewable, or 0.
xcb_window_t viewableWindowOf(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, pid_t pid) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    for (int i = 0; i < n && !found; ++i) {
        xcb_get_property_reply_t* prop = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = prop && xcb_get_property_value_length(prop) == 4 &&
                          *static_cast<const uint32_t*>(xcb_get_property_value(prop)) == uint32_t(pid);
        std::free(prop);
        if (!ours)
            continue;
        // A floating panel (the navigator) is a window of the program too, but one that stands for
        // the main window: it is transient for it. Only the main window counts.
        xcb_get_property_reply_t* transient = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        const bool panel = transient && xcb_get_property_value_length(transient) > 0;
        std::free(transient);
        if (panel)
            continue;
        xcb_get_window_attributes_reply_t* attrs =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE)
            found = children[i];
        std::free(attrs);
    }
    std::free(tree);
    return found;
}

int64_t statusKiB(pid_t pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct Start {
    bool ok = false;
    std::string failure;
    double seconds = 0;
    double rssMiB = 0;
    double anonMiB = 0;
};

class Starter {
public:
    Starter() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            failure_ = "no X display: set DISPLAY (scripts/bench.sh starts Xvfb)";
            return;
        }
        if (!QFileInfo(programPath()).isExecutable()) {
            failure_ = "no program at " + programPath().toStdString() + " (VESK_PAINT_BINARY names another)";
            return;
        }
        int screen = 0;
        c_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c_)) {
            failure_ = "could not connect to the X display";
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        pidAtom_ = atom(c_, "_NET_WM_PID");
        protocols_ = atom(c_, "WM_PROTOCOLS");
        deleteWindow_ = atom(c_, "WM_DELETE_WINDOW");
        // One home for every start: the warm-up writes the settings the timed starts read.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* var :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            e.insert(QString::fromLatin1(var), home_.path() + QLatin1Char('/') + QString::fromLatin1(var));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const QString& v : e.toStringList())
            env_.push_back(v.toLocal8Bit());
        ok_ = home_.isValid();
    }
    ~Starter() {
        if (c_)
            xcb_disconnect(c_);
    }

    bool ok() const { return ok_; }
    const std::string& failure() const { return failure_; }

    // Empties the home, so that the next start is a new user's first: no settings, no libraries,
    // no caches of ours or of the GL driver.
    bool forgetHome() {
        QDir home(home_.path());
        return home.removeRecursively() && QDir().mkpath(home_.path());
    }

    Start once() {
        Start s;
        const QByteArray program = QFile::encodeName(programPath());
        std::vector<char*> argv{const_cast<char*>(program.constData()), nullptr};
        std::vector<char*> envp;
        for (QByteArray& v : env_)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto started = Clock::now();
        const int spawned =
            posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            s.failure = std::string("could not start the program: ") + std::strerror(spawned);
            return s;
        }
        xcb_window_t window = 0;
        while (!window && Clock::now() - started < std::chrono::seconds(30)) {
            window = viewableWindowOf(c_, root_, pidAtom_, pid);
            if (!window) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    s.failure = "the program ended before its window showed";
                    return s;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        s.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        if (window) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            s.rssMiB = double(statusKiB(pid, "VmRSS:")) / 1024.0;
            s.anonMiB = double(statusKiB(pid, "RssAnon:")) / 1024.0;
            s.ok = s.rssMiB > 0;
        } else {
            s.failure = "no viewable window of the program after 30 s";
        }
        close(pid, window);
        return s;
    }

private:
    void close(pid_t pid, xcb_window_t window) {
        if (window) {
            xcb_client_message_event_t m{};
            m.response_type = XCB_CLIENT_MESSAGE;
            m.format = 32;
            m.window = window;
            m.type = protocols_;
            m.data.data32[0] = deleteWindow_;
            m.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
            xcb_flush(c_);
        }
        const auto asked = Clock::now();
        bool termSent = false;
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return;
            const auto waited = Clock::now() - asked;
            if (waited > std::chrono::seconds(10)) {
                ::kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return;
            }
            if (!termSent && waited > std::chrono::seconds(5)) {
                ::kill(pid, SIGTERM);
                termSent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    QTemporaryDir home_;
    std::vector<QByteArray> env_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0, protocols_ = 0, deleteWindow_ = 0;
    bool ok_ = false;
    std::string failure_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void BM_StartToWindow(benchmark::State& state) {
    Starter starter;
    if (!starter.ok()) {
        state.SkipWithError(starter.failure().c_str());
        return;
    }
    const Start warm = starter.once();
    if (!warm.ok) {
        state.SkipWithError(warm.failure.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> seconds, rss, anon;
        for (int i = 0; i < 10; ++i) {
            const Start s = starter.once();
            if (!s.ok) {
                state.SkipWithError(s.failure.c_str());
                return;
            }
            seconds.push_back(s.seconds);
            rss.push_back(s.rssMiB);
            anon.push_back(s.anonMiB);
        }
        state.SetIterationTime(median(seconds));
        state.counters["min_s"] = *std::min_element(seconds.begin(), seconds.end());
        state.counters["max_s"] = *std::max_element(seconds.begin(), seconds.end());
        state.counters["idle_rss_MB"] = median(rss) * 1.048576;
        state.counters["idle_rss_MiB"] = median(rss);
        state.counters["idle_anon_MiB"] = median(anon);
    }
}
// One iteration of ten starts; the time shown is their median.
BENCHMARK(BM_StartToWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new user's first start, each in an empty home: the settings, the libraries and the caches
// are made during the start, and what that leaves behind is in the idle figures.
void BM_FirstStartToWindow(benchmark::State& state) {
    Starter starter;
    if (!starter.ok()) {
        state.SkipWithError(starter.failure().c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> seconds, rss, anon;
        for (int i = 0; i < 5; ++i) {
            if (!starter.forgetHome()) {
                state.SkipWithError("could not empty the home folder");
                return;
            }
            const Start s = starter.once();
            if (!s.ok) {
                state.SkipWithError(s.failure.c_str());
                return;
            }
            seconds.push_back(s.seconds);
            rss.push_back(s.rssMiB);
            anon.push_back(s.anonMiB);
        }
        state.SetIterationTime(median(seconds));
        state.counters["idle_rss_MiB"] = median(rss);
        state.counters["max_rss_MiB"] = *std::max_element(rss.begin(), rss.end());
        state.counters["idle_anon_MiB"] = median(anon);
    }
}
// One iteration of five first starts; the time shown is their median.
BENCHMARK(BM_FirstStartToWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
